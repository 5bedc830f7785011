#include <QApplication>

#include "app/MainUnit.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TMainForm mainForm;
    mainForm.showMaximized();
    return app.exec();
}
