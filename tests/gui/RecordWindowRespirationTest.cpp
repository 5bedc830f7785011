// The Record window on the simulated board: a respiration channel added with
// its type's calibration is recorded under the board's (µL, as its
// respiration input breathes), as a configuration made for the simulated
// board is; a calibration the user entered stays as entered.
#include <QtTest>

#include "RecordWindowRig.h"
#include "recording/ConfigurationFile.h"
#include "recording/FileConfig.h"

using namespace korvalin;
using namespace korvalin::test;

class RecordWindowRespirationTest : public QObject {
    Q_OBJECT
private slots:
    void RespirationChannelsOnTheSimulatedBoardSayMicrolitres() {
        TRecordRig rig(1);
        // Subject 1: EEG, EMG, then two respiration channels, the second
        // calibrated by hand (0-20 over 0-40000 µV).
        QVERIFY(rig.Setup().AddChannel(ctRSP));
        QVERIFY(rig.Setup().AddChannel(ctRSP));
        QVERIFY(rig.Setup().SelectChannel(0, 3));
        rig.Setup().Editor.InHigh = "20";
        rig.Setup().Editor.OutHigh = "40000";
        QVERIFY(rig.Setup().SetThisChannel().Ok);
        QCOMPARE(rig.Setup().Subjects()[0].ADChannels[2].InputUnit.Str(), std::string("mL"));

        rig.Prepare(30, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        rig.Advance(34000);
        QCOMPARE(rig.Engine().Phase(0), TSubjectPhase::Finished);

        TRecordingConfig config;
        TFileConfig file;
        QVERIFY(OpenRecording(rig.DataFile(0), config, file).Ok);
        QCOMPARE(file.Info.ADCount, 4);
        // The board's calibration: 0-2500 µL over 0-5 V, 2000 µV a µL.
        const TADChannelConfig& added = file.ADChannels[2];
        QCOMPARE(added.ChannelType, std::int32_t(ctRSP));
        QCOMPARE(added.InputUnit.Str(), std::string("uL"));
        QCOMPARE(added.InLow, 0.0);
        QCOMPARE(added.InHigh, 2500.0);
        QCOMPARE(added.OutLow, 0.0);
        QCOMPARE(added.OutHigh, 5000000.0);
        QCOMPARE(added.Slope, 2000.0);
        // The hand calibration as entered.
        const TADChannelConfig& entered = file.ADChannels[3];
        QCOMPARE(entered.InHigh, 20.0);
        QCOMPARE(entered.OutHigh, 40000.0);
        QCOMPARE(entered.Slope, 2000.0);
        // The window shows what was recorded.
        rig.Daq->StopButtonClick();
        rig.Daq->ConfigurationPage()->ChannelCellClick(2);
        QCOMPARE(rig.Setup().Editor.InHigh, std::string("2500"));
        QCOMPARE(rig.Setup().Editor.InputUnit, std::string("uL"));
        if (const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR"); !dir.isEmpty()) {
            rig.Daq->PageControl()->setCurrentIndex(0);
            QTest::qWait(30);
            QVERIFY(rig.Daq->window()->grab().save(dir + "/record_respiration_channel.png"));
        }
    }
};

QTEST_MAIN(RecordWindowRespirationTest)
#include "RecordWindowRespirationTest.moc"
