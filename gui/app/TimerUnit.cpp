/*
 * Builds the hidden timer window with two precise 100 ms timers owned by it, so they are deleted
 * with it; neither is started here.
 */
#include "app/TimerUnit.h"

#include <QTimer>

TTimerForm::TTimerForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("TimerForm");
    setWindowTitle("Timer");
    Daq = new QTimer(this);
    Daq->setObjectName("DaqTimer");
    Daq->setInterval(kTickMs);
    Daq->setTimerType(Qt::PreciseTimer);
    Calibration = new QTimer(this);
    Calibration->setObjectName("CalibrationTimer");
    Calibration->setInterval(kTickMs);
    Calibration->setTimerType(Qt::PreciseTimer);
    hide();
}
