// The main window: a multi-document frame that holds the task windows.
#pragma once

#include <QMainWindow>

class QMdiArea;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    QMdiArea* MdiArea() const { return Mdi; }

private:
    QMdiArea* Mdi = nullptr;
};
