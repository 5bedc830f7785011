// The Record window's board choice: "Simulated" and the Comedi devices
// found, the device caption, a device that will not open, and a recording
// from a fake device through the window.
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

#include "../core/comedi/FakeComediDevice.h"
#include "../core/common/ScriptedPrompt.h"
#include "../core/common/TempDir.h"
#include "acquisition/RecordSetup.h"
#include "app/MainUnit.h"
#include "common/Clock.h"
#include "recording/BoardChoiceBox.h"
#include "recording/DaqConfigurationPage.h"
#include "recording/DaqExperimentPage.h"
#include "recording/DaqUnit.h"
#include "simulation/SimulatedBoard.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

// Builds the main window on a fake Comedi system and opens its Record window. The manual clock
// drives both fake devices, so Advance moves the devices and the acquisition forward together.
struct TBoardRig {
    TTempDir Dir;
    TScriptedPrompt Prompt;
    TManualClock Clock{EncodeDate(2026, 12, 12) + EncodeTime(9, 0, 0)};
    // The clock is declared above both devices, so it is constructed before they take a reference
    // to it.
    TFakeComediDevice Card{Clock};
    TFakeComediDevice Relays{Clock};
    TFakeComediSystem System;
    std::unique_ptr<TMainForm> Main;
    TDaqForm* Daq = nullptr;
    QStringList Notices;

    // With devices: comedi0 is a multifunction card, comedi1 a card with one 24-line digital
    // subdevice, and comedi2 fails to open with EACCES. Without devices the fake system is empty.
    explicit TBoardRig(bool devices) {
        if (devices) {
            MakeMultifunction(Card);
            Relays.Name = "fake-relays";
            TFakeSubdevice dio;
            dio.Type = TComediSubdeviceType::DigitalIO;
            dio.Channels = 24;
            Relays.Subdevices = {dio};
            System.Devices["/dev/comedi0"] = &Card;
            System.Devices["/dev/comedi1"] = &Relays;
            System.OpenErrors["/dev/comedi2"] = EACCES;
        }
        Main = std::make_unique<TMainForm>();
        // Prompt, clock and fake system are set before RecordClick, which opens the Record window
        // the tests then reach through RecordWindow().
        Main->RecordContext().Prompt = &Prompt;
        Main->RecordContext().Clock = &Clock;
        Main->RecordContext().Comedi = &System;
        Main->resize(1024, 700);
        Main->show();
        Main->RecordClick();
        Daq = Main->RecordWindow();
        // Notices are collected instead of shown.
        Daq->SetNoticeHandler([this](const QString&, const QString& text) { Notices << text; });
        // Eight subjects; the run test expects two inputs each, 16 channels in all.
        Daq->ConfigurationPage()->SetSubjects(8);
        Daq->ExperimentPage()->SetFolder(QString::fromStdString(Dir.Path()));
    }
    // qobject_cast gives nullptr if the board box is some other widget; the first test checks that
    // it is not.
    TBoardChoiceBox* Box() const { return qobject_cast<TBoardChoiceBox*>(Daq->ConfigurationPage()->BoardBox()); }
    QStringList Items(QComboBox* list) const {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
        return items;
    }
    // Works in 100-ms steps, each moving the clock and then stepping the acquisition once; 5000
    // gives 50 steps, and a count that is not a multiple of 100 rounds up to the next step.
    void Advance(int ms) {
        for (int t = 0; t < ms; t += 100) {
            Clock.Advance(100);
            Daq->StepAcquisition();
        }
    }
};

}  // namespace

class RecordWindowBoardTest : public QObject {
    Q_OBJECT
private slots:
    void WithoutDevicesOnlyTheSimulatedBoardIsOffered() {
        TBoardRig rig(false);
        QVERIFY(rig.Box());
        QCOMPARE(rig.Items(rig.Box()->BoardList()), QStringList{"Simulated"});
        QCOMPARE(rig.Items(rig.Box()->RelayList()), QStringList{"None"});
        QVERIFY(!rig.Box()->RelayList()->isEnabled());
        QCOMPARE(rig.Daq->BoardLabel()->text(), QString(TSimulatedBoard::kBoardName));
    }

    void EachDeviceFoundIsOfferedAndItsNameBecomesTheCaption() {
        TBoardRig rig(true);
        TBoardChoiceBox* box = rig.Box();
        // Simulated comes first, then each device in path order; one that cannot open is still
        // listed, with its reason.
        QCOMPARE(rig.Items(box->BoardList()), (QStringList{"Simulated", "/dev/comedi0: fake-6221", "/dev/comedi1: fake-relays",
                                                          "/dev/comedi2: cannot open (Permission denied)"}));
        QCOMPARE(box->BoardList()->currentIndex(), 0);
        QVERIFY(box->ChooseBoard(1));
        QCOMPARE(rig.Daq->BoardLabel()->text(), QString("fake-6221"));
        QVERIFY(box->RelayList()->isEnabled());
        QCOMPARE(box->RelayList()->currentText(), QString("/dev/comedi1 (fake-relays), subdevice 0: 24 lines"));

        // A device that will not open is refused with the reason; the choice stays.
        QVERIFY(!box->ChooseBoard(3));
        QVERIFY(!rig.Prompt.Asked.empty());
        QCOMPARE(QString::fromStdString(rig.Prompt.Asked.back().Title), QString(kErrorTitle));
        QVERIFY(QString::fromStdString(rig.Prompt.Asked.back().Text)
                    .startsWith("Cannot open the board /dev/comedi2: Permission denied."));
        QCOMPARE(box->BoardList()->currentIndex(), 1);
        QCOMPARE(rig.Daq->BoardLabel()->text(), QString("fake-6221"));

        // Relays go back to None before the board returns to Simulated, after which the relay list
        // is disabled.
        QVERIFY(box->ChooseRelays(0));  // "None"
        QVERIFY(box->ChooseBoard(0));
        QCOMPARE(rig.Daq->BoardLabel()->text(), QString(TSimulatedBoard::kBoardName));
        QVERIFY(!box->RelayList()->isEnabled());
    }

    void ARunRecordsFromTheChosenDevice() {
        TBoardRig rig(true);
        QVERIFY(rig.Box()->ChooseBoard(1));
        auto* page = rig.Daq->ExperimentPage();
        page->MinutesSpinner()->setValue(0);
        page->HoursSpinner()->setValue(0);
        page->DaysSpinner()->setValue(0);
        // A run of 20 seconds in all, with every larger unit at zero.
        page->SecondsSpinner()->setValue(20);
        page->SetTimingMode(3);  // "Instant"
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        QCOMPARE(rig.Card.Started.Channels.size(), std::size_t{16});  // 8 subjects x 2 inputs
        // Five seconds into the run, the scan is still going.
        rig.Advance(5000);
        // While it scans, the board cannot change.
        QVERIFY(!rig.Box()->ChooseBoard(0));
        QCOMPARE(QString::fromStdString(rig.Prompt.Asked.back().Text), QString("The board cannot change while a scan runs."));
        // Another 20 s runs past the 20-s run, so each subject finishes with two blocks and the
        // scan stops.
        rig.Advance(20000);
        QCOMPARE(rig.Daq->Setup().Subjects()[0].BlocksWritten, 2);
        QCOMPARE(rig.Daq->Setup().Subjects()[7].BlocksWritten, 2);
        // Every subject has finished: the scan has stopped and the board can change again.
        QVERIFY(!rig.Daq->Recording());
        QVERIFY(!rig.Card.Running());
        QVERIFY(rig.Box()->ChooseBoard(0));
    }

    void TheRelayListNeverOffersTheLinesOfBoard0sPorts() {
        TBoardRig rig(true);
        // Copies subdevice 2 to a new subdevice 3. After Refresh, the card's copy at 3 is offered
        // for relays, while subdevice 2 is not.
        rig.Card.Subdevices.push_back(rig.Card.Subdevices[2]);  // a second digital subdevice on the card
        rig.Box()->Refresh();
        QVERIFY(rig.Box()->ChooseBoard(1));
        QCOMPARE(rig.Items(rig.Box()->RelayList()),
                 (QStringList{"None", "/dev/comedi0 (fake-6221), subdevice 3: 24 lines",
                              "/dev/comedi1 (fake-relays), subdevice 0: 24 lines"}));
    }

    void AMissingPortIsNamedWhenTheBoardIsChosen() {
        TBoardRig rig(true);
        // Shrinking subdevice 2 to 8 lines makes choosing the card raise exactly one message that
        // names the missing port and the subjects left without a line; the choice still succeeds.
        rig.Card.Subdevices[2].Channels = 8;
        rig.Prompt.Asked.clear();
        QVERIFY(rig.Box()->ChooseBoard(1));
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(rig.Prompt.Asked[0].Title), QString(kMessageTitle));
        QCOMPARE(QString::fromStdString(rig.Prompt.Asked[0].Text),
                 QString("/dev/comedi0 (fake-6221): digital subdevice 2 has 8 lines: port 11 is missing; the outputs "
                         "of subjects 9 to 16 have no line."));
        QCOMPARE(rig.Daq->BoardLabel()->text(), QString("fake-6221"));
    }

    void LinesThatCannotDriveARelayAreListedGreyedAndNamedWhenTheBoardIsChosen() {
        TBoardRig rig(true);
        // Removing comedi1 and reshaping the card leaves only the card's own digital subdevices as
        // relay candidates.
        rig.System.Devices.erase("/dev/comedi1");
        MakeNiCard(rig.Card);
        rig.Box()->Refresh();
        rig.Prompt.Asked.clear();
        QVERIFY(rig.Box()->ChooseBoard(1));
        QComboBox* relays = rig.Box()->RelayList();
        QCOMPARE(rig.Items(relays), (QStringList{"None", "/dev/comedi0 (fake-6221): subdevice 7 cannot drive the relays",
                                                 "/dev/comedi0 (fake-6221): subdevice 10 cannot drive the relays"}));
        QCOMPARE(relays->currentIndex(), 0);
        const auto* model = qobject_cast<const QStandardItemModel*>(relays->model());
        QVERIFY(model);
        // Both candidates are listed but disabled, and each carries its reason as a tooltip.
        QVERIFY(!model->item(1)->isEnabled());
        QVERIFY(!model->item(2)->isEnabled());
        QCOMPARE(relays->itemData(1, Qt::ToolTipRole).toString(),
                 QString("/dev/comedi0 (fake-6221): subdevice 7 cannot drive the relays: the driver marks its 10 lines "
                         "internal to the card, with no connector pin."));
        // Choosing a disabled entry is refused, and the prompt reports both the general reason and
        // the entry's own reason.
        QVERIFY(!rig.Box()->ChooseRelays(1));
        QStringList told;
        for (const auto& asked : rig.Prompt.Asked) told << QString::fromStdString(asked.Text);
        QVERIFY(told.contains("/dev/comedi0 (fake-6221): no digital lines can drive the relays and motors: they have no "
                              "line."));
        QVERIFY(told.contains(relays->itemData(2, Qt::ToolTipRole).toString()));
    }

    void AMissingCalibrationFileIsAskedAboutBeforeTheRun() {
        TBoardRig rig(true);
        // A soft-calibrated input subdevice without its calibration file makes the run ask first.
        // Answering Cancel must stop before any command reaches the card and before any file is
        // written.
        rig.Card.Subdevices[0].Flags |= kComediSoftCalibrated;
        rig.Card.CalibrationThere = false;
        QVERIFY(rig.Box()->ChooseBoard(1));
        rig.Daq->ExperimentPage()->SetTimingMode(3);
        rig.Prompt.Asked.clear();
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        rig.Daq->RunButtonClick();
        QVERIFY(!rig.Daq->Recording());
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(rig.Prompt.Asked[0].Title), QString(kMessageTitle));
        QVERIFY(QString::fromStdString(rig.Prompt.Asked[0].Text)
                    .contains("The command comedi_soft_calibrate -f /dev/comedi0, run as root, makes it. Go on with "
                              "uncalibrated readings?"));
        QCOMPARE(rig.Card.Commands, 0);
        QCOMPARE(QDir(QString::fromStdString(rig.Dir.Path())).entryList(QDir::Files).size(), 0);
    }

    void ABoardThatCannotScanTheSetUpStopsTheRunWithTheReason() {
        TBoardRig rig(true);
        // With only 8 analog inputs, a set-up of 8 subjects × 2 inputs reaches input 8. The run
        // must refuse with that reason and write no file.
        rig.Card.Subdevices[0].Channels = 8;
        QVERIFY(rig.Box()->ChooseBoard(1));
        rig.Daq->ExperimentPage()->SetTimingMode(3);
        rig.Daq->RunButtonClick();
        QVERIFY(!rig.Daq->Recording());
        QCOMPARE(QString::fromStdString(rig.Prompt.Asked.back().Text),
                 QString("The board did not start the scan: /dev/comedi0 (fake-6221): it has 8 analog inputs; the "
                         "set-up reads input 8."));
        QCOMPARE(QDir(QString::fromStdString(rig.Dir.Path())).entryList(QDir::Files).size(), 0);
    }
};

QTEST_MAIN(RecordWindowBoardTest)
#include "RecordWindowBoardTest.moc"
