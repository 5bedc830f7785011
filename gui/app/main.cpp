#include <QApplication>

#include "app/MainUnit.h"
#include "common/Version.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Korvalin");
    QApplication::setApplicationVersion(korvalin::ProgramVersion());
    // The desktop entry (korvalin.desktop) that started the program, for the window manager.
    QGuiApplication::setDesktopFileName("korvalin");
    TMainForm mainForm;
    mainForm.showMaximized();
    return app.exec();
}
