// The "FFT Summary" window (TFFTForm): spectral and score file pairs sorted
// into treatments, the time, band and noise options, Start, and the results
// as a data list with a per-subject view, the group summary (normal or
// rotated), the statistics work sheet, the time-course and power-density
// charts (chart dialog sources 12 and 11) and a diagnostics sheet; saved as
// text or .xlsx, copied, printed. Every window owns its own summary. The
// main window creates one per "Group > FFT" and routes File > Save to it.
// Every rule lives in the core (summaries/FFTSummary*, FFTFileTable).
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "summaries/FFTFileTable.h"
#include "summaries/FFTSummary.h"
#include "summaries/TextGrid.h"

namespace korvalin {
class IPrompt;
}

class QCustomPlot;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class TFileDialog;
class TFFTTaskPage;
class TPlotConfigForm;
class TSleepChartSource;
class TTextGridModel;

class TFFTForm : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* Caption = "FFT Summary";
    static constexpr const char* kNotSavedText = "FFT Data have not been saved, Quit anyway?";
    // The diagnostics (Memo) sheet's heading of the rejected epochs: per
    // subject and state "rejected of read".
    static constexpr const char* kRejectedHeading = "Epochs rejected by the noise limits";

    TFFTForm(korvalin::IPrompt& prompt, TFileDialog* save, TPlotConfigForm* plotConfig, QWidget* parent = nullptr);
    ~TFFTForm() override;

    // ---- handlers
    void Update();
    bool StartButtonClick();
    void AddBtnClick();
    void MatchBtnClick();
    void DeleteBtnClick();
    void ClearBtnClick();
    void NewDataListSGSelectCell(int row);
    void ShowResults(bool rotated);
    void ShowTimeCourse();
    void ShowPowerDensity();
    bool SaveResults();
    bool SaveStatList();
    bool SaveResultsAsXlsx();
    bool SaveStatListAsXlsx();
    void CopyResults();
    void CopyStatList();
    void ChartDblClick(int chart);  // 0 time course, 1 power density
    void CopyChart(int chart);
    bool SaveChart(int chart);
    bool PrintChart(int chart);
    // File > Save: the statistics list first, then the results.
    void FileSave();

    // ---- state
    bool ResultsSaved = true;
    bool StatSaved = true;
    korvalin::TFFTFileTable& Table() { return Input; }
    const korvalin::TFFTSummary& Summary() const { return Results; }
    const korvalin::TTextGrid& ResultsGrid() const { return ResultsCells; }
    const korvalin::TTextGrid& StatGrid() const { return StatCells; }
    const korvalin::TTextGrid& DiagnosticsGrid() const { return DiagnosticCells; }

    // ---- controls
    QTabWidget* Pages = nullptr;  // "Task", "Data", "Results", "Graph", "StatTable", "Memo"
    TFFTTaskPage* Task = nullptr;
    QTableView* NewDataListSG = nullptr;
    QTableView* NewDataSG = nullptr;
    QLabel* NewDataHeading = nullptr;
    // Under the results and the charts: the epochs kept of those read, per
    // treatment and state.
    QLabel* KeptEpochsLabel = nullptr;
    QLabel* KeptEpochsGraphLabel = nullptr;
    QTableView* ResultsSG = nullptr;
    QTableView* StatSG = nullptr;
    QTableView* TestSG = nullptr;
    QPushButton *NormalBitBtn = nullptr, *RotateBitBtn = nullptr, *SaveBitBtn = nullptr, *XlsxBitBtn = nullptr,
                *CopyBitBtn = nullptr;
    QMenu* CopyPopupMenu = nullptr;
    std::array<QCustomPlot*, 2> Charts{};  // FFTTimeChart, PowerDensityChart
    std::array<QRadioButton*, 3> TimeStates{};
    std::array<QRadioButton*, 3> DensityStates{};
    QListWidget* FrequencyListBox = nullptr;
    QListWidget* BlockListBox = nullptr;

    // Closing the window minimises it (after the question about unsaved
    // results); it is closed for good only with the main window, which
    // says so first.
    void SetClosingForGood(bool forGood) { ClosingForGood = forGood; }

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool ClosingForGood = false;
    void BuildResultPages();
    void BuildGraphPage(QWidget* page);
    void FillLists();
    void ShowDiagnostics();
    void ShowKeptEpochs();
    TFileDialog& SaveDialog();
    bool SaveText(const korvalin::TTextGrid& grid, const QString& title, const QString& name, const QString& filter,
                  bool& saved);
    bool SaveXlsx(const korvalin::TTextGrid& grid, const QString& name, const char* sheet, bool& saved);

    korvalin::IPrompt& Prompt;
    TFileDialog* SaveDlg;
    std::unique_ptr<TFileDialog> OwnSave;
    TPlotConfigForm* PlotConfig;
    korvalin::TFFTFileTable Input;
    korvalin::TFFTSummary Results;
    korvalin::TTextGrid ResultsCells, StatCells, DiagnosticCells;
    TTextGridModel *DataListModel = nullptr, *DataModel = nullptr, *ResultsModel = nullptr, *StatModel = nullptr,
                   *TestModel = nullptr;
    std::array<TSleepChartSource*, 2> Sources{};
};
