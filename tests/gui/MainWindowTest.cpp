// The main window opens and closes cleanly.
#include <QMdiArea>
#include <QtTest>

#include "app/MainUnit.h"

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void OpensAndCloses() {
        auto* form = new TMainForm;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QCOMPARE(form->windowTitle(), QString("Korvalin"));
        QVERIFY(form->MdiArea() != nullptr);
        QVERIFY(form->close());
        delete form;
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
