#include <QApplication>

#include "app/MainUnit.h"
#include "app/NumberFormat.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application object has set the user's locale: numbers stay in the C form.
    UseCNumberFormat();
    TMainForm mainForm;
    mainForm.showMaximized();
    return app.exec();
}
