/*
 * Turns a subject count, a page count and a column choice into a grid, places each panel by its
 * index in that grid, and gives the least page height the grid needs. PlacePanel and
 * MinimumPageHeight both take the grid that ComputePanelGrid returns.
 */
#include "recording/PanelLayout.h"

#include <algorithm>

namespace korvalin::gui {

TPanelGrid ComputePanelGrid(int subjects, int pages, int columnChoice) {
    TPanelGrid g;
    const int n = std::max(subjects, 0);
    const int p = std::max(pages, 1);
    g.PerPage = std::max((n + p - 1) / p, 1);
    int c = 1;
    if (columnChoice >= 1 && columnChoice <= 4) {
        c = columnChoice;
    } else {
        // Each later rule overrides the earlier ones.
        if (n < 5) c = g.PerPage;
        if (n > 5 && n < 9) c = g.PerPage / 2;
        if (n > 8 && n < 13) c = g.PerPage / 3;
        if (n > 12 && n < 33) c = 4;
        // For example, 10 subjects on one page with the automatic choice: PerPage is 10, the
        // 9-to-12 rule gives 3, and the multiple-of-5 rule then gives 5, so there are 5 columns
        // and 2 rows.
        if (n > 0 && n % 5 == 0) c = 5;
        if (g.PerPage == 1 || g.PerPage == 3) c = g.PerPage;
    }
    g.Columns = std::max(std::min(c, g.PerPage), 1);
    g.Rows = std::max((g.PerPage + g.Columns - 1) / g.Columns, 1);
    return g;
}

TPanelPlace PlacePanel(const TPanelGrid& grid, int index, int width, int height) {
    TPanelPlace place;
    const int perPage = std::max(grid.PerPage, 1);
    const int c = std::max(grid.Columns, 1);
    const int rows = std::max(grid.Rows, 1);
    const int w = std::max(width, 0);
    const int h = std::max(height, 0);
    place.Page = index / perPage;
    const int k = index % perPage;
    // Integer division of the product, not of w first, so that with w 800 and 3 columns the lefts
    // are 0, 266 and 533.
    place.Left = (k % c) * w / c;
    place.Top = (k / c) * h / rows;
    place.Width = w / c;
    place.Height = h / rows;
    return place;
}

int MinimumPageHeight(const TPanelGrid& grid, int channels) {
    return std::max(grid.Rows, 1) * (kPanelHeaderHeight + kMinTraceHeight * std::max(channels, 1));
}

}  // namespace korvalin::gui
