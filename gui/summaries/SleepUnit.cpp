/*
 * The sleep summary window: a Start, Save and Copy bar above five tabs (File, Results, Summary,
 * StatList, Graph). Edits on the file page, and its Update button, run Update, which passes the
 * page's table through TSleepFileTable::Update and shows it back. Start turns the table into
 * summary parameters, runs TSummary::Calculate and hands the result to ShowResults, which refills
 * every grid model and redraws the three charts. The save and copy menus work on the SummaryCells
 * and StatCells copies kept by ShowResults. The two saved flags are cleared by each Start, set by
 * each successful save and checked by closeEvent.
 */
#include "summaries/SleepUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "common/Prompt.h"
#include "recording/PlotConfigUnit.h"
#include "summaries/SleepChartSource.h"
#include "summaries/SleepFilePage.h"
#include "summaries/SleepSummaryTables.h"
#include "summaries/TableOutput.h"
#include "widgets/ChartPictures.h"
#include "widgets/ChartStyle.h"
#include "widgets/FileDialog.h"
#include "widgets/TextGridModel.h"

using namespace korvalin;

namespace {

// Asked by closeEvent when the summary or the stat list has not been saved since the last Start.
constexpr const char* kNotSavedText = "File has not been saved, Quit anyway?";
// Series k of every chart uses colour k, so a group keeps the same line and square colour on all
// three charts; ten colours are listed here.
const QColor kSeriesColours[TSleepForm::kSeriesPerChart] = {
    QColor(255, 0, 0),   QColor(0, 128, 0),   QColor(255, 255, 0), QColor(0, 0, 255),   QColor(255, 255, 255),
    QColor(128, 128, 128), QColor(255, 0, 255), QColor(0, 128, 128), QColor(0, 0, 128), QColor(128, 0, 0)};
// Chart c's title, also used after "Minutes in " for its y axis label in minute mode.
const char* const kChartTitles[3] = {"Wakefulness", "NREM Sleep", "REM Sleep"};

// A read-only grid view with fixed 20-pixel rows and the system fixed-pitch font one point
// smaller, but never below 7 points (9 pt gives 8 pt, 7.5 pt gives 7 pt).
QTableView* GridView(QWidget* parent, const char* name, TTextGridModel* model) {
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->setDefaultSectionSize(20);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(std::max(fixed.pointSizeF() - 1.0, 7.0));
    view->setFont(fixed);
    // Columns default to the width of the text " 1440.00 " in that font, plus 6 pixels.
    view->horizontalHeader()->setDefaultSectionSize(QFontMetrics(fixed).horizontalAdvance(" 1440.00 ") + 6);
    model->KeepColumnsFitted(view);
    return view;
}

// The score files the results were made from, and every file read with
// them: no table is saved over one.
TOutputGuard InputsOf(const TSummary& summary) {
    // Holds the resolved path of each subject record in each group, plus the summary's own input
    // list; passed to every SaveAs here.
    TOutputGuard inputs;
    for (const auto& group : summary.Groups)
        for (const auto& record : group.SubjectRecords) inputs.Add(TSummary::ResolvePath(record));
    return inputs.Add(summary.Inputs);
}

}  // namespace

// Either pointer may be null: SaveDialog then makes its own dialog, and ChartDblClick does nothing
// without a plot configuration form.
TSleepForm::TSleepForm(IPrompt& prompt, TFileDialog* save, TPlotConfigForm* plotConfig, QWidget* parent)
    : QWidget(parent), Prompt(prompt), SaveDlg(save), PlotConfig(plotConfig) {
    setObjectName("SleepForm");
    setWindowTitle(Caption);
    // The window is not deleted when closed, so results, tables and saved flags outlive a close;
    // closeEvent emits Closed instead.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* bar = new QHBoxLayout();
    StartButton = new QPushButton("Start", this);
    StartButton->setObjectName("StartButton");
    SaveBitBtn = new QPushButton("Save", this);
    SaveBitBtn->setObjectName("SaveBitBtn");
    SaveBitBtn->setToolTip("Save To File");
    CopyBitBtn = new QPushButton("Copy", this);
    CopyBitBtn->setObjectName("CopyBitBtn");
    CopyBitBtn->setToolTip("Copy To Clipboard");
    for (QPushButton* b : {StartButton, SaveBitBtn, CopyBitBtn}) bar->addWidget(b);
    bar->addStretch(1);
    layout->addLayout(bar);

    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    FilePage = new TSleepFilePage(Pages);
    // The page keeps the address of the Prompt reference, so that prompt must outlive the page.
    FilePage->SetPrompt(&Prompt);
    // Tab order sets the indices 0 File, 1 Results, 2 Summary, 3 StatList, 4 Graph;
    // StartButtonClick's switch to index 2 relies on it.
    Pages->addTab(FilePage, "File");
    Pages->addTab(BuildResultsPage(), "Results");
    Pages->addTab(BuildGridPage(ResultsSG, ResultsModel, "ResultsSG", "Group Summary"), "Summary");
    Pages->addTab(BuildGridPage(StatSG, StatModel, "StatSG", "Statistics Work Sheet"), "StatList");
    Pages->addTab(BuildGraphPage(), "Graph");
    layout->addWidget(Pages, 1);
    // These models and views exist only once the pages above are built, because BuildGridPage and
    // BuildResultsPage create them.
    ResultsModel->SetMinimumSize(200, 100);
    StatModel->SetMinimumSize(2000, 50);
    // The first column fits " Out-Cluster " plus 8 pixels; the stat list gets that width in its
    // first two columns.
    const int titleWidth = ResultsSG->fontMetrics().horizontalAdvance(" Out-Cluster ") + 8;
    ResultsSG->setColumnWidth(0, titleWidth);  // "Out-Cluster"
    NewDataSG->setColumnWidth(0, titleWidth);
    StatSG->setColumnWidth(0, titleWidth);
    StatSG->setColumnWidth(1, titleWidth);

    // The Save and Copy buttons open their menu just below the button, at its lower left corner
    // mapped to screen coordinates.
    BuildMenus();
    connect(StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(); });
    connect(SaveBitBtn, &QPushButton::clicked, this,
            [this] { SavePopupMenu->popup(SaveBitBtn->mapToGlobal(QPoint(0, SaveBitBtn->height()))); });
    connect(CopyBitBtn, &QPushButton::clicked, this,
            [this] { CopyPopupMenu->popup(CopyBitBtn->mapToGlobal(QPoint(0, CopyBitBtn->height()))); });
    connect(FilePage, &TSleepFilePage::Edited, this, &TSleepForm::Update);
    connect(FilePage, &TSleepFilePage::UpdateRequested, this, &TSleepForm::Update);
    // Run once at construction so the file page shows its table and file count before any edit.
    Update();
}

TSleepForm::~TSleepForm() = default;

// Builds the file list on the left and one subject's grid on the right, split 2:3; clicking a list
// row shows that subject through NewDataListSGSelectCell.
QWidget* TSleepForm::BuildResultsPage() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    auto* splitter = new QSplitter(Qt::Horizontal, page);
    auto* list = new QWidget(splitter);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(new QLabel("Data List", list));
    DataListModel = new TTextGridModel(this, true, false);
    NewDataListSG = GridView(list, "NewDataListSG", DataListModel);
    NewDataListSG->setSelectionBehavior(QAbstractItemView::SelectRows);
    NewDataListSG->setSelectionMode(QAbstractItemView::SingleSelection);
    NewDataListSG->verticalHeader()->hide();
    listLayout->addWidget(NewDataListSG);
    auto* view = new QWidget(splitter);
    auto* viewLayout = new QVBoxLayout(view);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    NewDataHeading = new QLabel(view);
    NewDataHeading->setObjectName("NewDataHeading");
    viewLayout->addWidget(NewDataHeading);
    DataModel = new TTextGridModel(this, true, false);
    // The subject grid keeps at least 50 rows and kSubjectColumns columns even when empty.
    DataModel->SetMinimumSize(50, TSleepSummaryTables::kSubjectColumns);
    NewDataSG = GridView(view, "NewDataSG", DataModel);
    NewDataSG->verticalHeader()->hide();
    viewLayout->addWidget(NewDataSG);
    splitter->addWidget(list);
    splitter->addWidget(view);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter);
    // Filled from Results as it stands before any Start; ShowResults refills both after each
    // calculation.
    DataListModel->SetGrid(TSleepSummaryTables::DataListGrid(Results));
    DataModel->SetGrid(TSleepSummaryTables::SubjectGrid(Results, 0));
    connect(NewDataListSG, &QTableView::clicked, this,
            [this](const QModelIndex& index) { NewDataListSGSelectCell(DataListModel->GridRow(index)); });
    return page;
}

// Creates the page and sets the caller's view and model through the references, which the
// constructor then sizes.
QWidget* TSleepForm::BuildGridPage(QTableView*& view, TTextGridModel*& model, const char* name, const QString& title) {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(new QLabel(title, page));
    model = new TTextGridModel(this);
    view = GridView(page, name, model);
    layout->addWidget(view, 1);
    return page;
}

// Builds the data summary grid with the Summary Format buttons, and a scroll box holding a title
// and three charts; each chart gets its kSeriesPerChart graphs once, which DrawCharts reuses.
QWidget* TSleepForm::BuildGraphPage() {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout();
    left->addWidget(new QLabel("Data Summary", page));
    GraphModel = new TTextGridModel(this, false, false);
    GraphModel->SetMinimumSize(100, 9);
    GraphSG = GridView(page, "GraphSG", GraphModel);
    GraphSG->horizontalHeader()->hide();
    GraphSG->verticalHeader()->hide();
    left->addWidget(GraphSG, 1);
    auto* format = new QHBoxLayout();
    format->addWidget(new QLabel("Summary Format", page));
    PercentRadioButton = new QRadioButton("% of time", page);
    PercentRadioButton->setObjectName("PercentRadioButton");
    MinuteRadioButton = new QRadioButton("Minute", page);
    MinuteRadioButton->setObjectName("MinuteRadioButton");
    // Minute is the default; only its toggled signal is connected, which is enough because
    // switching between the two exclusive buttons toggles both.
    MinuteRadioButton->setChecked(true);
    format->addWidget(PercentRadioButton);
    format->addWidget(MinuteRadioButton);
    format->addStretch(1);
    left->addLayout(format);
    connect(MinuteRadioButton, &QRadioButton::toggled, this, [this] { DrawCharts(); });

    ChartScrollBox = new QScrollArea(page);
    ChartScrollBox->setObjectName("ChartScrollBox");
    ChartScrollBox->setWidgetResizable(true);
    auto* charts = new QWidget(ChartScrollBox);
    auto* chartLayout = new QVBoxLayout(charts);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->setSpacing(0);
    ChartTitlePanel = new QLabel("Summary Graph", charts);
    ChartTitlePanel->setAlignment(Qt::AlignCenter);
    ChartTitlePanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    chartLayout->addWidget(ChartTitlePanel);
    for (int c = 0; c < 3; ++c) {
        auto* chart = new QCustomPlot(charts);
        chart->setObjectName(QString("Chart%1").arg(c + 1));
        TChartStyle::SetColor(chart, Qt::white);
        TChartStyle::SetBackColor(chart, Qt::white);
        QCPTextElement* title = TChartStyle::Title(chart);
        title->setText(kChartTitles[c]);
        TChartStyle::SetTitleVisible(chart, true);
        chart->xAxis->setLabel("Time (hours)");
        // The legend beside the axes, so that it never hides a point.
        chart->legend->setVisible(true);
        // The legend leaves the axes' inset layout and goes into a side grid in column 1 of the
        // plot layout's last row.
        chart->axisRect()->insetLayout()->take(chart->legend);
        chart->axisRect()->insetLayout()->simplify();
        QCPLayoutGrid* grid = chart->plotLayout();
        auto* side = new QCPLayoutGrid();
        grid->addElement(grid->rowCount() - 1, 1, side);
        // The tiny stretch factors keep the legend column and legend row at their minimum size;
        // the empty element under the legend takes the remaining height, so the legend sits at the
        // top.
        grid->setColumnStretchFactor(1, 0.001);
        side->addElement(0, 0, chart->legend);
        side->addElement(1, 0, new QCPLayoutElement(chart));
        side->setRowStretchFactor(0, 0.001);
        side->setMargins(QMargins(0, 10, 6, 0));
        // Minimum legend width fits "Treatment name" plus 40 pixels for the series icon.
        chart->legend->setMinimumSize(QFontMetrics(chart->legend->font()).horizontalAdvance("Treatment name") + 40, 0);
        // With this minimum height the charts stop shrinking and the scroll box scrolls instead.
        chart->setMinimumHeight(170);
        chart->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Created hidden and out of the legend; DrawCharts shows and names only as many as there
        // are groups.
        for (int k = 0; k < kSeriesPerChart; ++k) {
            QCPGraph* g = chart->addGraph();
            g->setPen(QPen(kSeriesColours[k], 1));
            g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, kSeriesColours[k], kSeriesColours[k], 5));
            g->setVisible(false);
            g->removeFromLegend();
        }
        Charts[static_cast<std::size_t>(c)] = chart;
        // Chart c gets a source of kind csSleepFirst + c, which the plot configuration form is
        // opened with.
        Sources[static_cast<std::size_t>(c)] = new TSleepChartSource(chart, csSleepFirst + c, this);
        connect(chart, &QCustomPlot::mouseDoubleClick, this, [this, c](QMouseEvent*) { ChartDblClick(c); });
        chartLayout->addWidget(chart, 1);
    }
    ChartScrollBox->setWidget(charts);
    layout->addLayout(left, 1);
    layout->addWidget(ChartScrollBox, 2);
    // Drawn at build time so the axes have ranges and labels before any results exist.
    DrawCharts();
    return page;
}

void TSleepForm::BuildMenus() {
    SavePopupMenu = new QMenu(this);
    SavePopupMenu->setObjectName("SavePopupMenu");
    // Each action's object name is its text, and the slot is connected with the menu as context
    // object.
    auto add = [](QMenu* menu, const QString& text, auto&& slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(text);
        QObject::connect(a, &QAction::triggered, menu, slot);
        return a;
    };
    add(SavePopupMenu, "Save Summary as XLS File", [this] { SaveSummaryAsXlsx(); });
    add(SavePopupMenu, "Save Stat List as XLS File", [this] { SaveStatListAsXlsx(); });
    add(SavePopupMenu, "Save Summary as Text File", [this] { SaveSummaryAsText(); });
    add(SavePopupMenu, "Save Stat List as Text File", [this] { SaveStatListAsText(); });
    // Graph pictures are not saved from here (the charts' own dialog and the
    // copy commands serve them): shown, not available.
    for (const char* text : {"Save Graph as Bitmap File", "Save Graph as Windows Metafile", "Save Graph as Enhanced Metafile"})
        add(SavePopupMenu, text, [] {})->setEnabled(false);
    CopyPopupMenu = new QMenu(this);
    CopyPopupMenu->setObjectName("CopyPopupMenu");
    add(CopyPopupMenu, "Copy Summary to Clipboard", [this] { CopySummaryToClipboard(); });
    add(CopyPopupMenu, "Copy Stat List to Clipboard", [this] { CopyStatListToClipboard(); });
    // Chart indices 0, 1 and 2 follow kChartTitles: wakefulness, NREM sleep, REM sleep.
    add(CopyPopupMenu, "Copy Wake Chart to Clipboard", [this] { CopyChartToClipboard(0); });
    add(CopyPopupMenu, "Copy NREMS Chart To Clipboard", [this] { CopyChartToClipboard(1); });
    add(CopyPopupMenu, "Copy REMS Chart To ClipBoard", [this] { CopyChartToClipboard(2); });
}

// Reads the page's tables, lets TSleepFileTable::Update apply the group number and the
// individualised-delay setting, shows the result back and recounts the files.
void TSleepForm::Update() {
    TSleepFileTable table = FilePage->Table();
    table.Update(FilePage->GroupNumber(), FilePage->IndividualDelay());
    FilePage->ShowTable(table);
    FilePage->CountFiles();
}

// Returns false, leaving results and saved flags untouched, when a length is zero or negative or
// when the parameters or their Check fail; the first failure's message is shown.
bool TSleepForm::StartButtonClick() {
    // Update runs first so the parameters come from the table as it is shown after normalising.
    Update();
    const std::int32_t T = FilePage->AnalysisMinutes(), D = FilePage->BlockMinutes();
    if (T <= 0 || D <= 0) {
        // When both lengths are bad the block length message wins; T = 0 with D = 60 gives the
        // analysis length message.
        Prompt.Ask(kMessageTitle, D <= 0 ? kBlockLengthZeroText : kAnalysisLengthZeroText, TPromptButtons::Ok);
        return false;
    }
    TSleepSummaryParameters parameters;
    TResult r = FilePage->Table().Parameters(T, D, FilePage->Criteria(), parameters);
    if (r) r = parameters.Check();
    if (!r) {
        Prompt.Ask(kErrorTitle, r.Message, TPromptButtons::Ok);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Cleared before calculating, so closing after any new Start asks again until both tables are
    // saved.
    SummarySaved = StatListSaved = false;
    Results = TSummary::Calculate(parameters);
    // Index 2 is the Summary tab.
    Pages->setCurrentIndex(2);
    ShowResults();
    // The cursor is restored before the problem and notice prompts.
    QApplication::restoreOverrideCursor();
    if (!Results.Problems.empty()) {
        std::string text;
        // Each problem gets its own line, then one closing sentence.
        for (const std::string& p : Results.Problems) text += p + "\n";
        text += "These subjects are left out of the statistics.";
        Prompt.Ask(kErrorTitleLower, text, TPromptButtons::Ok);
    }
    if (!Results.Notices.empty()) {
        std::string text;
        // Notices are joined by newlines with none trailing: "a" and "b" give "a\nb".
        for (const std::string& n : Results.Notices) text += (text.empty() ? "" : "\n") + n;
        Prompt.Ask(kMessageTitle, text, TPromptButtons::Ok);
    }
    return true;
}

// Keeps SummaryCells and StatCells for the save and copy commands; the subject grid returns to row
// 0 and the heading is cleared, so no earlier subject's name stays shown.
void TSleepForm::ShowResults() {
    DataListModel->SetGrid(TSleepSummaryTables::DataListGrid(Results));
    DataModel->SetGrid(TSleepSummaryTables::SubjectGrid(Results, 0));
    NewDataHeading->clear();
    SummaryCells = TSleepSummaryTables::SummaryGrid(Results);
    ResultsModel->SetGrid(SummaryCells);
    StatCells = TSleepSummaryTables::StatListGrid(Results);
    StatModel->SetGrid(StatCells);
    GraphModel->SetGrid(TSleepSummaryTables::DataSummaryGrid(Results));
    DrawCharts();
}

void TSleepForm::NewDataListSGSelectCell(int row) {
    // Only rows 1 to FileCount of the data list select a subject; other rows are ignored.
    if (row < 1 || row > Results.FileCount) return;
    std::string name;
    DataModel->SetGrid(TSleepSummaryTables::SubjectGrid(Results, row, &name));
    NewDataHeading->setText(QString::fromStdString(name));
}

// Block b's point sits at x = b·hours + 1; with 120-minute blocks and B = 12, hours is 2, the x
// range is 0 to 25, ticks fall every 2 hours and points at 1, 3, …, 23.
void TSleepForm::DrawCharts() {
    const bool percent = PercentRadioButton && PercentRadioButton->isChecked();
    const int B = Results.BlockCount;
    const double hours = Results.BlockMinutes / 60.0;
    // Minute mode's y range is one block's length, falling back to 60 when BlockMinutes is not
    // positive; REM gets a fifth of it, so 60-minute blocks give 0 to 12.
    const double D = Results.BlockMinutes > 0 ? Results.BlockMinutes : 60;
    const char* const percentTitles[3] = {"% of Time in Wakefulness", "% of Time in NREM Sleep", "% of Time in REM Sleep"};
    for (int c = 0; c < 3; ++c) {
        QCustomPlot* chart = Charts[static_cast<std::size_t>(c)];
        chart->xAxis->setRange(0, B * hours + 1);
        TChartStyle::SetAxisIncrement(chart->xAxis, hours > 0 ? hours : 1);
        if (percent) {
            chart->yAxis->setRange(0, 100);
            chart->yAxis->setLabel(percentTitles[c]);
        } else {
            chart->yAxis->setRange(0, c == 2 ? D * 0.2 : D);
            chart->yAxis->setLabel(QString("Minutes in ") + kChartTitles[c]);
        }
        // Groups beyond kSeriesPerChart are not drawn; unused graphs are emptied, hidden and taken
        // out of the legend.
        const int groups = std::min<int>(Results.GroupCount, kSeriesPerChart);
        for (int k = 0; k < kSeriesPerChart; ++k) {
            QCPGraph* g = chart->graph(k);
            g->data()->clear();
            const bool used = k < groups;
            g->setVisible(used);
            if (!used) {
                g->removeFromLegend();
                continue;
            }
            const auto& group = Results.Groups[static_cast<std::size_t>(k)];
            // A group without a treatment name is shown as "Group k+1", counting from 1.
            g->setName(QString::fromStdString(group.Treatment.empty() ? "Group " + std::to_string(k + 1) : group.Treatment));
            g->addToLegend();
            // Mean value 12 is plotted in percent mode and value 0 in minute mode.
            const int m = percent ? 12 : 0;
            for (int b = 0; b < B; ++b) {
                // Chart c reads state c + 1 of each group, so state 0 is never charted; only
                // blocks whose chosen value is marked valid (1) get a point.
                const auto& block = group.States[static_cast<std::size_t>(c + 1)].Blocks[static_cast<std::size_t>(b)];
                if (block.Mean.Valid[static_cast<std::size_t>(m)] == 1)
                    g->addData(b * hours + 1, block.Mean.Values[static_cast<std::size_t>(m)]);
            }
        }
        // Tells the chart's source how many series are in use, matching the graphs just shown.
        Sources[static_cast<std::size_t>(c)]->SetSeriesCount(groups);
        chart->replot();
    }
}

void TSleepForm::ChartDblClick(int chart) {
    // Only charts 0 to 2 open the plot configuration, and only when a form was given.
    if (!PlotConfig || chart < 0 || chart > 2) return;
    PlotConfig->OpenFor(Sources[static_cast<std::size_t>(chart)]);
}

// Uses the dialog passed to the constructor; without one, creates an owned save dialog on first
// use and reuses it.
TFileDialog& TSleepForm::SaveDialog() {
    if (SaveDlg) return *SaveDlg;
    if (!OwnSave) OwnSave = std::make_unique<TFileDialog>(TFileDialog::TKind::Save, this);
    return *OwnSave;
}

// Writes the range as comma text; the saved flag is set only when SaveAs reports success.
bool TSleepForm::SaveText(const TTextGrid& grid, const TGridRange& range, const QString& title, const QString& name,
                          bool& saved) {
    if (!SaveDialog().SaveAs(this, title, name, "*.txt", "text file (*.txt)|*.txt", Prompt,
                             [&](const std::string& path) { return SaveTextFile(path, CommaText(grid, range)); },
                             InputsOf(Results)))
        return false;
    saved = true;
    return true;
}

// Writes the grid's whole used range to one sheet of an .xlsx file.
bool TSleepForm::SaveXlsx(const TTextGrid& grid, const QString& name, const char* sheet, bool& saved) {
    const TGridRange range = grid.UsedRange();
    if (!SaveDialog().SaveAs(this, {}, name, "*.xlsx", "Microsoft Excel File (*.xlsx)|*.xlsx", Prompt,
                             [&](const std::string& path) { return SpreadsheetTable(grid, range, sheet).Save(path); },
                             InputsOf(Results)))
        return false;
    saved = true;
    return true;
}

bool TSleepForm::SaveSummaryAsText() {
    return SaveText(SummaryCells, TSleepSummaryTables::SummaryTextRange(SummaryCells), "  Save Score Results AS",
                    "Results", SummarySaved);
}

bool TSleepForm::SaveStatListAsText() {
    return SaveText(StatCells, TSleepSummaryTables::StatListTextRange(StatCells), "  Save Summary of Stat List AS",
                    "StatList", StatListSaved);
}

bool TSleepForm::SaveSummaryAsXlsx() { return SaveXlsx(SummaryCells, "Summary", "Summary", SummarySaved); }
bool TSleepForm::SaveStatListAsXlsx() { return SaveXlsx(StatCells, "StatList", "StatList", StatListSaved); }

// Copies use the whole used range as tab text, unlike the text saves, and leave the saved flags
// unchanged.
void TSleepForm::CopySummaryToClipboard() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(TabText(SummaryCells, SummaryCells.UsedRange())));
}

void TSleepForm::CopyStatListToClipboard() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(TabText(StatCells, StatCells.UsedRange())));
}

void TSleepForm::CopyChartToClipboard(int chart) {
    if (chart >= 0 && chart < 3) TChartPictures::CopyToClipboard(Charts[static_cast<std::size_t>(chart)]);
}

// Both text saves are offered in turn; the stat list save runs even when the summary save is
// cancelled.
void TSleepForm::FileSave() {
    SaveSummaryAsText();
    SaveStatListAsText();
}

void TSleepForm::SizeCharts() {
    // The layout gives each chart a third of the scroll box below the title
    // panel; below 170 pixels a chart keeps that height and the box scrolls.
    if (ChartScrollBox && ChartScrollBox->widget()) ChartScrollBox->widget()->updateGeometry();
}

// The base handler runs first so the new size is in place before the charts are re-laid.
void TSleepForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    SizeCharts();
}

// If either table is unsaved, any answer but Ok keeps the window open; otherwise it closes and
// Closed is emitted.
void TSleepForm::closeEvent(QCloseEvent* event) {
    if (!SummarySaved || !StatListSaved) {
        if (Prompt.Ask("", kNotSavedText, TPromptButtons::OkCancel) != TPromptAnswer::Ok) {
            event->ignore();
            return;
        }
    }
    event->accept();
    emit Closed();
}
