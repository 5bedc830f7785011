#include "app/MainUnit.h"

#include <QMdiArea>

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Korvalin");
    Mdi = new QMdiArea(this);
    setCentralWidget(Mdi);
    resize(1280, 800);
}
