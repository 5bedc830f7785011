// The hidden timer window: the acquisition and calibration timers, 100 ms
// each, stopped at start. The Record window starts and stops them; other
// windows read DaqTimer's interval as the tick length.
#pragma once

#include <QWidget>

class QTimer;

class TTimerForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;

    explicit TTimerForm(QWidget* parent = nullptr);
    QTimer* DaqTimer() const { return Daq; }
    QTimer* CalibrationTimer() const { return Calibration; }

private:
    QTimer* Daq = nullptr;
    QTimer* Calibration = nullptr;
};
