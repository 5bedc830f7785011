// The "Filter" window: designs a windowed-sinc FIR filter (Hamming;
// low-pass, high-pass, band-pass or band-stop by the two cut-offs), lists
// its coefficients and tests it on three sines or a unit impulse. It
// touches no recording.
#pragma once

#include <QWidget>
#include <vector>

class QComboBox;
class QCustomPlot;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace korvalin {
class IPrompt;
}

class TFilterForm : public QWidget {
    Q_OBJECT
public:
    TFilterForm(QWidget* parent, korvalin::IPrompt& prompt);

    // Designs from the controls and lists the coefficients ("Calculate").
    void Calculate();
    void WaveTest();
    void PulseTest();

    const std::vector<double>& Coefficients() const { return Coeffs; }
    // The last test's signal and response (the chart draws them offset).
    const std::vector<double>& TestInput() const { return Input; }
    const std::vector<double>& TestOutput() const { return Output; }
    int FilterLength() const { return Length; }

    QSlider* LowCutTrackBar() const { return LowCut; }
    QSlider* HighCutTrackBar() const { return HighCut; }
    QLabel* LowCutStaticText() const { return LowText; }
    QLabel* HighCutStaticText() const { return HighText; }
    QSpinBox* SamplingRateUpDown() const { return Rate; }
    QSpinBox* FilterLengthUpDown() const { return LengthBox; }
    QListWidget* FilterCoefficientListBox() const { return List; }
    QComboBox* WindowComboBox() const { return WindowBox; }
    QCustomPlot* Chart1() const { return Chart; }
    QTabWidget* Pages() const { return Tabs; }

private:
    void RateChanged(int rate);
    void CutChanged(QSlider* bar, QLabel* text);
    void ShowTest(double inputOffset, double outputOffset);

    korvalin::IPrompt& Prompt;
    std::vector<double> Coeffs;
    std::vector<double> Input, Output;
    int Length = 21;
    QTabWidget* Tabs = nullptr;
    QSlider *LowCut = nullptr, *HighCut = nullptr;
    QLabel *LowText = nullptr, *HighText = nullptr;
    QSpinBox *Rate = nullptr, *LengthBox = nullptr;
    QComboBox* WindowBox = nullptr;
    QListWidget* List = nullptr;
    QCustomPlot* Chart = nullptr;
};
