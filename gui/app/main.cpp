#include <QApplication>

#include "app/MainUnit.h"
#include "app/NumberFormat.h"
#include "common/Version.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application object has set the user's locale: numbers stay in the C form.
    UseCNumberFormat();
    QApplication::setApplicationName("Korvalin");
    QApplication::setApplicationVersion(korvalin::ProgramVersion());
    // The desktop entry (korvalin.desktop) that started the program, for the window manager.
    QGuiApplication::setDesktopFileName("korvalin");
    TMainForm mainForm;
    mainForm.showMaximized();
    return app.exec();
}
