/*
 * Builds a read-only table window of breath records per epoch, with radio buttons choosing all
 * epochs, state 1 or state 2. The form only borrows the segment vector passed to SetSegments. Fill
 * turns that vector through RespirationDataRows into text rows, loads them into the grid model and
 * widens columns to fit the headings. ShowAll, ShowState and Refresh all end in Fill, differing
 * only in the state they pass and the button they check.
 */
#include "analyses/RSPDataUnit.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "analyses/RespirationTables.h"
#include "summaries/ListControls.h"
#include "widgets/TextGridModel.h"

using namespace korvalin;

namespace {

// The grid, its minimum size and the width loop all use this column count.
constexpr int kColumns = 13;

}  // namespace

TRSPDataForm::TRSPDataForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("RSPDataForm");
    setWindowTitle("RSP Data");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(900, 520);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // Two tool buttons that have no action.
    Tool1 = new QToolButton(this);
    Tool1->setObjectName("ToolButton1");
    Tool1->setText("Copy");
    Tool1->setEnabled(false);
    Tool2 = new QToolButton(this);
    Tool2->setObjectName("ToolButton2");
    Tool2->setText("Print");
    Tool2->setEnabled(false);
    All = new QRadioButton("Show All Data", this);
    All->setObjectName("AllRadioButton");
    Wake = new QRadioButton("Show Wake Data", this);
    Wake->setObjectName("WakeRadioButton");
    Sleep = new QRadioButton("Show Sleep Data", this);
    Sleep->setObjectName("SleepRadioButton");
    auto* group = new QButtonGroup(this);
    for (QRadioButton* r : {All, Wake, Sleep}) group->addButton(r);
    All->setChecked(true);
    top->addWidget(Tool1);
    top->addWidget(Tool2);
    top->addSpacing(12);
    top->addWidget(All);
    top->addWidget(Wake);
    top->addWidget(Sleep);
    top->addStretch(1);
    layout->addLayout(top);

    // One fixed row (the headings), columns sized by the user.
    Model = new TTextGridModel(this, true, false);
    Model->SetMinimumSize(2, kColumns);
    View = MakeGridView(Model, this);
    View->setObjectName("DataSG");
    View->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    View->horizontalHeader()->setDefaultSectionSize(72);
    layout->addWidget(View, 1);

    connect(All, &QRadioButton::clicked, this, [this] { ShowAll(); });
    connect(Wake, &QRadioButton::clicked, this, [this] { ShowState(1); });
    connect(Sleep, &QRadioButton::clicked, this, [this] { ShowState(2); });
    ShowAll();
}

void TRSPDataForm::Fill(std::int32_t state) {
    // With no segments set, Fill works on a static empty vector.
    static const std::vector<TSegmentRSP> none;
    const std::vector<TSegmentRSP>& segments = Segments ? *Segments : none;
    // Count is the number of all segments, not the number of rows left after the state filter.
    Count = static_cast<std::int32_t>(segments.size());
    const TTextRows rows = RespirationDataRows(segments, state);
    TTextGrid grid(static_cast<int>(rows.size()), kColumns);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) grid.Set(static_cast<int>(r), static_cast<int>(c), rows[r][c]);
    Model->SetGrid(std::move(grid));
    // Every heading whole.
    const QFontMetrics metrics(View->horizontalHeader()->font());
    for (int c = 0; c < kColumns; ++c)
        View->setColumnWidth(c, std::max(72, metrics.horizontalAdvance(Cell(0, c)) + 24));
}

void TRSPDataForm::ShowAll() {
    // Checking the button here keeps the radio buttons in step when ShowAll is called from outside
    // the window.
    All->setChecked(true);
    Fill(0);
}

void TRSPDataForm::ShowState(std::int32_t state) {
    if (state == 1) Wake->setChecked(true);
    // Any other state is filled without changing which button is checked.
    if (state == 2) Sleep->setChecked(true);
    Fill(state);
}

void TRSPDataForm::Refresh() {
    // The checked button decides the state; with All checked, or none, every epoch is filled.
    if (Wake->isChecked())
        Fill(1);
    else if (Sleep->isChecked())
        Fill(2);
    else
        Fill(0);
}

QString TRSPDataForm::Cell(int row, int column) const { return QString::fromStdString(Model->Grid().At(row, column)); }

int TRSPDataForm::RowCount() const { return Model->Grid().RowCount(); }
