// The protocol window driving a short total-deprivation recording on the
// simulated board: the protocol set up through the window's controls, the
// per-second control reading the window's model, the block spinner locked
// while recording, and the State History tab showing each subject's rows.
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "acquisition/AcquisitionEngine.h"
#include "acquisition/SubjectSetup.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "deprivation/BlockSpinBox.h"
#include "deprivation/OnlineScorePage.h"
#include "deprivation/ParameterMonitor.h"
#include <qcustomplot.h>
#include "deprivation/OnlineControl.h"
#include "deprivation/RelayFrame.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"
#include "simulation/SimulatedBoard.h"

using namespace korvalin;
using namespace korvalin::gui;

namespace {

class TScriptedPrompt : public IPrompt {
public:
    TPromptAnswer Ask(const std::string& title, const std::string& text, TPromptButtons) override {
        Texts << QString::fromStdString(title + ": " + text);
        return TPromptAnswer::Ok;
    }
    QStringList Texts;
};

QString Cell(QTableWidget* g, int row, int column) {
    return g->item(row, column) ? g->item(row, column)->text() : QString();
}

}  // namespace

class SDFormRunTest : public QObject {
    Q_OBJECT
private slots:
    void TotalDeprivationThroughTheWindow();
};

void SDFormRunTest::TotalDeprivationThroughTheWindow() {
    QTemporaryDir dir;
    TManualClock clock{EncodeDate(2026, 12, 12) + EncodeTime(9, 0, 0)};
    TSimulatedBoard board{clock, 21};
    TScriptedPrompt prompt;
    TRecordingConfig config;
    config.SetSubjectNumber(4);
    config.SaveSegSeconds = 10;
    config.LengthHours = 1;
    config.LengthMinutes = 2;
    std::vector<TFileConfig> subjects = BuildSubjects(config);
    for (int s = 0; s < 4; ++s)
        for (const auto& ch : subjects[static_cast<std::size_t>(s)].ADChannels) board.ConnectChannel(s, ch);
    TAcquisitionEngine engine(config, subjects, board, clock, prompt);

    TSDContext context;
    context.Prompt = &prompt;
    context.Clock = &clock;
    TSDForm form(context);
    form.AttachRecording(&config, &subjects, &engine.Stimulation(), &board);
    // Total deprivation for 4 paired subjects: one-hour blocks, half of each
    // block free, a 10-minute control window, from the first day.
    TSDProtocolPage* p = form.ProtocolPage();
    p->LatencySpinner(0)->setValue(0);
    p->BlockSpinner()->setValue(60);
    p->ControlWindowSpinner()->setValue(10);
    for (int b = 0; b < p->AllowanceGrid()->rowCount(); ++b) p->AllowanceGrid()->item(b, 2)->setText("50");
    QVERIFY(form.ChooseProtocol(TProtocolType::TSD));
    QVERIFY2(prompt.Texts.isEmpty(), qPrintable(prompt.Texts.join("; ")));
    QCOMPARE(config.SDMode, 1);
    QCOMPARE(subjects[0].Info.SDBlockSeconds, 3600);
    QCOMPARE(subjects[2].Info.PairedSubject, 3);

    TSeededRandom random(3);
    TOnlineControl control(form.Protocol(), config, subjects, engine, board, form.Relay(), random, clock);
    engine.SetOnlineControl(&control);
    form.SetOnlineControl(&control);
    TOnlineControl::ApplyStimulationHeaders(form.Protocol(), engine.Stimulation(), subjects.size());
    TAcquisitionSettings settings;
    settings.Folder = dir.path().toStdString();
    settings.Timing = TTimingMode::Instant;
    QVERIFY(engine.StartRecording(settings));
    form.SetRecording(true);
    QVERIFY(!p->BlockSpinner()->isEnabled());
    int motorOnSeen = 0;
    while (subjects[0].SecondsRecorded < 3600) {
        clock.Advance(100);
        engine.Tick();
        motorOnSeen += form.Relay().MotorLit[0];
    }
    engine.Stop();
    form.SetRecording(false);
    QVERIFY(motorOnSeen > 0);  // the deprived subject's motor was turned

    // History rows: subject 1 (deprived) and subject 2 (its control).
    form.RefreshLive();
    // The Score Process grid of the scored subject.
    QTableWidget* sg = form.OnlineScorePage()->ScoreProcessGrid();
    QCOMPARE(sg->horizontalHeaderItem(0)->text(), QString("State ID"));
    QCOMPARE(Cell(sg, 0, 1), QString("No Signal"));
    QVERIFY(!Cell(sg, 0, 6).isEmpty());
    QTableWidget* g = form.StateGrid();
    QVERIFY(g->rowCount() >= 24);
    QCOMPARE(Cell(g, 0, 0), QString("1"));
    QCOMPARE(Cell(g, 0, 1), QString("SD"));
    QCOMPARE(Cell(g, 0, 4), QString("50"));
    QCOMPARE(Cell(g, 0, 5), QString("10 min"));
    const int seconds = Cell(g, 0, 6).toInt() + Cell(g, 0, 7).toInt() + Cell(g, 0, 8).toInt();
    QVERIFY2(seconds > 3500 && seconds <= 3600, qPrintable(QString::number(seconds)));
    const int rotations = Cell(g, 0, 9).toInt();
    QVERIFY(rotations > 5);
    QCOMPARE(rotations, subjects[0].RotationCount);
    QVERIFY(!form.SDDayTimeLabel()->text().isEmpty());
    form.HistorySubjectSpinner()->setValue(2);
    QCOMPARE(form.SubjectText()->text(), QString("Subject 2"));
    QCOMPARE(Cell(g, 0, 9).toInt(), subjects[1].RotationCount);
    QCOMPARE(subjects[1].RotationCount, subjects[0].RotationCount);  // the control caught up
    form.show();
    form.PageControl()->setCurrentIndex(2);
    QVERIFY(form.grab().save("/tmp/win12_shots/sd_history_run.png"));
    // The monitor: subject 1's EEG amplitude over the hour, points by state.
    form.PageControl()->setCurrentIndex(1);
    form.OnlineScorePage()->SubPages()->setCurrentIndex(2);
    TParameterMonitor* m = form.OnlineScorePage()->Monitor();
    m->ParameterBox()->setCurrentIndex(0);
    m->DrawHistory();
    int points = 0;
    for (int state = 0; state < 5; ++state) points += m->StateGraph(state)->data()->size();
    QCOMPARE(points, 3600);
    QVERIFY(m->StateGraph(1)->data()->size() > 0);
    QVERIFY(m->StateGraph(2)->data()->size() > 0);
    QVERIFY(form.grab().save("/tmp/win12_shots/sd_monitor_run.png"));
    form.OnlineScorePage()->SubPages()->setCurrentIndex(1);
    QVERIFY(form.grab().save("/tmp/win12_shots/sd_scoreprocess_run.png"));
    // After the stop every motor line is off and nothing in the window runs.
    for (auto lit : form.Relay().MotorLit) QCOMPARE(int(lit), 0);
    form.close();
    QVERIFY(!form.RelayFrame()->AutoRunTimer()->isActive());
}

QTEST_MAIN(SDFormRunTest)
#include "SDFormRunTest.moc"
