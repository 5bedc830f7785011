// The protocol window as a user reaches it: "SD" in the Record window, total
// deprivation for four paired subjects chosen there, Run, and the motors of
// the deprived subjects turning while the window's state history follows.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "RecordWindowRig.h"
#include "common/BinaryFile.h"
#include "deprivation/BlockSpinBox.h"
#include "deprivation/RelayPanel.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"
#include "recording/SubjectPanel.h"
#include "simulation/SimulatedBoard.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

class RecordWindowProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void TotalDeprivationSetInTheProtocolWindowRunsFromTheRecordWindow() {
        TRecordRig rig(4);
        rig.Prepare(600, TRecordRig::kInstant);
        QTest::mouseClick(rig.Daq->ConfigurationPage()->SDButton(), Qt::LeftButton);
        TSDForm* sd = rig.Main->SDForm();
        QVERIFY(sd->isVisible());
        // From the first day, no free sleep: every NREM second counts.
        TSDProtocolPage* page = sd->ProtocolPage();
        page->LatencySpinner(0)->setValue(0);
        for (int b = 0; b < page->AllowanceGrid()->rowCount(); ++b) page->AllowanceGrid()->item(b, 2)->setText("0");
        QVERIFY(sd->ChooseProtocol(TProtocolType::TSD));
        QVERIFY2(rig.Prompt.Asked.empty() || rig.Prompt.Asked.back().Title != "Error Message",
                 rig.Prompt.Asked.empty() ? "" : rig.Prompt.Asked.back().Text.c_str());
        // The Record window's control reads the protocol window's model.
        QCOMPARE(&rig.Daq->Protocol(), &sd->Protocol());

        rig.Daq->ConfigurationPage()->TestStateButton(2)->click();  // "N": asleep
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        QVERIFY(!page->BlockSpinner()->isEnabled());  // locked while recording
        rig.Advance(21000);

        const auto& subjects = rig.Setup().Subjects();
        QVERIFY(subjects[0].RotationCount > 0);
        QVERIFY(subjects[2].RotationCount > 0);
        int relayWrites = 0;
        for (const auto& o : rig.Daq->SimulatedBoard()->Outputs()) relayWrites += o.Board == TSimulatedBoard::kRelayBoard;
        QVERIFY(relayWrites > 0);
        const QString line = rig.Daq->LiveDisplay()->Panel(0)->StatusLabel()->toolTip();
        QVERIFY2(line.contains("SD Animal (Match with Subject2)"), qPrintable(line));
        // The protocol window's state history follows every processed second.
        QTableWidget* history = sd->StateGrid();
        QVERIFY(history->rowCount() > 0);
        QVERIFY(history->item(0, 9));
        QCOMPARE(history->item(0, 9)->text().toInt(), subjects[0].RotationCount);

        rig.Daq->StopButtonClick();
        QVERIFY(page->BlockSpinner()->isEnabled());
        for (int port : {10, 11}) QCOMPARE(rig.Daq->SimulatedBoard()->PortBits(TSimulatedBoard::kRelayBoard, port), 0u);
    }

    // A configuration saved with its protocol and loaded again in the
    // Record window (File Open) brings the protocol back into the protocol
    // window, its pairs and its CONFIG.cfg.protocol settings included, and
    // the next run deprives the animals the configuration names.
    void LoadedConfigurationBringsItsProtocolBack() {
        TRecordRig rig(4);
        rig.Prepare(600, TRecordRig::kInstant);
        TSDForm* sd = rig.Main->SDForm();
        QTest::mouseClick(rig.Daq->ConfigurationPage()->SDButton(), Qt::LeftButton);
        TSDProtocolPage* page = sd->ProtocolPage();
        page->LatencySpinner(0)->setValue(0);
        for (int b = 0; b < page->AllowanceGrid()->rowCount(); ++b) page->AllowanceGrid()->item(b, 2)->setText("0");
        QVERIFY(sd->ChooseProtocol(TProtocolType::TSD));
        // The second of each pair is the deprived animal; then "OK".
        page->DefaultPairBox()->setChecked(false);
        const int roles[] = {0, 1, 0, 1}, partners[] = {2, 1, 4, 3};
        for (int i = 0; i < 4; ++i) {
            page->SubjectGrid()->item(i, 2)->setText(QString::number(roles[i]));
            page->SubjectGrid()->item(i, 3)->setText(QString::number(partners[i]));
        }
        QVERIFY(sd->Update());
        QCOMPARE(rig.Setup().Subjects()[1].Info.SDRole, 1);
        const std::string config = rig.Dir.File("night.cfg");
        QVERIFY(rig.Daq->SaveConfigFile(config));
        // Saved with the window's own settings beside it.
        {
            std::ifstream saved(config + ".protocol");
            std::stringstream text;
            text << saved.rdbuf();
            QVERIFY2(text.str().find("type = tsd\n") != std::string::npos, text.str().c_str());
            QVERIFY2(text.str().find("direction = semi-random\n") != std::string::npos, text.str().c_str());
        }
        // As korvalin-cli protocol would have changed it.
        {
            std::ofstream extra(config + ".protocol");
            extra << "type = tsd\ndirection = left\npulse-ms = 500\n";
        }
        // Another protocol chosen since: none, default pairs, latency back to a day.
        QVERIFY(sd->ChooseProtocol(TProtocolType::NoSD));
        page->LatencySpinner(0)->setValue(1);
        QVERIFY(sd->Update());
        QCOMPARE(sd->Relay().Mode, TRelayMode::ManualTest);

        QVERIFY(rig.Daq->LoadConfigFile(config));
        const TProtocolSettings& p = sd->Protocol();
        QCOMPARE(p.Type, TProtocolType::TSD);
        QCOMPARE(p.LatencySeconds(), 0);
        QCOMPARE(p.Direction, TDirectionRule::Left);
        QCOMPARE(p.PulseMs, 500);
        QCOMPARE(sd->Relay().Mode, TRelayMode::SDTrigger);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(p.Pairs[static_cast<std::size_t>(i)].Role, roles[i]);
            QCOMPARE(page->SubjectGrid()->item(i, 2)->text().toInt(), roles[i]);
            QCOMPARE(page->SubjectGrid()->item(i, 3)->text().toInt(), partners[i]);
        }
        QCOMPARE(page->LatencySpinner(0)->value(), 0);
        QVERIFY(page->TypeButton(TProtocolType::TSD)->isChecked());
        const auto& subjects = rig.Setup().Subjects();
        for (const auto& s : subjects) QCOMPARE(s.SDWindowStart, 0);

        rig.Daq->ConfigurationPage()->TestStateButton(2)->click();  // "N": asleep
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        rig.Advance(21000);
        QCOMPARE(subjects[0].RotationCount, 0);
        QVERIFY(subjects[1].RotationCount > 0);
        QCOMPARE(subjects[2].RotationCount, 0);
        QVERIFY(subjects[3].RotationCount > 0);
        rig.Daq->StopButtonClick();
    }

    // A damaged CONFIG.cfg.protocol is refused with the file, its line and
    // the reason; the configuration itself is loaded.
    void DamagedProtocolFileIsRefusedByName() {
        TRecordRig rig(2);
        const std::string config = rig.Dir.File("night.cfg");
        QVERIFY(rig.Daq->SaveConfigFile(config));
        {
            std::ofstream extra(config + ".protocol");
            extra << "type = tsd\npulse-ms = many\n";
        }
        QVERIFY(rig.Daq->LoadConfigFile(config));
        QVERIFY(!rig.Prompt.Asked.empty());
        const std::string& text = rig.Prompt.Asked.back().Text;
        QVERIFY2(text.find(config + ".protocol, line 2") != std::string::npos && text.find("pulse-ms") != std::string::npos,
                 text.c_str());
        QCOMPARE(rig.Main->SDForm()->Protocol().Type, TProtocolType::NoSD);
    }
    // A configuration saved again from the window after another protocol was
    // chosen loads with that protocol: the file beside it is written anew.
    void ResavedConfigurationLoadsWithItsNewProtocol() {
        TRecordRig rig(2);
        TSDForm* sd = rig.Main->SDForm();
        const std::string config = rig.Dir.File("night.cfg");
        QVERIFY(rig.Daq->SaveConfigFile(config));
        {
            std::ofstream extra(config + ".protocol");  // korvalin-cli protocol --type tsd since
            extra << "type = tsd\n";
        }
        QVERIFY(sd->ChooseProtocol(TProtocolType::NoSD));
        QVERIFY(rig.Daq->SaveConfigFile(config));
        QVERIFY(sd->ChooseProtocol(TProtocolType::RSD));
        QVERIFY(rig.Daq->LoadConfigFile(config));
        QCOMPARE(sd->Protocol().Type, TProtocolType::NoSD);
        QCOMPARE(rig.Setup().Config().SDMode, 0);
        QCOMPARE(sd->Relay().Mode, TRelayMode::ManualTest);
    }

    // File Save writes the configuration and its protocol file together: a
    // protocol file that cannot be written (a folder or a named pipe in its
    // place) leaves the configuration as it was, a disk that fills while
    // they are synced leaves both, and the Record window says which file and why.
    void SaveWritesBothFilesOrNeither_data() {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QString>("message");  // after the folder's path
        QTest::newRow("folder") << "folder" << "Cannot write %1/night.cfg.protocol: Is a folder";
        QTest::newRow("named pipe") << "pipe" << "Cannot write %1/night.cfg.protocol: Is a named pipe, not a regular file";
        // The protocol file is synced (and renamed) first.
        QTest::newRow("full disk") << "full" << "Cannot write %1/night.cfg.protocol: No space left on device";
    }
    void SaveWritesBothFilesOrNeither() {
        QFETCH(QString, blocker);
        QFETCH(QString, message);
        namespace fs = std::filesystem;
        TRecordRig rig(4);
        const std::string config = rig.Dir.File("night.cfg"), protocol = config + ".protocol";
        QVERIFY(rig.Daq->SaveConfigFile(config));
        const std::string before = Slurp(config), protocolBefore = Slurp(protocol);
        QVERIFY(!before.empty() && !protocolBefore.empty());
        if (blocker != "full") {
            fs::remove(protocol);
            if (blocker == "folder") fs::create_directory(protocol);
            else QCOMPARE(::mkfifo(protocol.c_str(), 0644), 0);
        }
        // Another set-up and another protocol since.
        rig.Daq->ConfigurationPage()->SetSubjects(2);
        QVERIFY(rig.Main->SDForm()->ChooseProtocol(TProtocolType::NREMSStim));
        const std::size_t asked = rig.Prompt.Asked.size();
        if (blocker == "full") TBinaryFile::InjectSyncFault(ENOSPC);
        const bool saved = rig.Daq->SaveConfigFile(config);
        TBinaryFile::InjectSyncFault(0);
        QVERIFY(!saved);
        QCOMPARE(Slurp(config), before);
        if (blocker == "full") QCOMPARE(Slurp(protocol), protocolBefore);  // neither
        QCOMPARE(rig.Prompt.Asked.size(), asked + 1);
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Error Message"));
        QCOMPARE(QString::fromStdString(rig.Prompt.Asked.back().Text), message.arg(QString::fromStdString(rig.Dir.Path())));
        for (const auto& e : fs::directory_iterator(rig.Dir.Path()))
            QVERIFY2(e.path().filename().string().rfind(".kv-", 0) != 0, e.path().c_str());
        // Once the protocol file can be written, both change.
        if (blocker != "full") fs::remove(protocol);
        QVERIFY(rig.Daq->SaveConfigFile(config));
        QVERIFY(Slurp(config) != before);
        QVERIFY2(Slurp(protocol).rfind("type = nrems-stim\n", 0) == 0, Slurp(protocol).c_str());
    }

private:
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

QTEST_MAIN(RecordWindowProtocolTest)
#include "RecordWindowProtocolTest.moc"
