// The Record window with the per-second deprivation control: status lines
// with state, role, partner, motor and rotations; the "W", "N", "R" test
// choices forcing the online state; motors stopped with the recording;
// "Stim" boxes following the outputs the control switches.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include "RecordWindowRig.h"
#include "deprivation/OnlineStates.h"
#include "deprivation/ProtocolSettings.h"
#include "recording/SubjectPanel.h"
#include "simulation/SimulatedBoard.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

// A protocol as the protocol window's "OK" would leave it.
void SetProtocol(TRecordRig& rig, TProtocolType type, float allowance) {
    TProtocolSettings& p = rig.Daq->Protocol();
    const int n = rig.Setup().SubjectCount();
    p.RefreshPairs(n);
    p.SizeSubjects(n);
    p.LatencyDay = 0;
    p.Type = type;
    QVERIFY(p.SetBlockMinutes(60).Ok);
    for (auto& row : p.Allowance) row.Percent = allowance;
    rig.Setup().Timing.CommitLength();
    QVERIFY(p.Update(rig.Setup().Config(), rig.Setup().Subjects()).Ok);
}

QString StatusOf(TRecordRig& rig, int subject) {
    return rig.Daq->LiveDisplay()->Panel(subject)->StatusLabel()->toolTip();
}

}  // namespace

class RecordWindowDeprivationTest : public QObject {
    Q_OBJECT
private slots:
    void TotalDeprivationRotatesTheSleepingSubjectsAndShowsIt() {
        TRecordRig rig(4);
        rig.Prepare(600, TRecordRig::kInstant);
        SetProtocol(rig, TProtocolType::TSD, 0.0f);
        // "N": every subject is taken as asleep in NREM.
        rig.Daq->ConfigurationPage()->TestStateButton(2)->click();
        QCOMPARE(rig.Daq->Protocol().SimulatedState, int(kOnlineNREMS));
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        rig.Advance(21000);
        const auto& subjects = rig.Setup().Subjects();
        QVERIFY(subjects[0].SecondsRecorded >= 19);
        QVERIFY(subjects[0].RotationCount > 0);
        QVERIFY(subjects[2].RotationCount > 0);
        // Even seconds only: about one rotation every two seconds.
        QVERIFY(subjects[0].RotationCount <= subjects[0].SecondsRecorded / 2);
        const QRegularExpression sd(
            "^Subject1 On   0 day 0:0:(\\d+)   NREMS   SD Animal \\(Match with Subject2\\)  Motor (On|Off) (\\d+)$");
        const auto m = sd.match(StatusOf(rig, 0));
        QVERIFY2(m.hasMatch(), qPrintable(StatusOf(rig, 0)));
        QCOMPARE(m.captured(1).toInt(), subjects[0].SecondsRecorded);
        QCOMPARE(m.captured(3).toInt(), subjects[0].RotationCount);
        QVERIFY2(StatusOf(rig, 1).contains("   NREMS   Control (Match with Subject1)  Motor "), qPrintable(StatusOf(rig, 1)));
        QCOMPARE(StatusOf(rig, 3), QString::fromStdString(rig.Daq->OnlineControl().Status(3)));
        // The relay board turned the SD subjects' motors.
        int motorWrites = 0;
        for (const auto& o : rig.Daq->SimulatedBoard()->Outputs()) motorWrites += o.Board == TSimulatedBoard::kRelayBoard;
        QVERIFY(motorWrites > 0);
        // History rows of the control for the protocol window.
        const auto rows = rig.Daq->OnlineControl().HistoryRows(0);
        QVERIFY(!rows.empty());
        QCOMPARE(rows[0][0], std::string("1"));

        // "W" (the choice is read live; its tab is locked while recording): awake, no more rotations.
        rig.Daq->ConfigurationPage()->TestStateClick(1);
        rig.Advance(3000);
        const int rotations = subjects[0].RotationCount;
        rig.Advance(6000);
        QCOMPARE(subjects[0].RotationCount, rotations);
        QVERIFY2(StatusOf(rig, 0).contains("   WAKE   SD Animal"), qPrintable(StatusOf(rig, 0)));

        // Stop: every motor line goes off and the plain status returns.
        rig.Daq->StopButtonClick();
        QVERIFY(!rig.Daq->Recording());
        QVERIFY(!rig.Daq->Protocol().Recording);
        for (int port : {10, 11}) QCOMPARE(rig.Daq->SimulatedBoard()->PortBits(TSimulatedBoard::kRelayBoard, port), 0u);
        QVERIFY(!StatusOf(rig, 0).contains("SD Animal"));
    }

    void WithoutDeprivationTheLineShowsTheOnlineState() {
        TRecordRig rig(2);
        rig.Prepare(600, TRecordRig::kInstant);
        rig.Daq->ConfigurationPage()->TestStateButton(3)->click();
        rig.Daq->RunButtonClick();
        rig.Advance(5000);
        QVERIFY2(QRegularExpression("^Subject2 On   0 day 0:0:\\d+   REMS$").match(StatusOf(rig, 1)).hasMatch(),
                 qPrintable(StatusOf(rig, 1)));
        rig.Daq->StopButtonClick();
    }

    void StimBoxesFollowTheOutputsTheControlSwitches() {
        TRecordRig rig(2);
        rig.Prepare(600, TRecordRig::kInstant);
        SetProtocol(rig, TProtocolType::NREMSStim, 100.0f);
        rig.Daq->Protocol().DOMode = 2;
        rig.Daq->ConfigurationPage()->TestStateButton(2)->click();
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->StimulationOn());
        rig.Advance(6000);
        QVERIFY(rig.Daq->LiveDisplay()->Panel(0)->StimBox()->isVisible() ||
                !rig.Daq->LiveDisplay()->Panel(0)->isVisible());
        QVERIFY(rig.Daq->LiveDisplay()->Panel(0)->StimBox()->isChecked());
        QVERIFY(rig.Daq->LiveDisplay()->Panel(1)->StimBox()->isChecked());
        // Awake: the outputs go off, and so do the boxes.
        rig.Daq->ConfigurationPage()->TestStateClick(1);
        rig.Advance(6000);
        QVERIFY(!rig.Daq->LiveDisplay()->Panel(0)->StimBox()->isChecked());
        rig.Daq->StopButtonClick();
    }

    // When the run ends (by itself, "Recording has finished.", or by Stop)
    // its output lines are switched off, and the boxes show them off; a box
    // clicked between runs switches nothing and stays clear.
    void StimBoxesShowTheLinesOffOnceTheRunHasEnded_data() {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("finished") << false;
        QTest::newRow("stopped") << true;
    }
    void StimBoxesShowTheLinesOffOnceTheRunHasEnded() {
        QFETCH(bool, stopped);
        TRecordRig rig(2);
        rig.Prepare(20, TRecordRig::kInstant);
        SetProtocol(rig, TProtocolType::NREMSStim, 100.0f);
        rig.Daq->Protocol().DOMode = 2;
        rig.Daq->ConfigurationPage()->TestStateButton(2)->click();
        rig.Daq->RunButtonClick();
        rig.Advance(6000);
        TSimulatedBoard* board = rig.Daq->SimulatedBoard();
        TLiveDisplay* live = rig.Daq->LiveDisplay();
        QCOMPARE(board->PortBits(0, 10) & 3u, 3u);
        QVERIFY(live->Panel(0)->StimBox()->isChecked() && live->Panel(1)->StimBox()->isChecked());
        if (stopped) {
            rig.Prompt.Answers = {TPromptAnswer::Ok};
            rig.Daq->StopButtonClick();
        } else {
            rig.Advance(30000);
            QVERIFY(rig.Notices.contains("Recording has finished."));
        }
        QVERIFY(!rig.Daq->Recording());
        QCOMPARE(board->PortBits(0, 10) & 3u, 0u);
        QVERIFY(!live->Panel(0)->StimBox()->isChecked());
        QVERIFY(!live->Panel(1)->StimBox()->isChecked());
        QVERIFY(live->Panel(1)->StimBox()->isVisibleTo(live->Panel(1)));
        live->Panel(1)->StimBox()->click();
        QCOMPARE(board->PortBits(0, 10) & 3u, 0u);
        QVERIFY(!live->Panel(1)->StimBox()->isChecked());
    }

    void ScreenshotsOfADeprivationRun() {
        const QByteArray dir = qgetenv("KORVALIN_SHOTS");
        if (dir.isEmpty()) QSKIP("KORVALIN_SHOTS names the folder for the pictures");
        TRecordRig rig(4);
        rig.Prepare(600, TRecordRig::kInstant);
        SetProtocol(rig, TProtocolType::TSD, 0.0f);
        rig.Daq->ConfigurationPage()->TestStateButton(2)->click();
        rig.Daq->RunButtonClick();
        rig.Advance(15000);
        QDir().mkpath(QString::fromUtf8(dir));
        for (QSize size : {QSize(1024, 700), QSize(1600, 1000)}) {
            rig.Main->showNormal();
            rig.Main->resize(size);
            QCoreApplication::processEvents();
            rig.Advance(1000);
            rig.Main->grab().save(QString::fromUtf8(dir) + QString("/record-tsd-%1.png").arg(size.width()));
        }
        rig.Daq->StopButtonClick();
    }
};

QTEST_MAIN(RecordWindowDeprivationTest)
#include "RecordWindowDeprivationTest.moc"
