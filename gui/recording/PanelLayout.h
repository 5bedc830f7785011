// Where the live panels go: subjects per display page, columns and rows,
// and each panel's page and rectangle. Plain integer arithmetic.
#pragma once

namespace korvalin::gui {

// The column choice of the display options: 1 to 4 columns, or automatic.
inline constexpr int kAutoColumns = 0;

struct TPanelGrid {
    int PerPage = 1;  // subjects per display page
    int Columns = 1;
    int Rows = 1;
};

struct TPanelPlace {
    int Page = 0;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// Subjects per page = ceil(subjects / pages); the columns of the choice, or
// by the automatic rules; never more columns than subjects per page, never
// fewer than one column or row.
TPanelGrid ComputePanelGrid(int subjects, int pages, int columnChoice);

// Panel `index` on a display panel of width x height pixels.
TPanelPlace PlacePanel(const TPanelGrid& grid, int index, int width, int height);

// A panel keeps 50 pixels for its buttons and two text lines above the
// traces; below them each analog channel gets at least this many rows.
inline constexpr int kPanelHeaderHeight = 50;
inline constexpr int kMinTraceHeight = 20;

// The height a display page needs so that every panel of the grid shows
// traces of at least kMinTraceHeight for `channels` analog channels (the
// most of any subject). A shorter page scrolls instead of losing its traces.
int MinimumPageHeight(const TPanelGrid& grid, int channels);

}  // namespace korvalin::gui
