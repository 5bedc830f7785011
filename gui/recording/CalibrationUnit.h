// The calibration window: while the Record window scans in calibration mode
// it shows the last seconds of one channel of one subject in microvolts as a
// live trace; "Capture" freezes a stretch and shows its maximum, minimum,
// mean and the value under the scroll-bar cursor; "Use As Low IO Pair" and
// "Use As High IO Pair" store the chosen output with the known input as the
// channel's calibration pair, which sets its slope. A stay-on-top window at
// a fixed size, created at start-up and only shown and hidden.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "acquisition/Calibrator.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTableWidget;
class ICalibrationHost;

namespace korvalin::gui {

// The navy scan image: shows the picture the window draws into it.
class TScanImage : public QWidget {
    Q_OBJECT
public:
    explicit TScanImage(QWidget* parent = nullptr);
    QImage& Canvas() { return Picture; }
    // Sizes the picture to the widget (kept when the size is the same).
    void Fit();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage Picture;
};

}  // namespace korvalin::gui

class TCalibrationForm : public QWidget {
    Q_OBJECT
public:
    explicit TCalibrationForm(QWidget* parent = nullptr);
    ~TCalibrationForm() override;

    // The Record window whose subjects are calibrated (none: the window is idle).
    void Attach(ICalibrationHost* daq);

    // A calibration begins (also on a click on a subject's trace and when a
    // subject is started while calibrating): the subject and channel are the
    // Record window's current ones; returns the values per second to scan.
    int PrepareCalibration();
    // "Scan": the live trace runs again for the subject and channel in the boxes.
    void StartScan();
    // The trace (the live seconds, or the capture with its cursor).
    void DrawScan();
    // The Record window enables the controls while it calibrates.
    void SetPanelEnabled(bool enabled);

    // Handlers.
    void CaptureButtonClick();
    void LowPairButtonClick();
    void HighPairButtonClick();
    void SubjectComboBoxSelect(int index);
    void ChNumComboBoxSelect(int index);
    void ScanButtonClick();
    void DataScrollBarChange(int position);
    void IncreaseBitBtnClick();
    void DecreaseBitBtnClick();

    // ---- parts, for tests
    const korvalin::TCalibrator& Calibrator() const { return Cal; }
    QTableWidget* CalibrationSG() const { return Grid; }
    korvalin::gui::TScanImage* ScanImage() const { return Image; }
    QLabel* SubjectChLabel() const { return Label; }
    QScrollBar* DataScrollBar() const { return ScrollBar; }
    QLineEdit* InputEdit() const { return Input; }
    QLineEdit* OutputEdit() const { return Output; }
    QLineEdit* MaxEdit() const { return MaxText; }
    QLineEdit* MinEdit() const { return MinText; }
    QLineEdit* MeanEdit() const { return MeanText; }
    QLineEdit* CurrentEdit() const { return CurrentText; }
    QRadioButton* ChoiceButton(korvalin::TCalibrationChoice choice) const;
    QComboBox* SubjectComboBox() const { return SubjectBox; }
    QComboBox* ChNumComboBox() const { return ChannelBox; }
    QSpinBox* SegmentLengthUpDown() const { return SegmentLength; }
    QPushButton* ScanButton() const { return Scan; }
    QPushButton* CaptureButton() const { return Capture; }
    QPushButton* IncreaseBitBtn() const { return Increase; }
    QPushButton* DecreaseBitBtn() const { return Decrease; }
    QPushButton* LowPairButton() const { return LowPair; }
    QPushButton* HighPairButton() const { return HighPair; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The first time it opens, the window stands clear of the Record
    // window's Stop button, which ends the calibration.
    void showEvent(QShowEvent* event) override;

private:
    // 840 x 680, or as much of it as the screen holds with the window's frame.
    QSize KeptSize() const;
    void BuildControls();
    void FillGrid();
    void FitGridColumns();
    void FillChannelBox(int subject);
    void ClearScanImage();
    void DrawCursor();
    void ShowLabel();
    void ShowStatistics();
    void TakeChoice();
    void ChoiceClick(korvalin::TCalibrationChoice choice);
    void UsePair(bool low);
    const std::vector<float>* ChannelHistory() const;
    // The attached Record window while it lives.
    ICalibrationHost* Daq() const { return DaqWindow ? DaqHost : nullptr; }

    QPointer<QWidget> DaqWindow;
    ICalibrationHost* DaqHost = nullptr;
    korvalin::TCalibrator Cal;

    QTableWidget* Grid = nullptr;
    korvalin::gui::TScanImage* Image = nullptr;
    QLabel* Label = nullptr;
    QScrollBar* ScrollBar = nullptr;
    QLineEdit* Input = nullptr;
    QLineEdit* Output = nullptr;
    QLineEdit* MaxText = nullptr;
    QLineEdit* MinText = nullptr;
    QLineEdit* MeanText = nullptr;
    QLineEdit* CurrentText = nullptr;
    QRadioButton* MaxChoice = nullptr;
    QRadioButton* MinChoice = nullptr;
    QRadioButton* MeanChoice = nullptr;
    QRadioButton* CurrentChoice = nullptr;
    QComboBox* SubjectBox = nullptr;
    QComboBox* ChannelBox = nullptr;
    QSpinBox* SegmentLength = nullptr;
    QPushButton* Scan = nullptr;
    QPushButton* Capture = nullptr;
    QPushButton* Increase = nullptr;
    QPushButton* Decrease = nullptr;
    QPushButton* LowPair = nullptr;
    QPushButton* HighPair = nullptr;
    QWidget* Panel = nullptr;
    bool Filling = false;
};
