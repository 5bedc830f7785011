// Keys score the recording in front: in the main window, with two Score
// windows open, the window "Score Config" works on comes in front for its
// commands and stays there through every question it asks (real message
// boxes, answered as a user would), and after "Manual Score" the keys typed
// into the main window score that window's recording and no other. Score >
// a recording open already brings its window in front.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "../core/common/TempDir.h"
#include "ScoreWindowRig.h"
#include "app/MainUnit.h"
#include "scoring/ScoreFile.h"
#include "scoring/ScoringConfigUnit.h"
#include "widgets/FileDialog.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// Answers every message box shown: OK, or the next answer queued; remembers
// its text and the Score window that was in front while it was up.
class TBoxAnswers : public QObject {
public:
    explicit TBoxAnswers(QMdiArea& area) : Area(area) {
        Timer.setInterval(5);
        connect(&Timer, &QTimer::timeout, this, [this] { Poll(); });
        Timer.start();
    }
    struct TSeen {
        QString Text;
        QWidget* Front = nullptr;  // the MDI area's current window meanwhile
    };
    std::vector<TSeen> Seen;
    std::deque<QMessageBox::StandardButton> Answers;

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || Answering == box) return;
        Answering = box;
        QMdiSubWindow* sub = Area.currentSubWindow();
        Seen.push_back({box->text(), sub ? sub->widget() : nullptr});
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        if (!Answers.empty()) {
            answer = Answers.front();
            Answers.pop_front();
        }
        QAbstractButton* button = box->button(answer);
        if (button == nullptr) button = box->buttons().value(0);
        // Pressed once the box runs its own loop.
        QTimer::singleShot(20, button, [button] { button->click(); });
    }
    QMdiArea& Area;
    QTimer Timer;
    QPointer<QMessageBox> Answering;
};

// A score file of `epochs` epochs of `seconds` seconds, each in `state`.
bool WriteScoreFile(const std::string& path, int seconds, int epochs, std::uint8_t state) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray bytes(520, '\0');
    bytes[472] = static_cast<char>(seconds);  // RecordSeconds
    bytes.append(QByteArray(epochs, static_cast<char>(state)));
    return f.write(bytes) == bytes.size();
}

QWidget* Front(TMainForm& form) {
    QMdiSubWindow* sub = form.MdiArea()->currentSubWindow();
    return sub ? sub->widget() : nullptr;
}

}  // namespace

class ScoreWindowInFrontTest : public QObject {
    Q_OBJECT
private slots:
    // Recording A is scored by hand; B is opened (the newest), its score
    // holds states of 30-s epochs, and "Auto FFT" at 12 s asks whether to
    // change it. Whatever the answer, B stays in front, and after "Manual
    // Score" key 3 scores B's first epoch, never A's.
    void KeysScoreTheWindowInFrontAfterTheEpochLengthQuestion_data() {
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("clickedA");  // A brought in front before "Auto FFT"
        QTest::newRow("OK") << true << false;
        QTest::newRow("Cancel") << false << false;
        QTest::newRow("OK, A clicked before") << true << true;
    }
    void KeysScoreTheWindowInFrontAfterTheEpochLengthQuestion() {
        QFETCH(bool, change);
        QFETCH(bool, clickedA);
        TTempDir dir;
        const std::string a = dir.File("RatA.ODF"), b = dir.File("RatB.ODF");
        QVERIFY(WriteScoreRecording(a, 3600));
        QVERIFY(WriteScoreRecording(b, 3600));
        QVERIFY(WriteScoreFile(dir.File("RatB.slp"), 30, 120, 2));

        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        TBoxAnswers boxes(*form.MdiArea());
        TScoringConfigForm* config = form.ScoringConfigForm();

        form.OpenDialog().ScriptNextPath(QString::fromStdString(a));
        form.ScoreClick();
        TScoringForm* formA = form.NewestScoreWindow();
        QVERIFY(formA != nullptr && config->isVisible());
        config->ManualScoreButton->click();
        QVERIFY(formA->Session().ScoringActive());
        // The user works in A a little: its epoch 0 is Wake.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(Front(form), static_cast<QWidget*>(formA));
        QTest::keyClick(form.windowHandle(), Qt::Key_1);
        QCOMPARE(int(formA->Session().EpochScore(0).State()), 1);
        QCOMPARE(formA->Session().CurrentSegment(), std::int64_t(1));

        form.OpenDialog().ScriptNextPath(QString::fromStdString(b));
        form.ScoreClick();
        QPointer<TScoringForm> formB = form.NewestScoreWindow();
        QVERIFY(formB != formA);
        QCOMPARE(config->Described(), formB.data());
        QCOMPARE(config->ScoreSegmentLengthComboBox->currentText(), QString("30"));
        QCOMPARE(Front(form), static_cast<QWidget*>(formB));

        if (clickedA) {
            form.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(formA->parentWidget()));
            QCOMPARE(Front(form), static_cast<QWidget*>(formA));
        }
        config->ScoreSegmentLengthComboBox->setCurrentText("12");
        boxes.Seen.clear();
        boxes.Answers = {change ? QMessageBox::Ok : QMessageBox::Cancel};
        QTest::mouseClick(config->FFTButton, Qt::LeftButton);
        QVERIFY(!boxes.Seen.empty());
        QVERIFY2(boxes.Seen[0].Text.startsWith("The Score file holds states of 30-second epochs."),
                 qPrintable(boxes.Seen[0].Text));
        for (const auto& seen : boxes.Seen) QCOMPARE(seen.Front, static_cast<QWidget*>(formB));
        QCOMPARE(Front(form), static_cast<QWidget*>(formB));
        QCOMPARE(form.focusWidget(), static_cast<QWidget*>(formB));
        QCOMPARE(formB->Session().RecordSeconds(), change ? 12u : 30u);
        // Score Config shows the epoch length B is scored at: Cancel leaves both at 30.
        QCOMPARE(config->ScoreSegmentLengthComboBox->currentText(), QString(change ? "12" : "30"));

        QTest::mouseClick(config->ManualScoreButton, Qt::LeftButton);
        QVERIFY(formB->Session().ScoringActive());
        QVERIFY(!config->isVisible());
        // The keys' target in the main window is B, before it is even active.
        QCOMPARE(form.focusWidget(), static_cast<QWidget*>(formB));
        // The user types into the program: the main window takes the keys.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(Front(form), static_cast<QWidget*>(formB));
        QTest::keyClick(form.windowHandle(), Qt::Key_3);
        QCOMPARE(int(formB->Session().EpochScore(0).State()), 3);
        QCOMPARE(formB->Session().CurrentSegment(), std::int64_t(1));
        // A is as the user left it.
        QCOMPARE(formA->Session().CurrentSegment(), std::int64_t(1));
        QCOMPARE(int(formA->Session().EpochScore(1).State()), 0);
        QCOMPARE(int(formA->Session().EpochScore(0).State()), 1);
    }

    // Score > a recording that a Score window has open brings that window in
    // front, with no second window and no question: the keys then score it,
    // and the file holds what that one window scored.
    void ScoreOfAnOpenRecordingBringsItsWindowInFront() {
        TTempDir dir;
        const std::string a = dir.File("Subject1.ODF"), b = dir.File("Subject2.ODF");
        QVERIFY(WriteScoreRecording(a, 3600));
        QVERIFY(WriteScoreRecording(b, 3600));
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        TBoxAnswers boxes(*form.MdiArea());
        TScoringConfigForm* config = form.ScoringConfigForm();
        auto scoreWindows = [&] {
            int n = 0;
            for (QMdiSubWindow* sub : form.MdiArea()->subWindowList()) n += qobject_cast<TScoringForm*>(sub->widget()) != nullptr;
            return n;
        };
        auto type = [&](Qt::Key key, int times = 1) {
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            for (int i = 0; i < times; ++i) QTest::keyClick(form.windowHandle(), key);
        };

        form.OpenDialog().ScriptNextPath(QString::fromStdString(a));
        form.ScoreClick();
        QPointer<TScoringForm> formA = form.NewestScoreWindow();
        QVERIFY(formA != nullptr);
        config->ManualScoreButton->click();
        type(Qt::Key_3, 3);
        type(Qt::Key_PageDown);
        const std::int64_t at = formA->Session().CurrentSegment();  // the next page's first epoch
        QCOMPARE(at, std::int64_t(formA->Session().PageSegments()));
        TScoreFile file;
        QVERIFY(file.Read(dir.File("Subject1.slp")).Ok);
        QCOMPARE(file.EpochsInFile(), 3);

        form.OpenDialog().ScriptNextPath(QString::fromStdString(b));
        form.ScoreClick();
        QPointer<TScoringForm> formB = form.NewestScoreWindow();
        QVERIFY(formB != formA);
        config->ManualScoreButton->click();
        QCOMPARE(Front(form), static_cast<QWidget*>(formB));

        boxes.Seen.clear();
        form.OpenDialog().ScriptNextPath(QString::fromStdString(a));
        form.ScoreClick();
        QTRY_COMPARE(scoreWindows(), 2);
        QCOMPARE(Front(form), static_cast<QWidget*>(formA));
        QVERIFY(boxes.Seen.empty());
        QVERIFY(!formB.isNull() && formB->Session().ScoringActive());
        // The keys score A where it was left.
        type(Qt::Key_4, 3);
        type(Qt::Key_PageUp);
        QCOMPARE(formA->Session().CurrentSegment(), at - 1);
        QVERIFY(file.Read(dir.File("Subject1.slp")).Ok);
        for (int e = 0; e < 3; ++e) QCOMPARE(int(file.Score[e].State()), 3);
        for (std::int64_t e = at; e < at + 3; ++e) QCOMPARE(int(file.Score[e].State()), 4);
        QCOMPARE(int(formB->Session().EpochScore(at).State()), 0);
    }
};

QTEST_MAIN(ScoreWindowInFrontTest)
#include "ScoreWindowInFrontTest.moc"
