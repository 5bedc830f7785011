// The protocol window in the shell: created hidden with the main window; it
// edits the open Record window's subjects and lets go of them when that
// window closes.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QtTest>

#include "app/MainUnit.h"
#include "acquisition/RecordSetup.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"

class SDFormShellTest : public QObject {
    Q_OBJECT
private slots:
    void FollowsTheRecordWindow() {
        TMainForm main;
        korvalin::gui::TSDForm* sd = main.SDForm();
        QVERIFY(sd != nullptr);
        QVERIFY(!sd->isVisible());
        QCOMPARE(sd->Subjects().size(), size_t(0));
        main.RecordClick();
        TDaqForm* record = main.RecordWindow();
        QVERIFY(record != nullptr);
        QCOMPARE(&sd->Subjects(), &record->Setup().Subjects());
        QCOMPARE(sd->ProtocolPage()->SubjectGrid()->rowCount(), static_cast<int>(record->Setup().Subjects().size()));
        sd->show();
        QVERIFY(sd->ProtocolPage()->OKButton() != nullptr);
        QVERIFY(sd->Update());
        QCOMPARE(record->Setup().Subjects()[0].Info.SDBlockSeconds, 7200);
        sd->close();
        main.MdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(main.RecordWindow() == nullptr);
        QCOMPARE(sd->Subjects().size(), size_t(0));
    }
};

QTEST_MAIN(SDFormShellTest)
#include "SDFormShellTest.moc"
