// The respiration window's own "Run" reads the score configuration's range
// as the dialog validates it: a field that shows no number of its range is
// refused by name and nothing runs, rather than the field's last valid
// number taken.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "../core/common/ScriptedPrompt.h"
#include "../core/common/TempDir.h"
#include "analyses/RSPUnit.h"
#include "app/MainUnit.h"
#include "scoring/ScoreTimeEdit.h"
#include "scoring/ScoringConfigUnit.h"
#include "scoring/ScoringUnit.h"
#include "widgets/FileDialog.h"
#include "RespirationRecording.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

// Answers every message box the program raises with OK, keeping its text.
class TBoxWatch : public QObject {
public:
    TBoxWatch() {
        connect(&Timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            Texts << box->text();
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            (ok ? ok : box->buttons().value(0))->click();
        });
        Timer.start(5);
    }
    QStringList Texts;

private:
    QTimer Timer;
};

}  // namespace

class RespirationRangeTest : public QObject {
    Q_OBJECT
private slots:
    void JunkInAScoreTimeFieldIsRefusedByName() {
        TTempDir dir;
        const std::string path = dir.File("Rat3.ODF");
        QVERIFY(WriteRespirationRecording(path));
        TScriptedPrompt prompt;
        TMainForm form;
        form.RecordContext().Prompt = &prompt;
        form.OpenDialog().ScriptNextPath(QString::fromStdString(path));
        form.ScoreClick();
        TScoringConfigForm* dialog = form.ScoringConfigForm();
        TRSPForm* rsp = form.RSPForm();
        // The first 20 minutes: one apnea (epoch 40).
        dialog->SetRange(0, 1200);
        TBoxWatch watch;
        QVERIFY(rsp->Run());
        QCOMPARE(form.NewestScoreWindow()->Session().EndSegment(), 120);
        QCOMPARE(rsp->Results().Count(TRespirationKind::Apnea), 1);
        // The end minute now shows junk; its spin box holds the last number
        // typed, 3.
        dialog->hide();
        TScoreTimeEdit* field = dialog->EndMinEdit;
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, "3x");
        QCOMPARE(field->value(), 3);
        QVERIFY(watch.Texts.isEmpty());
        QVERIFY(!rsp->Run());
        QCOMPARE(watch.Texts, QStringList{"End Min \"3x\" is not a whole number from 0 to 59."});
        // Nothing ran: the range and the results stay; the dialog comes
        // forward with the field to mend.
        QCOMPARE(form.NewestScoreWindow()->Session().EndSegment(), 120);
        QCOMPARE(rsp->Results().Count(TRespirationKind::Apnea), 1);
        QVERIFY(dialog->isVisible());
        // Mended, the range the field shows is the one run.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, "30");
        QVERIFY(rsp->Run());
        QCOMPARE(form.NewestScoreWindow()->Session().EndSegment(), 180);
        QCOMPARE(rsp->Results().Count(TRespirationKind::Apnea), 2);
        QCOMPARE(watch.Texts.size(), 1);
    }
};

QTEST_MAIN(RespirationRangeTest)
#include "RespirationRangeTest.moc"
