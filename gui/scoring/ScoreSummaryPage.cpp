/*
 * Builds the Summary page of the Score window: a choice between minutes and percent, a read-only
 * grid in a fixed-pitch font sized for the summary values, and Copy and Save buttons that the page
 * creates but does not connect. Fill writes a grid of strings into the table. It reuses existing
 * cells and remembers how many rows it filled, so the next call can blank rows it no longer
 * covers. Percent reports the chosen unit.
 */
#include "scoring/ScoreSummaryPage.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

TScoreSummaryPage::TScoreSummaryPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* unit = new QHBoxLayout();
    MinutesRadioButton = new QRadioButton("Minutes", this);
    MinutesRadioButton->setObjectName("MinutesRadioButton");
    PercentRadioButton = new QRadioButton("% of Time", this);
    PercentRadioButton->setObjectName("PercentRadioButton");
    // Minutes is the starting unit, so Percent() is false until the user picks the other button.
    MinutesRadioButton->setChecked(true);
    MinutesRadioButton->setFocusPolicy(Qt::NoFocus);
    PercentRadioButton->setFocusPolicy(Qt::NoFocus);
    unit->addWidget(MinutesRadioButton);
    unit->addWidget(PercentRadioButton);
    unit->addStretch(1);
    layout->addLayout(unit);

    SumSG = new QTableWidget(kRows, kColumns, this);
    SumSG->setObjectName("SumSG");
    SumSG->setFocusPolicy(Qt::NoFocus);
    SumSG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SumSG->horizontalHeader()->hide();
    SumSG->verticalHeader()->hide();
    SumSG->verticalHeader()->setDefaultSectionSize(20);
    // The header row takes two lines, so "Scored Seconds" shows whole in
    // the panel's width; the values never wrap (they fit their columns).
    SumSG->setWordWrap(true);
    // A fixed-pitch font keeps the "%7.2f" values aligned; the columns are
    // 48 pixels or as wide as such a value needs.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // One point smaller than the system fixed font, but never under 7: a 9-point font becomes 8,
    // and a 7.5-point font becomes 7.
    fixed.setPointSizeF(std::max(fixed.pointSizeF() - 1.0, 7.0));
    SumSG->setFont(fixed);
    const QFontMetrics metrics(fixed);
    // Every column is at least 48 pixels wide, and wider only when "  100.00" plus 8 pixels of
    // margin needs more.
    SumSG->horizontalHeader()->setDefaultSectionSize(std::max(kColumnWidth, metrics.horizontalAdvance("  100.00") + 8));
    // The hour column uses min, not max: it is never wider than 48 and shrinks to "Hour" plus 10
    // pixels when that is narrower.
    SumSG->setColumnWidth(0, std::min(kColumnWidth, metrics.horizontalAdvance("Hour") + 10));
    SumSG->setColumnWidth(4, std::max(kColumnWidth, metrics.horizontalAdvance("Seconds") + 10));
    // Room for the two wrapped header lines plus 6 pixels.
    SumSG->setRowHeight(0, 2 * metrics.lineSpacing() + 6);
    layout->addWidget(SumSG, 1);

    auto* buttons = new QHBoxLayout();
    CopyButton = new QPushButton("Copy", this);
    CopyButton->setObjectName("CopyButton");
    SaveButton = new QPushButton("Save", this);
    SaveButton->setObjectName("SaveButton");
    for (QPushButton* b : {CopyButton, SaveButton}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
}

bool TScoreSummaryPage::Percent() const { return PercentRadioButton->isChecked(); }

void TScoreSummaryPage::Fill(const std::vector<std::vector<std::string>>& grid) {
    // 500 rows, more when a recording has more hours.
    const int rows = static_cast<int>(grid.size());
    // Repaints are held off while the cells change and turned back on at the end.
    SumSG->setUpdatesEnabled(false);
    // There are never fewer than 500 rows: a 30-row grid leaves 500 rows, and a 620-row grid makes
    // 620.
    SumSG->setRowCount(std::max(rows, kRows));
    // Runs to the larger of the new and the previous fill, so rows filled last time but not now
    // get empty text: after 40 rows, a 25-row grid blanks rows 25 to 39.
    for (int r = 0; r < std::max(rows, FilledRows); ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const auto row = static_cast<std::size_t>(r), column = static_cast<std::size_t>(c);
            const QString text =
                r < rows && column < grid[row].size() ? QString::fromStdString(grid[row][column]) : QString();
            QTableWidgetItem* item = SumSG->item(r, c);
            if (!item) {
                // An empty cell that has no item gets none, so cells that were never filled stay
                // without items.
                if (text.isEmpty()) continue;
                item = new QTableWidgetItem();
                SumSG->setItem(r, c, item);
            }
            item->setText(text);
        }
    }
    FilledRows = rows;
    SumSG->setUpdatesEnabled(true);
}
