// The "Parameter Monitor" of the Online Score tab: the history of one
// criteria column of the selected subject, each point coloured by the state
// it was scored (navy, red, green, yellow, maroon for states 0 to 4), the
// state's current thresholds (green low, red high) and proposed ones (red),
// proposed by dragging the two track bars and taken over with "Use New Low
// Th" / "Use New High Th"; axis scroll bars; pictures, copy and print.
#pragma once

#include <QWidget>
#include <array>

class QComboBox;
class QCustomPlot;
class QCPGraph;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSlider;

namespace korvalin::gui {

class ICriteriaHost;

class TParameterMonitor : public QWidget {
    Q_OBJECT
public:
    TParameterMonitor(ICriteriaHost& form, QWidget* parent = nullptr);

    // Track-bar scale of a column: 10 for column 4, 100 for column 5, else 1.
    static int Factor(int column);
    // The bar position of a threshold, and the threshold of a position.
    static int BarPosition(float axisMax, float threshold, int column);
    static float BarThreshold(int barMaximum, int position, int column);

    void SubjectsChanged();
    // Shows the chosen column and state of the selected subject.
    void ShowMonitor();
    void DrawHistory();
    // "Use New Low Th" / "Use New High Th"; false when the new text is not
    // a number. The current and the new line then both show the threshold
    // in force.
    bool UseNewThreshold(bool high);
    void SecPerPointChosen(int secondsPerPoint);

    // Pictures of the chart.
    bool SavePicture(const QString& path);
    void CopyPicture();

    QComboBox* ParameterBox() const { return PComboBox; }
    QComboBox* StateBox() const { return StateComboBox; }
    QLineEdit* MinText() const { return MinEdit; }
    QLineEdit* MaxText() const { return MaxEdit; }
    QLineEdit* NewMinText() const { return NewMinEdit; }
    QLineEdit* NewMaxText() const { return NewMaxEdit; }
    QSlider* LowBar() const { return LowThTrackBar; }
    QSlider* HighBar() const { return HighThTrackBar; }
    QComboBox* SecPerPointBox() const { return SecPerPoint; }
    QScrollBar* YBar() const { return YScrollBar; }
    QScrollBar* XStartBar() const { return XStartScrollBar; }
    QScrollBar* XEndBar() const { return XEndScrollBar; }
    QCustomPlot* Chart() const { return PCheckChart; }
    QCPGraph* StateGraph(int state) const { return Points[static_cast<std::size_t>(state)]; }
    QCPGraph* Line(int k) const { return Lines[static_cast<std::size_t>(k)]; }  // low, high, new low, new high

private:
    void PlaceBars();
    void DrawLines();
    void BarMoved(bool high, int position);
    void NewTyped(bool high);
    void YScrolled(int position);
    void XScrolled();
    void Print();
    int Column() const;
    int State() const;

    ICriteriaHost& Form;
    QComboBox* PComboBox = nullptr;
    QComboBox* StateComboBox = nullptr;
    QLineEdit* MinEdit = nullptr;
    QLineEdit* MaxEdit = nullptr;
    QLineEdit* NewMinEdit = nullptr;
    QLineEdit* NewMaxEdit = nullptr;
    QSlider* LowThTrackBar = nullptr;
    QSlider* HighThTrackBar = nullptr;
    QComboBox* SecPerPoint = nullptr;
    QScrollBar* YScrollBar = nullptr;
    QScrollBar* XStartScrollBar = nullptr;
    QScrollBar* XEndScrollBar = nullptr;
    QCustomPlot* PCheckChart = nullptr;
    std::array<QCPGraph*, 5> Points{};
    std::array<QCPGraph*, 4> Lines{};
    std::array<float, 4> LineValues{};
    bool Placing = false;
};

}  // namespace korvalin::gui
