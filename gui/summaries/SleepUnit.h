// The "Group Summary: Sleep" window (TSleepForm): score files sorted into
// treatments, the analysis, block and cluster settings, Start, and the
// results as a data list with a per-subject view, the group summary, the
// statistics work sheet, the data summary and three charts; saved as text
// or .xlsx, copied to the clipboard, and asked about before unsaved results
// are closed. The main window creates one per "Group > Sleep" and routes
// File > Save to it. Every rule and table lives in the core
// (summaries/SleepSummary*, SleepFileTable, TableOutput); this is the view.
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "summaries/SleepSummary.h"
#include "summaries/TextGrid.h"

namespace korvalin {
class IPrompt;
}

class QCustomPlot;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTableView;
class TFileDialog;
class TPlotConfigForm;
class TSleepChartSource;
class TSleepFilePage;
class TTextGridModel;

class TSleepForm : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Group Summary: Sleep";
    static constexpr int kSeriesPerChart = 10;

    // `save` is the main window's save dialog; `plotConfig` the chart
    // dialog (either may be null: the window then uses its own dialog or
    // opens no chart dialog).
    TSleepForm(korvalin::IPrompt& prompt, TFileDialog* save, TPlotConfigForm* plotConfig, QWidget* parent = nullptr);
    ~TSleepForm() override;

    // ---- handlers
    // Applies the treatment table to the file rows (group count, counts,
    // names and delays).
    void Update();
    // Runs the summary; false (and nothing changed) when the input is refused.
    bool StartButtonClick();
    // Shows file `row` (1-based) of the data list in the per-subject view.
    void NewDataListSGSelectCell(int row);
    bool SaveSummaryAsText();
    bool SaveStatListAsText();
    bool SaveSummaryAsXlsx();
    bool SaveStatListAsXlsx();
    void CopySummaryToClipboard();
    void CopyStatListToClipboard();
    void CopyChartToClipboard(int chart);
    // File > Save of the main window: the summary text, then the work sheet.
    void FileSave();
    void ChartDblClick(int chart);
    // Redraws the charts in minutes or per cent ("Summary Format").
    void DrawCharts();

    // ---- state
    bool SummarySaved = true;
    bool StatListSaved = true;
    const korvalin::TSummary& Summary() const { return Results; }
    const korvalin::TTextGrid& SummaryGrid() const { return SummaryCells; }
    const korvalin::TTextGrid& StatListGrid() const { return StatCells; }

    // ---- controls
    QTabWidget* Pages = nullptr;  // "File", "Results", "Summary", "StatList", "Graph"
    TSleepFilePage* FilePage = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* SaveBitBtn = nullptr;
    QPushButton* CopyBitBtn = nullptr;
    QMenu* SavePopupMenu = nullptr;
    QMenu* CopyPopupMenu = nullptr;
    QTableView* NewDataListSG = nullptr;
    QTableView* NewDataSG = nullptr;
    QLabel* NewDataHeading = nullptr;
    QTableView* ResultsSG = nullptr;
    QTableView* StatSG = nullptr;
    QTableView* GraphSG = nullptr;
    QRadioButton* PercentRadioButton = nullptr;
    QRadioButton* MinuteRadioButton = nullptr;
    QScrollArea* ChartScrollBox = nullptr;
    QLabel* ChartTitlePanel = nullptr;
    std::array<QCustomPlot*, 3> Charts{};

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* BuildResultsPage();
    QWidget* BuildGridPage(QTableView*& view, TTextGridModel*& model, const char* name, const QString& title);
    QWidget* BuildGraphPage();
    void BuildMenus();
    void SizeCharts();
    void ShowResults();
    TFileDialog& SaveDialog();
    bool SaveText(const korvalin::TTextGrid& grid, const korvalin::TGridRange& range, const QString& title,
                  const QString& name, bool& saved);
    bool SaveXlsx(const korvalin::TTextGrid& grid, const QString& name, const char* sheet, bool& saved);

    korvalin::IPrompt& Prompt;
    TFileDialog* SaveDlg = nullptr;
    std::unique_ptr<TFileDialog> OwnSave;
    TPlotConfigForm* PlotConfig = nullptr;
    korvalin::TSummary Results;
    korvalin::TTextGrid SummaryCells, StatCells;
    TTextGridModel* DataListModel = nullptr;
    TTextGridModel* DataModel = nullptr;
    TTextGridModel* ResultsModel = nullptr;
    TTextGridModel* StatModel = nullptr;
    TTextGridModel* GraphModel = nullptr;
    std::array<TSleepChartSource*, 3> Sources{};
};
