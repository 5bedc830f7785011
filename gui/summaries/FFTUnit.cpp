/*
 * Runs the FFT summary window: a Task tab, then Data, Results, Graph, StatTable and Memo tabs with
 * the results. Input, a TFFTFileTable, holds the task. Each Task button reads the controls into
 * Input, calls one table method and shows Input again. Start updates Input, asks it for the
 * parameters, treatments and rows, runs a TFFTSummary and, on success, keeps it in Results and
 * fills every result tab from it. The Save actions record whether the results and the stat list
 * have been written, and closing checks those flags before it minimises or really closes the
 * window.
 */
#include "summaries/FFTUnit.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <cmath>

#include "common/Prompt.h"
#include "recording/PlotConfigUnit.h"
#include "summaries/FFTSummaryTables.h"
#include "summaries/FFTTaskPage.h"
#include "summaries/ListControls.h"
#include "summaries/SleepChartSource.h"
#include "summaries/SummaryPaths.h"
#include "summaries/TableOutput.h"
#include "widgets/ChartPictures.h"
#include "widgets/ChartStyle.h"
#include "widgets/FileDialog.h"
#include "widgets/TextGridModel.h"

using namespace korvalin;

namespace {
// Powers are never negative: the value axis runs from 0 to a tenth above the highest point.
void FitValueAxis(QCustomPlot* chart) {
    // top starts at 0, so negative values cannot lower the axis. A NaN point leaves top unchanged,
    // because std::max(top, NaN) keeps top. For example, a highest point of 50 gives an axis from
    // 0 to 55, and a chart with no data gets 0 to 1.
    double top = 0;
    for (int g = 0; g < chart->graphCount(); ++g)
        for (auto it = chart->graph(g)->data()->constBegin(); it != chart->graph(g)->data()->constEnd(); ++it)
            top = std::max(top, it->value);
    chart->yAxis->setRange(0, top > 0 ? top * 1.1 : 1);
    chart->xAxis->setNumberFormat("g");
    chart->xAxis->setNumberPrecision(3);
}
// There are eight colours for ten graphs per chart, taken modulo 8, so groups 9 and 10 repeat red
// and blue.
const QColor kGroupColors[] = {Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta, Qt::darkCyan, Qt::darkYellow, Qt::black, Qt::gray};
// The spectral and score files the results were made from, and every file
// read with them: no table or chart is saved over one.
TOutputGuard InputsOf(const TFFTSummary& summary) {
    // Add returns the guard, which lets the calls chain. The summary's other inputs are added
    // last.
    TOutputGuard inputs;
    for (const auto& group : summary.Groups)
        for (const auto& subject : group.Subjects) inputs.Add(subject.SpectrumPath).Add(subject.ScorePath);
    return inputs.Add(summary.Inputs);
}
}

TFFTForm::TFFTForm(IPrompt& prompt, TFileDialog* save, TPlotConfigForm* plotConfig, QWidget* parent)
    : QWidget(parent), Prompt(prompt), SaveDlg(save), PlotConfig(plotConfig) {
    setObjectName("FFTForm");
    setWindowTitle(Caption);
    auto* root = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    root->addWidget(Pages);
    Task = new TFFTTaskPage(this);
    Pages->addTab(Task, "Task");
    BuildResultPages();
    // Input is updated before it is first shown, so the page opens with a table its own rules have
    // already checked.
    Input.Update();
    Task->ShowTable(Input);

    connect(Task->UpdateButton, &QPushButton::clicked, this, &TFFTForm::Update);
    connect(Task, &TFFTTaskPage::UpdateRequested, this, &TFFTForm::Update);
    connect(Task->StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(); });
    connect(Task->AddBtn, &QPushButton::clicked, this, &TFFTForm::AddBtnClick);
    connect(Task->MatchBtn, &QPushButton::clicked, this, &TFFTForm::MatchBtnClick);
    connect(Task->DeleteBtn, &QPushButton::clicked, this, &TFFTForm::DeleteBtnClick);
    connect(Task->ClearBtn, &QPushButton::clicked, this, &TFFTForm::ClearBtnClick);
    // Row No redraws the page from Input without reading the controls first, so unsaved grid edits
    // are overwritten.
    connect(Task->RowNumBtn, &QPushButton::clicked, this, [this] { Task->ShowTable(Input); });
    // This size matches the 1024 x 700 window the Task page's scrolling layout is designed for.
    resize(1024, 700);
}

TFFTForm::~TFFTForm() = default;

void TFFTForm::BuildResultPages() {
    auto* data = new QWidget(this);
    auto* dl = new QHBoxLayout(data);
    DataListModel = new TTextGridModel(this, true, false);
    DataModel = new TTextGridModel(this, true, false);
    NewDataListSG = MakeGridView(DataListModel, data);
    NewDataSG = MakeGridView(DataModel, data);
    NewDataHeading = new QLabel(data);
    auto* dr = new QVBoxLayout;
    dr->addWidget(NewDataHeading);
    dr->addWidget(NewDataSG);
    dl->addWidget(NewDataListSG, 1);
    dl->addLayout(dr, 2);
    // Qt rows start at 0, and NewDataListSGSelectCell counts subjects from 1, hence the + 1.
    connect(NewDataListSG, &QTableView::clicked, this, [this](const QModelIndex& i) { NewDataListSGSelectCell(i.row() + 1); });
    Pages->addTab(data, "Data");

    auto* results = new QWidget(this);
    auto* rl = new QVBoxLayout(results);
    auto* buttons = new QHBoxLayout;
    rl->addWidget(new QLabel("FFT Group Summary", results));
    NormalBitBtn = new QPushButton("Normal", results);
    RotateBitBtn = new QPushButton("Rotate", results);
    SaveBitBtn = new QPushButton("Save", results);
    SaveBitBtn->setToolTip("Save Summary");
    XlsxBitBtn = new QPushButton("Save .xlsx", results);
    CopyBitBtn = new QPushButton("Copy", results);
    CopyBitBtn->setToolTip("Copy Summary");
    for (QPushButton* b : {NormalBitBtn, RotateBitBtn, SaveBitBtn, XlsxBitBtn, CopyBitBtn}) buttons->addWidget(b);
    buttons->addStretch();
    rl->addLayout(buttons);
    ResultsModel = new TTextGridModel(this, true, false);
    ResultsSG = MakeGridView(ResultsModel, results);
    rl->addWidget(ResultsSG, 1);
    // Under the means: how many epochs each treatment's means rest on.
    KeptEpochsLabel = new QLabel(results);
    KeptEpochsLabel->setObjectName("KeptEpochsLabel");
    KeptEpochsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rl->addWidget(KeptEpochsLabel);
    CopyPopupMenu = new QMenu(this);
    // The popup's two actions copy the same grids that Save writes.
    CopyPopupMenu->addAction("Copy FFT Results to Clipboard", this, &TFFTForm::CopyResults);
    CopyPopupMenu->addAction("Copy FFT Stat List to Clipboard", this, &TFFTForm::CopyStatList);
    connect(NormalBitBtn, &QPushButton::clicked, this, [this] { ShowResults(false); });
    connect(RotateBitBtn, &QPushButton::clicked, this, [this] { ShowResults(true); });
    // Save asks for two files in turn, results first, and each sets its own saved flag.
    connect(SaveBitBtn, &QPushButton::clicked, this, [this] {
        SaveResults();
        SaveStatList();
    });
    connect(XlsxBitBtn, &QPushButton::clicked, this, [this] {
        SaveResultsAsXlsx();
        SaveStatListAsXlsx();
    });
    // The menu opens at a fixed point 100 pixels in from the window's top-left corner, not at the
    // button.
    connect(CopyBitBtn, &QPushButton::clicked, this, [this] { CopyPopupMenu->popup(mapToGlobal(QPoint(100, 100))); });
    Pages->addTab(results, "Results");

    auto* graph = new QWidget(this);
    BuildGraphPage(graph);
    Pages->addTab(graph, "Graph");

    auto* stat = new QWidget(this);
    auto* sl = new QVBoxLayout(stat);
    sl->addWidget(new QLabel("FFT Statistics Work Sheet", stat));
    StatModel = new TTextGridModel(this, true, true);
    StatSG = MakeGridView(StatModel, stat);
    sl->addWidget(StatSG);
    Pages->addTab(stat, "StatTable");

    TestModel = new TTextGridModel(this, false, false);
    TestSG = MakeGridView(TestModel, this);
    // The memo page is a plain grid of text without column headings.
    TestSG->horizontalHeader()->setVisible(false);
    Pages->addTab(TestSG, "Memo");
}

void TFFTForm::BuildGraphPage(QWidget* page) {
    auto* layout = new QHBoxLayout(page);
    auto* side = new QVBoxLayout;
    layout->addLayout(side);
    const char* timeNames[] = {"Wakefulness", "NREM Sleep", "REM Sleep"};
    const char* densityNames[] = {"Wake", "NREMS", "REMS"};
    side->addWidget(new QLabel("Time course", page));
    auto* timeBox = new QWidget(page);
    auto* tl = new QVBoxLayout(timeBox);
    // Radio button s stands for state s + 1, the index the charts use in the means. NREM sleep is
    // checked by default.
    for (int s = 0; s < 3; ++s) tl->addWidget(TimeStates[s] = new QRadioButton(timeNames[s], timeBox));
    TimeStates[1]->setChecked(true);
    side->addWidget(timeBox);
    FrequencyListBox = new QListWidget(page);
    side->addWidget(FrequencyListBox, 1);
    side->addWidget(new QLabel("Power density", page));
    auto* densityBox = new QWidget(page);
    auto* dl = new QVBoxLayout(densityBox);
    for (int s = 0; s < 3; ++s) dl->addWidget(DensityStates[s] = new QRadioButton(densityNames[s], densityBox));
    DensityStates[1]->setChecked(true);
    side->addWidget(densityBox);
    BlockListBox = new QListWidget(page);
    side->addWidget(BlockListBox, 1);
    auto* chartButtons = new QHBoxLayout;
    const char* labels[] = {"Copy", "Print", "Save"};
    // Six buttons are made: c picks the chart (0 time course, 1 density) and k picks the action (0
    // copy, 1 print, 2 save).
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 3; ++k) {
            auto* b = new QPushButton(QString(labels[k]) + (c == 0 ? " time" : " density"), page);
            chartButtons->addWidget(b);
            connect(b, &QPushButton::clicked, this, [this, c, k] {
                if (k == 0) CopyChart(c);
                else if (k == 1) PrintChart(c);
                else SaveChart(c);
            });
        }
    auto* charts = new QVBoxLayout;
    charts->addLayout(chartButtons);
    const char* titles[] = {"EEG power time course", "EEG power density"};
    const char* xLabels[] = {"Time (hours)", "Frequency (Hz)"};
    for (int c = 0; c < 2; ++c) {
        QCustomPlot* chart = Charts[c] = new QCustomPlot(page);
        chart->setObjectName(c == 0 ? "FFTTimeChart" : "PowerDensityChart");
        TChartStyle::SetColor(chart, Qt::white);
        TChartStyle::SetBackColor(chart, Qt::white);
        TChartStyle::Title(chart)->setText(titles[c]);
        TChartStyle::SetTitleVisible(chart, true);
        chart->xAxis->setLabel(xLabels[c]);
        chart->yAxis->setLabel("Power");
        chart->legend->setVisible(true);
        // Ten graphs are made hidden and off the legend. ShowTimeCourse and ShowPowerDensity fill
        // the first ones and show as many as there are groups, up to ten.
        for (int g = 0; g < 10; ++g) {
            QCPGraph* graph = chart->addGraph();
            graph->setPen(QPen(kGroupColors[g % 8], 2));
            graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 5));
            graph->setVisible(false);
            graph->removeFromLegend();
        }
        Sources[c] = new TSleepChartSource(chart, c == 0 ? csFFTTime : csFFTDensity, this);
        connect(chart, &QCustomPlot::mouseDoubleClick, this, [this, c](QMouseEvent*) { ChartDblClick(c); });
        charts->addWidget(chart, 1);
    }
    KeptEpochsGraphLabel = new QLabel(page);
    KeptEpochsGraphLabel->setObjectName("KeptEpochsGraphLabel");
    KeptEpochsGraphLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    charts->addWidget(KeptEpochsGraphLabel);
    layout->addLayout(charts, 1);
    // toggled fires for the button turned off and the one turned on, so filtering on on draws each
    // chart once per switch.
    for (QRadioButton* b : TimeStates) connect(b, &QRadioButton::toggled, this, [this](bool on) { if (on) ShowTimeCourse(); });
    for (QRadioButton* b : DensityStates) connect(b, &QRadioButton::toggled, this, [this](bool on) { if (on) ShowPowerDensity(); });
    connect(FrequencyListBox, &QListWidget::currentRowChanged, this, [this] { ShowTimeCourse(); });
    connect(BlockListBox, &QListWidget::currentRowChanged, this, [this] { ShowPowerDensity(); });
}

void TFFTForm::Update() {
    // The controls are read before Input's rules run, so the check sees the user's latest edits.
    Task->ReadControls(Input);
    // Each message from the update is shown with OK and Cancel, but the answer is not used.
    for (const std::string& m : Input.Update()) Prompt.Ask("", m, TPromptButtons::OkCancel);
    Task->ShowTable(Input);
}

bool TFFTForm::StartButtonClick() {
    // Update runs first, so the run uses the options and rows now on screen.
    Update();
    TFFTParameter parameter;
    std::vector<TFFTTreatment> treatments;
    std::vector<TFFTFileRow> rows;
    if (const TResult r = Input.Prepare(parameter, treatments, rows); !r) {
        Prompt.Ask(kErrorTitle, r.Message, TPromptButtons::Ok);
        return false;
    }
    TFFTSummary run;
    // The run works on a local summary, so on any failure the results shown before stay in place.
    if (const TResult r = run.Run(parameter, treatments, rows, &Prompt); !r) {
        Prompt.Ask(kErrorTitle, r.Message, TPromptButtons::Ok);
        return false;
    }
    // Only notices containing "data end" are shown in a dialog. ShowDiagnostics lists every notice
    // on the Memo page.
    for (const std::string& n : run.Notices)
        if (n.find("data end") != std::string::npos) Prompt.Ask(kMessageTitle, n, TPromptButtons::Ok);
    Results = std::move(run);
    // A new run starts out unsaved, so closing will warn again.
    ResultsSaved = StatSaved = false;
    DataListModel->SetGrid(FFTDataList(Results));
    // No subject is selected after a new run, so the per-subject grid is emptied.
    DataModel->SetGrid({});
    ShowResults(false);
    StatCells = FFTStatSheet(Results);
    StatModel->SetGrid(StatCells);
    FillLists();
    ShowDiagnostics();
    ShowKeptEpochs();
    return true;
}

void TFFTForm::ShowKeptEpochs() {
    // The same epoch summary goes under the results table and under the charts.
    QString text = QString(kFFTKeptEpochsHeading) + ":";
    for (const std::string& line : FFTKeptEpochLines(Results)) text += "\n" + QString::fromStdString(line);
    KeptEpochsLabel->setText(text);
    KeptEpochsGraphLabel->setText(text);
}

void TFFTForm::FillLists() {
    // With signals blocked, clearing the lists and picking row 0 do not draw a chart for each
    // change. Both charts are drawn once at the end.
    FrequencyListBox->blockSignals(true);
    BlockListBox->blockSignals(true);
    FrequencyListBox->clear();
    BlockListBox->clear();
    for (const TFFTBand& b : Results.Parameter.Bands) FrequencyListBox->addItem(QString::fromStdString(FFTBandLabel(b)));
    for (int b = 0; b < Results.BlockCount; ++b) BlockListBox->addItem("Block" + QString::number(b + 1));
    FrequencyListBox->setCurrentRow(0);
    BlockListBox->setCurrentRow(0);
    FrequencyListBox->blockSignals(false);
    BlockListBox->blockSignals(false);
    ShowTimeCourse();
    ShowPowerDensity();
}

// Builds the grid for the Memo page. Row 1 holds the group count. Each group gets column g + 3,
// with its treatment, total and selected channel, subject count and, from row 6, the block count
// of each state of its first subject. Rows 15 to 18 hold the overall counts. Row 20 starts the
// rejected-epoch list, and the notices follow after a blank row.
void TFFTForm::ShowDiagnostics() {
    TTextGrid t;
    t.Set(1, 1, "Group");
    t.Set(1, 2, std::to_string(Results.Groups.size()));
    for (std::size_t g = 0; g < Results.Groups.size(); ++g) {
        const TFFTGroup& group = Results.Groups[g];
        const int c = static_cast<int>(g) + 3;
        t.Set(1, c, std::to_string(g));
        t.Set(2, c, group.Treatment);
        // A group with no matching treatment row in Input gets no channel cells.
        if (g < Input.Treatments.size()) {
            long long channel = 0;
            t.Set(3, c, Input.Treatments[g].TotalCh);
            // The channel is written one lower than the cell, and only when the cell parses.
            if (TFFTFileTable::ParseCell(Input.Treatments[g].SelectedCh, channel)) t.Set(4, c, std::to_string(channel - 1));
        }
        t.Set(5, c, std::to_string(group.Subjects.size()));
        // From row 6: the block count of each state of the first subject.
        if (!group.Subjects.empty()) {
            const auto& states = group.Subjects.front().States;
            for (std::size_t st = 0; st < states.size(); ++st)
                t.Set(6 + static_cast<int>(st), c, std::to_string(states[st].Blocks.size()));
        }
    }
    const char* names[] = {"Block", "State", "Data", "Bands"};
    const int values[] = {Results.BlockCount, kFFTStateCount, Results.SubjectTotal(), Results.BandCount};
    for (int i = 0; i < 4; ++i) {
        t.Set(15 + i, 1, names[i]);
        t.Set(15 + i, 2, std::to_string(values[i]));
    }
    // The epochs each subject's noise limits rejected, of those read, by state.
    int row = 20;
    t.Set(row, 1, kRejectedHeading);
    for (int s = 1; s <= 3; ++s) t.Set(row, 2 + s, kFFTStateNames[s]);
    ++row;
    for (const TFFTGroup& group : Results.Groups)
        for (const TFFTSubject& subject : group.Subjects) {
            t.Set(row, 1, group.Treatment);
            t.Set(row, 2, FileNameOf(subject.SpectrumPath));
            // States 1 to 3 go into columns 3 to 5. For example, 12 rejected and 88 accepted give
            // "12 of 100".
            for (std::size_t s = 1; s <= 3; ++s)
                t.Set(row, 2 + static_cast<int>(s),
                      std::to_string(subject.Rejected[s]) + " of " + std::to_string(subject.Rejected[s] + subject.Accepted[s]));
            ++row;
        }
    ++row;
    for (const std::string& n : Results.Notices) t.Set(row++, 1, n);
    // The grid is kept as well as shown.
    DiagnosticCells = t;
    TestModel->SetGrid(t);
}

void TFFTForm::NewDataListSGSelectCell(int row) {
    // Row is a 1-based count across all groups' subjects in order. For example, with three
    // subjects in group 0, row 4 picks group 1's first subject. A row past the last subject
    // changes nothing.
    int k = 0;
    for (std::size_t g = 0; g < Results.Groups.size(); ++g)
        for (std::size_t s = 0; s < Results.Groups[g].Subjects.size(); ++s)
            if (++k == row) {
                NewDataHeading->setText(QString::fromStdString(FileNameOf(Results.Groups[g].Subjects[s].SpectrumPath)));
                DataModel->SetGrid(FFTSubjectData(Results, g, s));
                return;
            }
}

void TFFTForm::ShowResults(bool rotated) {
    // The table last shown is what Save and Copy use, so the saved file follows the chosen
    // orientation.
    ResultsCells = FFTResultsTable(Results, rotated);
    ResultsModel->SetGrid(ResultsCells);
}

void TFFTForm::ShowTimeCourse() {
    QCustomPlot* chart = Charts[0];
    // The checked radio sets the state, 1 to 3, and NREM is the fallback.
    int state = 1;
    for (int s = 0; s < 3; ++s)
        if (TimeStates[s]->isChecked()) state = s + 1;
    // With no current row, currentRow is -1, and the first band is used instead.
    const int band = std::max(FrequencyListBox->currentRow(), 0);
    const int groups = std::min<int>(static_cast<int>(Results.Groups.size()), 10);
    // The x value of a block is its index times its length in hours. For example, 120-minute
    // blocks give 2 h, so block 3 sits at 6 h.
    const double hours = Results.BlockMinutes / 60.0;
    for (int g = 0; g < 10; ++g) {
        QCPGraph* graph = chart->graph(g);
        graph->data()->clear();
        graph->setVisible(g < groups);
        graph->removeFromLegend();
        // A band outside the results leaves the group's graph visible but empty, with no legend
        // entry.
        if (g >= groups || band >= Results.BandCount) continue;
        graph->setName("Group " + QString::number(g + 1));
        graph->addToLegend();
        const auto& mean = Results.Groups[static_cast<std::size_t>(g)].Stats.Mean;
        for (int b = 0; b < Results.BlockCount; ++b) {
            // A block without data breaks the line.
            const float v = mean[state][b][band];
            graph->addData(b * hours, std::isfinite(v) ? double(v) : qQNaN());
        }
    }
    Sources[0]->SetSeriesCount(groups);
    // The axis starts half a block early, so the first point clears the edge. For example, 12
    // blocks of 2 h give -1 to 24.
    chart->xAxis->setRange(-hours / 2, std::max(Results.BlockCount, 1) * hours);
    TChartStyle::SetAxisIncrement(chart->xAxis, hours > 0 ? hours : 1);
    FitValueAxis(chart);
    chart->replot();
}

void TFFTForm::ShowPowerDensity() {
    QCustomPlot* chart = Charts[1];
    int state = 1;
    for (int s = 0; s < 3; ++s)
        if (DensityStates[s]->isChecked()) state = s + 1;
    // With no current row, the first block is used.
    const int block = std::max(BlockListBox->currentRow(), 0);
    const int groups = std::min<int>(static_cast<int>(Results.Groups.size()), 10);
    // The band width comes from Input's options, which Update refreshes from the controls. For
    // example, 8 bins per band give 4 Hz, so band 3 sits at 12 Hz.
    const double width = Input.Options.BinsPerBand * 0.5;
    for (int g = 0; g < 10; ++g) {
        QCPGraph* graph = chart->graph(g);
        graph->data()->clear();
        graph->setVisible(g < groups);
        graph->removeFromLegend();
        if (g >= groups || block >= Results.BlockCount) continue;
        graph->setName("Group " + QString::number(g + 1));
        graph->addToLegend();
        const auto& mean = Results.Groups[static_cast<std::size_t>(g)].Stats.Mean;
        for (int i = 0; i < Results.BandCount; ++i) {
            const float v = mean[state][block][i];
            // Non-finite means are skipped, not shown as gaps, so the line joins the points on
            // either side.
            if (std::isfinite(v)) graph->addData(i * width, v);
        }
    }
    Sources[1]->SetSeriesCount(groups);
    chart->xAxis->setRange(-width / 2, std::max(Results.BandCount, 1) * width);
    TChartStyle::SetAxisIncrement(chart->xAxis, width > 0 ? width : 1);
    FitValueAxis(chart);
    chart->replot();
}

void TFFTForm::AddBtnClick() {
    // The controls are read first, because ShowTable below redraws the page from Input and would
    // otherwise lose unsaved edits.
    Task->ReadControls(Input);
    std::vector<std::string> names, unreadable;
    for (const QString& n : Task->SelectedSourceFiles()) names.push_back(n.toStdString());
    // FFT and PDD files are added as spectral files. SCR and SLP files are added as score files.
    const bool spectral = Task->Mask == "*.FFT" || Task->Mask == "*.PDD";
    Input.AddFiles(spectral, Task->SourceDir->text().toStdString(), names, unreadable);
    for (const std::string& u : unreadable) Prompt.Ask(kErrorTitleLower, "Cannot open file\n" + u, TPromptButtons::Ok);
    Task->ShowTable(Input);
}

void TFFTForm::MatchBtnClick() {
    Task->ReadControls(Input);
    Input.Match();
    Task->ShowTable(Input);
}

void TFFTForm::DeleteBtnClick() {
    Task->ReadControls(Input);
    // With no current row, the first row is deleted. Update then runs Input's rules on the shorter
    // table.
    Input.DeleteRow(static_cast<std::size_t>(std::max(Task->CurrentFileRow(), 0)));
    Task->ShowTable(Input);
    Update();
}

void TFFTForm::ClearBtnClick() {
    Task->ReadControls(Input);
    Input.Clear();
    Task->ShowTable(Input);
    Update();
}

TFileDialog& TFFTForm::SaveDialog() {
    // A dialog passed in is shared. Without one, the form makes its own on first use and owns it.
    if (SaveDlg) return *SaveDlg;
    if (!OwnSave) OwnSave = std::make_unique<TFileDialog>(TFileDialog::TKind::Save, this);
    return *OwnSave;
}

bool TFFTForm::SaveText(const TTextGrid& grid, const QString& title, const QString& name, const QString& filter,
                        bool& saved) {
    // The guard from InputsOf stops the dialog from writing over any input of the results. The
    // saved flag changes only when the save succeeds.
    if (!SaveDialog().SaveAs(this, title, name, "*.txt", filter, Prompt,
                             [&](const std::string& path) { return SaveTextFile(path, FFTSavedText(grid)); },
                             InputsOf(Results)))
        return false;
    saved = true;
    return true;
}

bool TFFTForm::SaveXlsx(const TTextGrid& grid, const QString& name, const char* sheet, bool& saved) {
    const TGridRange range{0, grid.LastUsedRow(), 1, grid.LastUsedColumn()};
    if (!SaveDialog().SaveAs(this, {}, name, "*.xlsx", "Microsoft Excel File (*.xlsx)|*.xlsx", Prompt,
                             [&](const std::string& path) { return SpreadsheetTable(grid, range, sheet).Save(path); },
                             InputsOf(Results)))
        return false;
    saved = true;
    return true;
}

bool TFFTForm::SaveResults() {
    return SaveText(ResultsCells, "  Save Summary of FFT Results AS", "FFT Results", "Text file (*.txt)|*.txt", ResultsSaved);
}
bool TFFTForm::SaveStatList() {
    return SaveText(StatCells, "  Save FFT Stat List AS", "FFT StatList.Txt", "text file (*.txt)|*.txt", StatSaved);
}
bool TFFTForm::SaveResultsAsXlsx() { return SaveXlsx(ResultsCells, "FFT Results", "FFT Results", ResultsSaved); }
bool TFFTForm::SaveStatListAsXlsx() { return SaveXlsx(StatCells, "FFT StatList", "FFT StatList", StatSaved); }

void TFFTForm::CopyResults() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(TabText(ResultsCells, ResultsCells.UsedRange())));
}
void TFFTForm::CopyStatList() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(TabText(StatCells, StatCells.UsedRange())));
}

void TFFTForm::ChartDblClick(int chart) {
    if (PlotConfig && chart >= 0 && chart < 2) PlotConfig->OpenFor(Sources[static_cast<std::size_t>(chart)]);
}

void TFFTForm::CopyChart(int chart) {
    if (chart >= 0 && chart < 2) TChartPictures::CopyToClipboard(Charts[static_cast<std::size_t>(chart)]);
}

bool TFFTForm::SaveChart(int chart) {
    if (chart < 0 || chart > 1) return false;
    TFileDialog& dialog = SaveDialog();
    // Each chart save resets the shared dialog's name, extension and filter, since text saves use
    // the same dialog.
    dialog.FileName = "PowerDensity.svg";
    dialog.DefaultExt = "*.svg";
    dialog.Filter = "SVG picture (*.svg)|*.svg|PNG picture (*.png)|*.png|Bitmap (*.bmp)|*.bmp";
    dialog.FilterIndex = 1;
    if (!dialog.Execute(this)) return false;
    if (const TResult r = TChartPictures::SaveAs(Charts[static_cast<std::size_t>(chart)], dialog.FileName,
                                                 TChartPictures::TFormat::Svg, InputsOf(Results));
        !r) {
        Prompt.Ask(kErrorTitleLower, r.Message, TPromptButtons::Ok);
        return false;
    }
    return true;
}

bool TFFTForm::PrintChart(int chart) {
    if (chart < 0 || chart > 1) return false;
    QPrinter printer;
    if (!TChartPictures::AskPrinter(printer, this)) return false;
    // Charts are always printed in landscape.
    return TChartPictures::Print(Charts[static_cast<std::size_t>(chart)], printer, QPageLayout::Landscape);
}

void TFFTForm::FileSave() {
    // The stat list is saved first here, the reverse of the Save button's order.
    SaveStatList();
    SaveResults();
}

void TFFTForm::closeEvent(QCloseEvent* event) {
    // Unless both the results and the stat list are saved, the user must confirm. Cancel keeps the
    // window open.
    if (!ResultsSaved || !StatSaved) {
        if (Prompt.Ask("", kNotSavedText, TPromptButtons::OkCancel) != TPromptAnswer::Ok) {
            event->ignore();
            return;
        }
    }
    // Unless the form is closing for good, the close is refused and the frame is minimised: the
    // parent widget if there is one, else the form itself.
    if (!ClosingForGood) {
        // Minimised, not closed: the window and its results stay.
        event->ignore();
        QWidget* frame = parentWidget() ? parentWidget() : this;
        frame->showMinimized();
        return;
    }
    event->accept();
    // Closed is emitted only when the close is accepted.
    emit Closed();
}
