// Keys score the recording in front: in the main window, with two Score
// windows open, the window "Score Config" works on comes in front for its
// commands and stays there through every question it asks (real message
// boxes, answered as a user would), and after "Manual Score" the keys typed
// into the main window score that window's recording and no other (Score >
// a recording open already brings its window in front); an
// automatic run brings its window back in front when another was clicked
// meanwhile; and the review windows, opened from an older Score window,
// say that they work on the newest one and name the recording they show.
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
#include <functional>
#include <QtTest>

#include "../core/common/TempDir.h"
#include "ScoreWindowRig.h"
#include "analyses/ChannelOperationUnit.h"
#include "analyses/CorrelationUnit.h"
#include "analyses/EMGUnit.h"
#include "analyses/EventDataUnit.h"
#include "analyses/FocusUnit.h"
#include "analyses/HRVUnit.h"
#include "analyses/StagePlotUnit.h"
#include "app/MainUnit.h"
#include "scoring/ScoreFile.h"
#include "scoring/ScoreImage.h"
#include "scoring/ScoringConfigUnit.h"
#include "widgets/FileDialog.h"
#include "widgets/MessagePrompt.h"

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

// "&Score" on `path` through the scripted open dialog: the new Score
// window, scoring by hand when `manual` ("Manual Score").
TScoringForm* OpenScore(TMainForm& form, const std::string& path, bool manual) {
    form.OpenDialog().ScriptNextPath(QString::fromStdString(path));
    form.ScoreClick();
    TScoringForm* opened = form.NewestScoreWindow();
    if (manual) form.ScoringConfigForm()->ManualScoreButton->click();
    return opened;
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

    // Subject1 is scored to epoch 125, Subject2 opened after it (the newest).
    // From Subject1's window in front, every way into the review windows (a
    // double click on its traces, the tool buttons) says that they work on
    // the newest Score window, naming it, instead of showing Subject2's
    // epoch as if it were Subject1's; from Subject2's they open on it, and
    // each names the recording it shows in its caption, Subject1's once
    // Subject2's window closes.
    void ReviewWindowsFromAnOlderScoreWindowSayWhoseRecordingTheyShow() {
        TTempDir dir;
        const std::string one = dir.File("Subject1.ODF"), two = dir.File("Subject2.ODF");
        QVERIFY(WriteScoreRecording(one, 3600));
        QVERIFY(WriteScoreRecording(two, 3600));
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TMessagePrompt& prompt = form.MessagePrompt();
        prompt.Script();
        QPointer<TScoringForm> first = OpenScore(form, one, true);
        first->Session().GoToSegment(125);
        QPointer<TScoringForm> second = OpenScore(form, two, true);
        QVERIFY(first != second && second->Session().ScoringActive());
        const std::string newest = "works on the newest Score window (Score -- " + two + ").";

        // Subject1's window in front, the ways in started from it.
        TScoringForm* from = first.data();
        form.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
        QCOMPARE(Front(form), static_cast<QWidget*>(first.data()));
        const struct {
            const char* Name;
            std::function<void()> Do;
            QWidget* Window;
            std::string Says;
        } ways[] = {
            {"double click", [&] { QTest::mouseDClick(from->ExpandedImage(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20)); },
             form.FocusForm(), "The detail view " + newest},
            {"Correlation", [&] { form.Action("CorrelationAction")->trigger(); }, form.CorrelationForm(),
             "\"Correlation\" " + newest},
            {"Channel Operation", [&] { form.Action("ChannelOperationAction")->trigger(); }, form.ChannelOperationForm(),
             "\"Channel Operation\" " + newest},
        };
        for (const auto& way : ways) {
            prompt.Asked.clear();
            way.Do();
            QVERIFY2(!way.Window->isVisible(), way.Name);
            QVERIFY2(prompt.Asked.size() == 1, way.Name);
            QCOMPARE(prompt.Asked[0].Text, way.Says);
            QCOMPARE(prompt.Asked[0].Title, std::string("Message"));
        }
        QCOMPARE(form.FocusForm()->DrawnEpoch(), std::int64_t(-1));  // nothing of Subject2 drawn as Subject1's
        QVERIFY(!form.CorrelationForm()->HasResults());

        // Subject2's window in front: the same ways open on its recording.
        from = second.data();
        form.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
        second->Session().GoToSegment(7);
        prompt.Asked.clear();
        for (const auto& way : ways) way.Do();
        QVERIFY(prompt.Asked.empty());
        for (const auto& way : ways) QVERIFY2(way.Window->isVisible(), way.Name);
        QCOMPARE(form.FocusForm()->Followed(), &second->Session());
        QCOMPARE(form.FocusForm()->DrawnEpoch(), std::int64_t(7));
        QVERIFY(form.CorrelationForm()->HasResults());
        const QString named = QString::fromStdString(" -- " + two);
        QCOMPARE(form.FocusForm()->windowTitle(), "Sleep Segment" + named);
        QCOMPARE(form.CorrelationForm()->windowTitle(), "Cross Channel Correlation" + named);
        QCOMPARE(form.ChannelOperationForm()->windowTitle(), "Channel Operation" + named);
        QCOMPARE(form.StagePlotForm()->windowTitle(), "Trace / Sleep Stage Plot" + named);

        // Subject2's window closes: Subject1's is the newest, and the captions say so.
        second->parentWidget()->close();
        QTRY_VERIFY(second.isNull());
        const QString now = QString::fromStdString(" -- " + one);
        QCOMPARE(form.FocusForm()->windowTitle(), "Sleep Segment" + now);
        QCOMPARE(form.CorrelationForm()->windowTitle(), "Cross Channel Correlation" + now);
        QCOMPARE(form.EMGForm()->windowTitle(), "EMG MicroSegment (MS) Analysis" + now);
        QCOMPARE(form.EventDataForm()->windowTitle(), "Event Data" + now);
        prompt.Asked.clear();
        QTest::mouseDClick(first->ExpandedImage(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QVERIFY(prompt.Asked.empty());
        QCOMPARE(form.FocusForm()->DrawnEpoch(), std::int64_t(125));
        // No Score window: the designed captions.
        first->parentWidget()->close();
        QTRY_VERIFY(first.isNull());
        QCOMPARE(form.FocusForm()->windowTitle(), QString("Sleep Segment"));
        QCOMPARE(form.HRVForm()->windowTitle(), QString("ECG - HRV"));
    }

    // Auto EMG and Auto Act on B with A scored by hand: the user clicks A
    // while the run works. Every box the run shows comes with B in front
    // (B's float channel of the type scored is told as left out once the
    // run has gone through the recording), B is in front again when it
    // ends, and the keys score B's recording.
    void TheRunsWindowComesBackWhenAnotherIsClickedDuringTheRun_data() {
        QTest::addColumn<bool>("activity");
        QTest::newRow("Auto EMG") << false;
        QTest::newRow("Auto Act") << true;
    }
    void TheRunsWindowComesBackWhenAnotherIsClickedDuringTheRun() {
        QFETCH(bool, activity);
        TTempDir dir;
        const std::string a = dir.File("RatA.ODF"), b = dir.File("RatB.ODF");
        const std::int32_t type = activity ? ctPZA : ctEMG;
        QVERIFY(WriteScoreRecording(a, 3600));
        QVERIFY(WriteScoreRecording(b, 3600, 64, type, type));
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        TBoxAnswers boxes(*form.MdiArea());
        TScoringConfigForm* config = form.ScoringConfigForm();
        TScoringForm* formA = OpenScore(form, a, true);
        QPointer<TScoringForm> formB = OpenScore(form, b, false);
        QVERIFY(formB != formA);
        auto* subA = qobject_cast<QMdiSubWindow*>(formA->parentWidget());
        int clicks = 0;
        config->OnProgress = [&](double) {
            // The user brings A in front while B's run works.
            if (clicks++ == 0) form.MdiArea()->setActiveSubWindow(subA);
        };
        boxes.Seen.clear();
        QTest::mouseClick(activity ? config->AutoActButton : config->AutoEMGButton, Qt::LeftButton);
        config->OnProgress = nullptr;
        QVERIFY(clicks > 1);
        QVERIFY2(formB->Session().EpochScore(0).AutoState() != 0, "the run scored B");
        QCOMPARE(boxes.Seen.size(), std::size_t(1));
        QVERIFY2(boxes.Seen[0].Text.startsWith("Channel 3 (") && boxes.Seen[0].Text.endsWith("leaves it out."),
                 qPrintable(boxes.Seen[0].Text));
        for (const auto& seen : boxes.Seen)
            QVERIFY2(seen.Front == formB.data(), qPrintable(seen.Text));
        QCOMPARE(Front(form), static_cast<QWidget*>(formB));
        QCOMPARE(form.focusWidget(), static_cast<QWidget*>(formB));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const std::int64_t at = formB->Session().CurrentSegment();
        QTest::keyClick(form.windowHandle(), Qt::Key_4);
        QCOMPARE(int(formB->Session().EpochScore(at).State()), 4);
        QCOMPARE(formB->Session().CurrentSegment(), at + 1);
        // A is as the user left it.
        QCOMPARE(formA->Session().CurrentSegment(), std::int64_t(0));
        QCOMPARE(int(formA->Session().EpochScore(0).State()), 0);
    }
};

QTEST_MAIN(ScoreWindowInFrontTest)
#include "ScoreWindowInFrontTest.moc"
