// The outputs of a run as the Record window and the protocol window show
// them, and as the event files keep them: a "Stim" box that could switch
// nothing its event file would hold is disabled with the reason; the relay
// panel's motors belong to a running deprivation; a board write that fails
// is told, not counted and not logged.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <functional>

#include "RecordWindowRig.h"
#include "deprivation/OnlineStates.h"
#include "deprivation/RelayFrame.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"
#include "recording/StimulationData.h"
#include "recording/SubjectPanel.h"
#include "simulation/SimulatedBoard.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

// A protocol chosen in the protocol window, from the subjects' start;
// deprivation with no sleep allowed.
void Choose(TRecordRig& rig, TProtocolType type) {
    TSDForm* sd = rig.Main->SDForm();
    TSDProtocolPage* p = sd->ProtocolPage();
    for (int b = 0; b < p->AllowanceGrid()->rowCount(); ++b) p->AllowanceGrid()->item(b, 2)->setText("0");
    p->LatencySpinner(0)->setValue(0);
    QVERIFY(sd->ChooseProtocol(type));
}

std::vector<TStimulationEvent> EventsOf(TRecordRig& rig, int subject) {
    TStimulationData log;
    const std::string data = rig.DataFile(subject);
    if (!log.LoadEventFile(data.substr(0, data.size() - 4) + ".EVE")) return {};
    return log.Events;
}

// A picture of the window at 1024 x 700, saved only when KORVALIN_SHOTS_DIR names a folder.
void Shot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR");
    if (dir.isEmpty()) return;
    if (w->isWindow() && w->width() > 1024) w->resize(1024, 700);
    QTest::qWait(50);
    w->grab().save(dir + "/" + name + ".png");
}

QString StatusOf(TRecordRig& rig, int subject) {
    return rig.Daq->LiveDisplay()->Panel(subject)->StatusLabel()->toolTip();
}

// The text of the message box `act` opens (answered OK), and its owner.
QString BoxOf(const std::function<void()>& act, QWidget** owner) {
    QString text;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            *owner = box->parentWidget();
            box->accept();
        }
    });
    act();
    return text;
}

}  // namespace

class RecordWindowOutputsTest : public QObject {
    Q_OBJECT
private slots:
    // Wake stimulation of 32 subjects: outputs exist for the first 16. The
    // boxes of the others cannot be clicked, say why, and their event files
    // stay empty.
    void StimBoxOfASubjectWithoutAnOutputIsDisabled() {
        TRecordRig rig(32);
        rig.Prepare(30, TRecordRig::kInstant);
        Choose(rig, TProtocolType::WakeStim);
        rig.Daq->ConfigurationPage()->TestStateButton(1)->click();  // "W"
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        rig.Advance(4000);
        TLiveDisplay* live = rig.Daq->LiveDisplay();
        QCheckBox* box17 = live->Panel(16)->StimBox();
        QVERIFY(!box17->isEnabled());
        QVERIFY2(box17->toolTip().contains("Subject17 has no stimulation output: outputs exist for subjects 1 to 16 only."),
                 qPrintable(box17->toolTip()));
        QVERIFY(live->Panel(15)->StimBox()->isEnabled());
        QVERIFY(live->Panel(15)->StimBox()->isChecked());  // switched on by the control
        Shot(rig.Main.get(), "outputs_stim_boxes_32");
        Shot(live->Panel(16), "outputs_stim_box_17");
        box17->click();
        rig.Daq->StimBoxClick(16, true);  // as a click that got through would
        QVERIFY(!box17->isChecked());
        QVERIFY(rig.Prompt.WasAsked(box17->toolTip().toStdString()));
        rig.Advance(33000);
        QVERIFY(!rig.Daq->Recording());
        QVERIFY(EventsOf(rig, 16).empty());
        QVERIFY(EventsOf(rig, 31).empty());
        QCOMPARE(EventsOf(rig, 15).size(), std::size_t(2));  // on at the start, off at the end
        QVERIFY(!box17->isEnabled());
    }

    // "1 Off" stops Subject1 and logs its output off; its box then switches
    // nothing, so neither an on nor a silent off at the end can happen.
    void StimBoxOfAStoppedSubjectIsDisabled() {
        TRecordRig rig(2);
        rig.Prepare(60, TRecordRig::kInstant);
        Choose(rig, TProtocolType::WakeStim);
        rig.Daq->ConfigurationPage()->TestStateButton(1)->click();  // "W"
        rig.Daq->RunButtonClick();
        rig.Advance(15000);
        TSimulatedBoard* board = rig.Daq->SimulatedBoard();
        QCOMPARE(board->PortBits(0, 10) & 1u, 1u);
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->OffButtonClick(0);
        QCOMPARE(rig.Engine().Phase(0), TSubjectPhase::Finished);
        QCOMPARE(board->PortBits(0, 10) & 1u, 0u);
        QCheckBox* box = rig.Daq->LiveDisplay()->Panel(0)->StimBox();
        QVERIFY(!box->isChecked());
        QVERIFY(!box->isEnabled());
        QVERIFY2(box->toolTip().startsWith("Subject1 is not recording"), qPrintable(box->toolTip()));
        box->click();
        rig.Daq->StimBoxClick(0, true);
        QCOMPARE(board->PortBits(0, 10) & 1u, 0u);
        QVERIFY(!box->isChecked());
        rig.Advance(50000);
        QVERIFY(!rig.Daq->Recording());
        const auto events = EventsOf(rig, 0);
        QCOMPARE(events.size(), std::size_t(2));
        QCOMPARE(int(events[0].State), 1);
        QCOMPARE(int(events[1].State), 0);
        // Stopped at 15 s, the recording keeps its one whole block: the
        // off is logged where its data end.
        QCOMPARE(events[1].Second, 10);
        // Subject2 ran to its end: on, then off when its recording ended.
        QCOMPARE(EventsOf(rig, 1).size(), std::size_t(2));
    }

    // A running total deprivation holds its subjects' motors: the mode
    // cannot be switched to the manual controls, and the Auto Run schedule
    // cannot be run (it would light motors nothing switches off); both say
    // why. After the run, the panel is the user's again and every line is off.
    void RelayPanelIsHeldByARunningDeprivation() {
        TRecordRig rig(2);
        rig.Prepare(60, TRecordRig::kInstant);
        Choose(rig, TProtocolType::TSD);
        TSDForm* sd = rig.Main->SDForm();
        TRelayFrame* relay = sd->RelayFrame();
        // An Auto Run schedule turning every motor when the recording starts:
        // it is stopped, its lines off, and the deprivation has the motors.
        relay->AutoModeButton()->click();
        relay->RunClick();
        QVERIFY(relay->AutoRunTimer()->isActive());
        QCOMPARE(int(sd->Relay().MotorLit[7]), 1);
        rig.Daq->ConfigurationPage()->TestStateButton(2)->click();  // "N"
        rig.Daq->RunButtonClick();
        QVERIFY(!relay->AutoRunTimer()->isActive());
        QCOMPARE(int(sd->Relay().MotorLit[7]), 0);
        rig.Advance(3000);
        sd->show();
        QVERIFY(relay->SDModeButton()->isChecked());
        for (QWidget* w : std::initializer_list<QWidget*>{relay->ManualModeButton(), relay->AutoModeButton(),
                                                          relay->RunButton(), relay->MotorButton(0, 0),
                                                          relay->RelayButton(3, true)}) {
            QVERIFY(!w->isEnabled());
            QVERIFY2(w->toolTip().contains("Motors 1 to 2 are driven by the deprivation protocol of the running recording"),
                     qPrintable(w->toolTip()));
        }
        QVERIFY(relay->MotorButton(2, 0)->isEnabled());  // motor 3 is no subject's
        sd->PageControl()->setCurrentWidget(relay);
        Shot(sd, "outputs_relay_held");
        relay->ManualModeButton()->click();
        QCOMPARE(relay->StatusText()->text(), QString("SD Trigger"));
        QWidget* owner = nullptr;
        const QString box = BoxOf([relay] { relay->RunClick(); }, &owner);
        QVERIFY2(box.contains("Motors 1 to 2 are driven"), qPrintable(box));
        QCOMPARE(owner, static_cast<QWidget*>(sd));
        QVERIFY(!relay->AutoRunTimer()->isActive());
        rig.Advance(10000);
        for (int m = 2; m < 8; ++m) QCOMPARE(int(sd->Relay().MotorLit[static_cast<std::size_t>(m)]), 0);
        QCOMPARE(rig.Daq->SimulatedBoard()->PortBits(TSimulatedBoard::kRelayBoard, 10) & 0xFFF0u, 0u);
        QVERIFY(rig.Setup().Subjects()[0].RotationCount > 0);
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
        QVERIFY(relay->ManualModeButton()->isEnabled());
        QVERIFY(relay->RunButton()->isEnabled());
        QVERIFY(relay->RelayButton(3, true)->isEnabled());
        for (int port : {10, 11}) QCOMPARE(rig.Daq->SimulatedBoard()->PortBits(TSimulatedBoard::kRelayBoard, port), 0u);
        sd->hide();
    }

    // Motor 1's lines take no writes: Subject1's rotations did not happen,
    // so none is counted or shown; one notice names the line and the
    // reason, the status line says the motor failed, the recording goes on.
    void ARelayWriteThatFailsIsShownAndNotCounted() {
        TRecordRig rig(4);
        rig.Prepare(60, TRecordRig::kInstant);
        Choose(rig, TProtocolType::TSD);
        rig.Daq->SimulatedBoard()->FailLine(TSimulatedBoard::kRelayBoard, 0);
        rig.Daq->SimulatedBoard()->FailLine(TSimulatedBoard::kRelayBoard, 1);
        rig.Daq->ConfigurationPage()->TestStateButton(2)->click();  // "N"
        rig.Daq->RunButtonClick();
        rig.Advance(20000);
        const auto& subjects = rig.Setup().Subjects();
        QCOMPARE(subjects[0].RotationCount, 0);
        QVERIFY(subjects[2].RotationCount > 0);
        QCOMPARE(int(rig.Main->SDForm()->Relay().MotorLit[0]), 0);
        QVERIFY2(StatusOf(rig, 0).contains("Motor Off 0  Motor failed: not rotated"), qPrintable(StatusOf(rig, 0)));
        QVERIFY2(StatusOf(rig, 0).startsWith("Subject1 On   0 day 0:0:"), qPrintable(StatusOf(rig, 0)));
        QCOMPARE(rig.Notices.filter("relay board failed").size(), 1);
        QVERIFY2(rig.Notices.filter("relay board failed")[0].contains(
                     "The relay board failed for Subject1: Motor 1 could not be switched on (board 1, port 10, bit "),
                 qPrintable(rig.Notices.join("\n")));
        QVERIFY(rig.Notices.filter("relay board failed")[0].contains("Simulated relay board: line"));
        Shot(rig.Main.get(), "outputs_motor_failed");
        // History rows count what happened.
        QCOMPARE(rig.Daq->OnlineControl().HistoryRows(0)[0][9], std::string("0"));
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
        QCOMPARE(rig.Notices.filter("relay board failed").size(), 1);
    }

    // An Instant Auto Run of 5 s that has ended: its lines are off, its timer
    // stopped, and the panel says it ended (not "Auto Run", "Relay on" with
    // the time standing still).
    void AnEndedAutoRunIsShownEnded() {
        TRecordRig rig(2);
        TSDForm* sd = rig.Main->SDForm();
        TRelayFrame* relay = sd->RelayFrame();
        relay->AutoModeButton()->click();
        relay->RelayControlButton()->click();
        relay->DurationSpinner(0)->setValue(0);
        relay->DurationSpinner(3)->setValue(5);
        relay->OnSecondsSpinner()->setValue(2);
        relay->OffSecondsSpinner()->setValue(2);
        QVERIFY(relay->ApplyClick());
        relay->RunClick();
        QVERIFY(relay->AutoRunTimer()->isActive());
        for (int step = 0; step < 4; ++step) relay->TimerStep();
        QCOMPARE(relay->StatusText()->text(), QString("Auto Run"));
        relay->TimerStep();  // elapsed 5: held off, the last step
        QVERIFY(!relay->AutoRunTimer()->isActive());
        QCOMPARE(relay->StatusText()->text(), QString("Idle"));
        QCOMPARE(relay->AutoRunTimeText()->text(), QString("Relay 1 -- Ended after 0 Day 0:0:5"));
        QCOMPARE(relay->DirText()->text(), QString("Relay Off"));
        for (auto lit : sd->Relay().RelayLit) QCOMPARE(int(lit), 0);
        sd->show();
        sd->PageControl()->setCurrentWidget(relay);
        Shot(sd, "outputs_auto_run_ended");
        sd->hide();
    }

    // Subject1's output line takes no writes: no event is logged for it,
    // its box says why, and Subject2 is stimulated as before.
    void AnOutputWriteThatFailsIsShownAndNotLogged() {
        TRecordRig rig(2);
        rig.Prepare(30, TRecordRig::kInstant);
        Choose(rig, TProtocolType::WakeStim);
        rig.Daq->SimulatedBoard()->FailLine(0, 0);
        rig.Daq->ConfigurationPage()->TestStateButton(1)->click();  // "W"
        rig.Daq->RunButtonClick();
        rig.Advance(5000);
        QCOMPARE(rig.Notices.filter("could not be switched").size(), 1);
        QVERIFY2(rig.Notices.filter("could not be switched")[0].startsWith(
                     "The stimulation output of Subject1 could not be switched on at second 1 (board 0, port 10, bit 0: "),
                 qPrintable(rig.Notices.join("\n")));
        QCheckBox* box = rig.Daq->LiveDisplay()->Panel(0)->StimBox();
        QVERIFY(!box->isEnabled());
        QVERIFY(!box->isChecked());
        QVERIFY2(box->toolTip().contains("It is not switched again in this run."), qPrintable(box->toolTip()));
        QVERIFY2(StatusOf(rig, 0).endsWith("Stim output failed"), qPrintable(StatusOf(rig, 0)));
        rig.Advance(30000);
        QVERIFY(!rig.Daq->Recording());
        QVERIFY(EventsOf(rig, 0).empty());
        QCOMPARE(EventsOf(rig, 1).size(), std::size_t(2));
        QCOMPARE(rig.Notices.filter("could not be switched").size(), 1);
    }
};

QTEST_MAIN(RecordWindowOutputsTest)
#include "RecordWindowOutputsTest.moc"
