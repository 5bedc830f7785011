// The plot configuration dialog ("Plot Configuration"): the one dialog
// through which any chart of the program is restyled: title, legend,
// colours, margins and axes of the chart, and colour, line and symbols of one
// series at a time. A chart window opens it with OpenFor(itself); the dialog
// writes its settings back into that chart when OK is pressed. It holds the
// chart window only through a guard and does nothing once the window is gone.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "widgets/ChartSource.h"

namespace korvalin {
class IPrompt;
}

class QCheckBox;
class QCPAxis;
class QCPGraph;
class QComboBox;
class QCustomPlot;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TChartColorBox;

class TPlotConfigForm : public QWidget {
    Q_OBJECT
public:
    // Kinds of the selected series.
    enum TSeriesKind : int { skLine = 0, skPoint = 4, skFastLine = 6 };

    explicit TPlotConfigForm(QWidget* parent = nullptr);
    ~TPlotConfigForm() override;

    // The opener's whole sequence: take the chart and its code, show the
    // dialog, load the chart's settings, list the series, select the first.
    void OpenFor(IChartSource* source);
    // True while the chart window that opened the dialog still exists.
    bool HasTarget() const;
    void SetPrompt(korvalin::IPrompt* prompt) { Prompt = prompt; }

    void LoadFromChart();
    // Writes the chart settings; false (and nothing written) on bad input.
    bool ApplyToChart();
    void SelectSeries();
    void LoadPenSeries();
    void ApplyPenSeries();
    void LoadFastSeries();
    void ApplyFastSeries();
    void LoadPointSeries();
    void ApplyPointSeries();
    void OKButtonClick();

    // ---- members
    QPointer<QCustomPlot> Chart;
    QPointer<QCPAxis> SelectedAxis;
    QPointer<QCPGraph> FastSeries;
    QPointer<QCPGraph> Series;
    QPointer<QCPGraph> PointSeries;
    int ChartSource = 0;
    int SeriesKind = skLine;
    int FocusChannelCount = 0;

    // ---- "Graph"
    QTabWidget* Pages = nullptr;
    QLineEdit* GraphTitleEdit = nullptr;
    QCheckBox* ShowGraphCheckBox = nullptr;
    QCheckBox* TitleAdjustCheckBox = nullptr;
    QFontComboBox* GraphTitleLMDFontComboBox = nullptr;
    TChartColorBox* TitleFontColorBox = nullptr;
    QSpinBox* TitleFontSizeUpDown = nullptr;
    TChartColorBox* PanelColorBox = nullptr;
    TChartColorBox* BackColorBox = nullptr;
    QSpinBox* TopMarginUpDown = nullptr;
    QSpinBox* BottomMarginUpDown = nullptr;
    QSpinBox* LeftMarginUpDown = nullptr;
    QSpinBox* RightMarginUpDown = nullptr;
    QCheckBox* ShowLegendCheckBox = nullptr;
    QCheckBox* LegendAdjustCheckBox = nullptr;
    QFontComboBox* LegendLMDFontComboBox = nullptr;

    // ---- "Axis"
    QCheckBox* TopAxisCheckBox = nullptr;
    QCheckBox* BottomAxisCheckBox = nullptr;
    QCheckBox* LeftAxisCheckBox = nullptr;
    QCheckBox* RightAxisCheckBox = nullptr;
    QRadioButton* TopAxisRadioButton = nullptr;
    QRadioButton* BottomAxisRadioButton = nullptr;
    QRadioButton* LeftAxisRadioButton = nullptr;
    QRadioButton* RightAxisRadioButton = nullptr;
    QLineEdit* AxisTitleEdit = nullptr;
    QFontComboBox* AxisTitleLMDFontComboBox = nullptr;
    TChartColorBox* AxisTitleColorBox = nullptr;
    QSpinBox* AxisTitleSizeUpDown = nullptr;
    QRadioButton* AutoRadioButton = nullptr;
    QRadioButton* ManualRadioButton = nullptr;
    QLineEdit* AxisMinimumEdit = nullptr;
    QLineEdit* AxisMaximumEdit = nullptr;
    QLineEdit* TickIntervalEdit = nullptr;
    QLineEdit* TickLengthEdit = nullptr;

    // ---- "Series"
    QListWidget* SeriesListBox = nullptr;
    QLabel* SeriesDataTypeStaticText = nullptr;
    QCheckBox* ShowSeriesCheckBox = nullptr;
    TChartColorBox* SeriesColorBox = nullptr;
    QRadioButton* XBottomRadioButton = nullptr;
    QRadioButton* XTopRadioButton = nullptr;
    QRadioButton* YLeftRadioButton = nullptr;
    QRadioButton* YRightRadioButton = nullptr;
    QSpinBox* MarkerShiftUpDown = nullptr;
    QSpinBox* LineThicknessUpDown = nullptr;
    QCheckBox* ShowSimbolCheckBox = nullptr;
    QComboBox* SimbolTypeComboBox = nullptr;
    TChartColorBox* PointColorBox = nullptr;
    QSpinBox* SimbolWidthUpDown = nullptr;
    QSpinBox* SimbolHeightUpDown = nullptr;

    QPushButton* OKButton = nullptr;

private:
    QWidget* BuildGraphPage();
    QWidget* BuildAxisPage();
    QWidget* BuildSeriesPage();
    QCPAxis* CheckedAxis() const;
    void LoadAssociation(const QCPGraph* series);
    void ForgetSource();
    void Tell(const QString& title, const QString& text);

    IChartSource* Source = nullptr;
    QPointer<QObject> SourceOwnerGuard;
    QMetaObject::Connection OwnerConnection;
    korvalin::IPrompt* Prompt = nullptr;
    std::unique_ptr<korvalin::IPrompt> OwnPrompt;
};
