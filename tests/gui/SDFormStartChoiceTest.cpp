// The relay panel's Auto Run starts as its tab shows: the start choice the
// user sees at Run decides, not the one the schedule was applied with.
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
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
        return TPromptAnswer::Ok;
    }
    QStringList Texts;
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
        TManualClock clock{EncodeDate(2026, 12, 12) + EncodeTime(10, 0, 0)};
        TQuietPrompt prompt;
        test::TPatternBoard board{clock};
        TRecordSetup setup{prompt, clock};
        setup.SetSubjects(2);
        std::vector<TStimulationData> stimulation(2);
        TSDContext context;
        context.Prompt = &prompt;
        context.Clock = &clock;
        TSDForm form(context);
        form.AttachRecording(&setup.Config(), &setup.Subjects(), &stimulation, &board);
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
};

QTEST_MAIN(SDFormStartChoiceTest)
#include "SDFormStartChoiceTest.moc"
