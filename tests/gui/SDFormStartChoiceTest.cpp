// The relay panel's Auto Run runs as its tab shows: the start choice the
// user sees at Run decides, not the one the schedule was applied with, and
// settings edited since "OK" are applied or shown again before the run.
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QtTest>

#include "../core/acquisition/PatternBoard.h"
#include "acquisition/RecordSetup.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "deprivation/RelayFrame.h"
#include "deprivation/SDForm.h"

using namespace korvalin;
using namespace korvalin::gui;

namespace {

class TQuietPrompt : public IPrompt {
public:
    TPromptAnswer Ask(const std::string&, const std::string& text, TPromptButtons) override {
        Texts << QString::fromStdString(text);
        return Answers.isEmpty() ? TPromptAnswer::Ok : Answers.takeFirst();
    }
    QStringList Texts;
    QList<TPromptAnswer> Answers;
};

// The protocol window of a two-subject set-up on a simulated board, its
// clock at 10:00 on 12 December 2026.
struct TRig {
    TRig() {
        Setup.SetSubjects(2);
        Form.AttachRecording(&Setup.Config(), &Setup.Subjects(), &Stimulation, &Board);
    }
    TManualClock Clock{EncodeDate(2026, 12, 12) + EncodeTime(10, 0, 0)};
    TQuietPrompt Prompt;
    test::TPatternBoard Board{Clock};
    TRecordSetup Setup{Prompt, Clock};
    std::vector<TStimulationData> Stimulation = std::vector<TStimulationData>(2);
    TSDContext Context = [this] {
        TSDContext c;
        c.Prompt = &Prompt;
        c.Clock = &Clock;
        return c;
    }();
    TSDForm Form{Context};
};

}  // namespace

class SDFormStartChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void AutoRunStartsAsTheTabShows_data() {
        QTest::addColumn<int>("applied");  // TStartMode the schedule was applied with
        QTest::addColumn<int>("shown");    // TStartMode checked at Run
        QTest::addColumn<bool>("started");
        QTest::newRow("applied Synchronized, Instant shown") << int(TStartMode::Synchronized) << int(TStartMode::Instant) << true;
        QTest::newRow("applied Cascade, Instant shown") << int(TStartMode::Cascade) << int(TStartMode::Instant) << true;
        QTest::newRow("applied Instant, Synchronized shown") << int(TStartMode::Instant) << int(TStartMode::Synchronized) << false;
        QTest::newRow("applied Instant, Cascade shown") << int(TStartMode::Instant) << int(TStartMode::Cascade) << false;
    }
    void AutoRunStartsAsTheTabShows() {
        QFETCH(int, applied);
        QFETCH(int, shown);
        QFETCH(bool, started);
        TRig rig;
        auto& form = rig.Form;
        TRelayFrame* f = form.RelayFrame();
        // Every motor: a start an hour ahead, applied with one choice.
        f->StartDatePicker()->setDate(QDate(2026, 12, 12));
        f->StartTimePicker()->setTime(QTime(11, 0, 0));
        f->StartButton(static_cast<TStartMode>(applied))->click();
        QVERIFY(f->ApplyClick());
        QCOMPARE(form.Relay().MotorSchedules[0].StartMode, static_cast<TStartMode>(applied));
        // Another choice checked afterwards, without "OK".
        f->StartButton(static_cast<TStartMode>(shown))->click();
        f->AutoModeButton()->click();
        f->RunClick();
        QVERIFY(f->AutoRunTimer()->isActive());
        QCOMPARE(form.Relay().MotorSchedules[0].Started != 0, started);
        if (!started) QVERIFY2(f->AutoRunTimeText()->text().contains("Waiting for the start"), qPrintable(f->AutoRunTimeText()->text()));
        f->StopClick();
    }

    // A total duration typed without "OK": Yes runs it (and the run ends
    // after it, shown ended), No runs the schedule in force and shows it
    // again, Cancel runs nothing.
    void AutoRunRunsTheDurationTheTabShows_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("runs");     // seconds every motor schedule then runs; -1: no run
        QTest::addColumn<int>("days");     // the tab's duration after Run
        QTest::addColumn<int>("seconds");
        QTest::newRow("Yes") << int(TPromptAnswer::Yes) << 20 << 0 << 20;
        QTest::newRow("No") << int(TPromptAnswer::No) << 86400 << 1 << 0;
        QTest::newRow("Cancel") << int(TPromptAnswer::Cancel) << -1 << 0 << 20;
    }
    void AutoRunRunsTheDurationTheTabShows() {
        QFETCH(int, answer);
        QFETCH(int, runs);
        QFETCH(int, days);
        QFETCH(int, seconds);
        TRig rig;
        auto& clock = rig.Clock;
        auto& prompt = rig.Prompt;
        auto& form = rig.Form;
        TRelayFrame* f = form.RelayFrame();
        f->AutoModeButton()->click();
        // The defaults run as shown: no question.
        f->RunClick();
        QCOMPARE(prompt.Texts.size(), 0);
        f->StopClick();
        f->DurationSpinner(0)->setValue(0);
        f->DurationSpinner(3)->setValue(20);
        prompt.Answers = {static_cast<TPromptAnswer>(answer)};
        f->RunClick();
        QCOMPARE(prompt.Texts.size(), 1);
        QVERIFY2(prompt.Texts[0].contains("not applied with \"OK\" (the total duration)") &&
                     prompt.Texts[0].contains("applies them to All Motors"),
                 qPrintable(prompt.Texts[0]));
        QCOMPARE(f->DurationSpinner(0)->value(), days);
        QCOMPARE(f->DurationSpinner(3)->value(), seconds);
        QCOMPARE(f->AutoRunTimer()->isActive(), runs > 0);
        for (const auto& s : form.Relay().MotorSchedules) QCOMPARE(s.TotalSeconds, runs > 0 ? runs : 86400);
        if (runs <= 0) return;
        // Run again: the tab now shows what runs, nothing is asked.
        f->StopClick();
        f->RunClick();
        QCOMPARE(prompt.Texts.size(), 1);
        for (int k = 0; k < 30 && f->AutoRunTimer()->isActive(); ++k) {
            clock.Advance(TRelayPanel::kStepMs);
            f->TimerStep();
        }
        QCOMPARE(f->AutoRunTimer()->isActive(), runs != 20);
        if (runs == 20) {
            QCOMPARE(f->StatusText()->text(), QString("Idle"));
            QCOMPARE(f->AutoRunTimeText()->text(), QString("Motor 1 -- Ended after 0 Day 0:0:20"));
            for (auto lit : form.Relay().MotorLit) QCOMPARE(int(lit), 0);
        }
        f->StopClick();
    }
};

QTEST_MAIN(SDFormStartChoiceTest)
#include "SDFormStartChoiceTest.moc"
