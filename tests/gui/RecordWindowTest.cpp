// The Record window's set-up: grids and captions, subject and channel
// selection, the channel editor, configurations saved and loaded through
// the main window's File commands, the live panels' layout and drawing.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTableWidget>
#include <cmath>

#include "RecordWindowRig.h"
#include "recording/PanelLayout.h"
#include "simulation/SimulatedBoard.h"
#include "recording/SubjectPanel.h"
#include "widgets/FileDialog.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

// Returns the cell's text, or an empty QString when the grid holds no item there, so the tests can
// compare cells past the used rows or columns with QString() instead of dereferencing a null item.
QString Cell(QTableWidget* grid, int row, int column) {
    QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

// Each private slot is one Qt Test case run in turn by QTEST_MAIN, and a slot ending in _data
// supplies the rows for the slot of the same name. Most cases build a TRecordRig with a subject
// count and inspect the configuration page, the experiment page and the live display it holds. The
// layout and drawing cases call ComputePanelGrid, PlacePanel, TSubjectPanel and the TLiveDisplay
// statics directly.
class RecordWindowTest : public QObject {
    Q_OBJECT
private slots:
    // With 32 subjects, all 64 AD inputs are taken, two per subject. The last AD row, 63, holds
    // port 63 for subject 32. Column 0 of the subject grid holds the headings "Subject" and
    // "Channels", so subject N sits in column N.
    void ANewWindowHas32SubjectsOnEveryInput() {
        TRecordRig rig(32);
        auto* page = rig.Daq->ConfigurationPage();
        QCOMPARE(page->SubjectBox()->title(), QString("32 Subjects"));
        QCOMPARE(page->ChannelListLabel()->text(), QString("AD Channel List: 64 Used; 0 Not Used."));
        QCOMPARE(Cell(page->ADConfigSG(), 63, 3), QString("63"));
        QCOMPARE(Cell(page->ADConfigSG(), 63, 1), QString("32"));
        QCOMPARE(Cell(page->SubjectChSG(), 0, 0), QString("Subject"));
        QCOMPARE(Cell(page->SubjectChSG(), 1, 0), QString("Channels"));
        QCOMPARE(Cell(page->SubjectChSG(), 0, 32), QString("32"));
        // No free input: adding a subject or a channel does nothing.
        page->AddSubjectClick();
        // With no free input, selecting a type cell and asking for another channel is refused just
        // as the added subject was. The counts below stay at 32 subjects, 64 channels and 32
        // panels.
        page->TypeCellClick(0);
        page->AddChannelClick();
        QCOMPARE(rig.Setup().SubjectCount(), 32);
        QCOMPARE(rig.Setup().Config().UsedADChannels, 64);
        QCOMPARE(rig.Daq->LiveDisplay()->PanelCount(), 32);
    }

    // Eight subjects use inputs 0 to 15 and leave 48 free. Subject 8 is in column 8 with 2
    // channels, column 9 is empty, and AD row 16 is the first empty one. The live display and the
    // Experiment tab's subject grid follow the same count.
    void Set8RebuildsGridsPanelsAndTheExperimentTab() {
        TRecordRig rig(8);
        auto* page = rig.Daq->ConfigurationPage();
        QCOMPARE(page->SubjectBox()->title(), QString("8 Subjects"));
        QCOMPARE(page->ChannelListLabel()->text(), QString("AD Channel List: 16 Used; 48 Not Used."));
        QCOMPARE(Cell(page->SubjectChSG(), 0, 8), QString("8"));
        QCOMPARE(Cell(page->SubjectChSG(), 1, 8), QString("2"));
        QCOMPARE(Cell(page->SubjectChSG(), 0, 9), QString());
        QCOMPARE(Cell(page->ADConfigSG(), 15, 3), QString("15"));
        QCOMPARE(Cell(page->ADConfigSG(), 16, 3), QString());
        QCOMPARE(rig.Daq->LiveDisplay()->PanelCount(), 8);
        QCOMPARE(rig.Daq->ExperimentPage()->SubjectSG()->rowCount(), 8);
        QCOMPARE(Cell(rig.Daq->ExperimentPage()->SubjectSG(), 7, 1), QString("Subject8"));
        // One more subject takes the next two inputs.
        page->AddSubjectClick();
        // The ninth subject takes AD rows 16 and 17, so row 17 holds port 17. The panels and the
        // Experiment grid grow to 9 with it.
        QCOMPARE(page->SubjectBox()->title(), QString("9 Subjects"));
        QCOMPARE(Cell(page->ADConfigSG(), 17, 3), QString("17"));
        QCOMPARE(rig.Daq->LiveDisplay()->PanelCount(), 9);
        QCOMPARE(rig.Daq->ExperimentPage()->SubjectSG()->rowCount(), 9);
    }

    // Clicking column 3 selects subject index 2, and the editor title names it with 1-based
    // numbers. Column 0 (the headings), column 9 (past the eighth subject) and column 32 leave
    // that selection as it was.
    void AClickOnAHeadingSelectsNoSubject() {
        TRecordRig rig(8);
        auto* page = rig.Daq->ConfigurationPage();
        page->SubjectCellClick(3);
        QCOMPARE(rig.Setup().CurrentSubject(), 2);
        QCOMPARE(page->EditorBox()->title(), QString("Subject 3; Channel 1"));
        for (int column : {0, 9, 32}) {
            page->SubjectCellClick(column);
            QCOMPARE(rig.Setup().CurrentSubject(), 2);
        }
        // AD rows list the channels in order, two per subject. Row 7 is therefore subject index 7
        // / 2 = 3 and channel index 7 % 2 = 1. Row 40 lies past the 16 used rows and selects
        // nothing.
        page->ChannelCellClick(40);  // an empty row
        QCOMPARE(rig.Setup().CurrentSubject(), 2);
        page->ChannelCellClick(7);  // subject 4, channel 2
        QCOMPARE(rig.Setup().CurrentSubject(), 3);
        QCOMPARE(rig.Setup().CurrentChannel(), 1);
        QCOMPARE(page->EditorBox()->title(), QString("Subject 4; Channel 2"));
    }

    // "12x" is not a number, so the whole edit is refused: SetThisChannelClick returns false and
    // an "Error Message" prompt is recorded. The name and InLow typed beside it are not applied,
    // and the grid still shows "EEG".
    void AFieldThatIsNotANumberChangesNothing() {
        TRecordRig rig(8);
        auto* page = rig.Daq->ConfigurationPage();
        page->ChannelCellClick(2);  // subject 2, channel 1
        page->NameEdit()->setText("Cortex");
        page->InLowEdit()->setText("10");
        page->OutHighEdit()->setText("12x");
        QVERIFY(!page->SetThisChannelClick());
        QVERIFY(!rig.Prompt.Asked.empty());
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Error Message"));
        const TADChannelConfig& ch = rig.Setup().Subjects()[1].ADChannels[0];
        QCOMPARE(QString::fromStdString(ch.Name.Str()), QString("EEG"));
        QCOMPARE(ch.InLow, 0.0);
        QCOMPARE(Cell(page->ADConfigSG(), 2, 5), QString("EEG"));

        // Mended, the whole editor applies: slope (500000 - 0) / (100 - 10).
        page->OutHighEdit()->setText("450000");
        // Once every field reads as a number, the name, InLow and the slope derived from the
        // ranges apply together. Column 5 of the AD grid shows the name, column 8 shows InLow and
        // column 12 shows the slope.
        QVERIFY(page->SetThisChannelClick());
        QCOMPARE(QString::fromStdString(ch.Name.Str()), QString("Cortex"));
        QCOMPARE(ch.Slope, 5000.0);
        QCOMPARE(Cell(page->ADConfigSG(), 2, 5), QString("Cortex"));
        QCOMPARE(Cell(page->ADConfigSG(), 2, 8), QString("10"));
        QCOMPARE(Cell(page->ADConfigSG(), 2, 12), QString("5000"));
    }

    // Row 0 is subject 1, channel 1, on port 0. With 8 subjects, ports 0 to 15 are all in use, so
    // port 5 belongs to another channel. The edit is refused with an error, and ADPort stays 0.
    void APortTakenByAnotherChannelIsRefused() {
        TRecordRig rig(8);
        auto* page = rig.Daq->ConfigurationPage();
        page->ChannelCellClick(0);
        page->PortList()->setEditText("5");
        QVERIFY(!page->SetThisChannelClick());
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Error Message"));
        QCOMPARE(rig.Setup().Subjects()[0].ADChannels[0].ADPort, 0);
    }

    // The configuration is saved through the main window's File Save with a scripted path, then
    // reloaded through File Open. The reload must bring back 8 subjects, the "Frontal" name on AD
    // row 4, and the rebuilt panels and Experiment grid. The save and open dialogs' filter strings
    // are each checked exactly as they stand, capitals included.
    void ConfigurationsGoThroughTheMainWindowsFileCommands() {
        TRecordRig rig(8);
        auto* page = rig.Daq->ConfigurationPage();
        page->ChannelCellClick(4);  // subject 3, channel 1
        page->NameEdit()->setText("Frontal");
        QVERIFY(page->SetThisChannelClick());
        const QString path = QString::fromStdString(rig.Dir.File("eight.cfg"));
        rig.Main->SaveDialog().ScriptNextPath(path);
        rig.Main->FileSave();
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(rig.Main->SaveDialog().Filter, QString("config file (*.cfg)|*.cfg"));

        // Moving to 16 subjects first makes the reload visible: a load that left the set-up alone
        // would still show 16.
        page->SetSubjects(16);
        QCOMPARE(rig.Setup().SubjectCount(), 16);
        rig.Main->OpenDialog().ScriptNextPath(path);
        rig.Main->FileOpen();
        QCOMPARE(rig.Main->OpenDialog().Filter, QString("Config file (*.cfg)|*.cfg"));
        QCOMPARE(rig.Setup().SubjectCount(), 8);
        QVERIFY(rig.Setup().ConfigLoaded());
        QCOMPARE(page->SubjectBox()->title(), QString("8 Subjects"));
        QCOMPARE(Cell(page->ADConfigSG(), 4, 5), QString("Frontal"));
        QCOMPARE(Cell(page->ADConfigSG(), 16, 3), QString());
        QCOMPARE(rig.Daq->LiveDisplay()->PanelCount(), 8);
        QCOMPARE(rig.Daq->ExperimentPage()->SubjectSG()->rowCount(), 8);

        // Save As writes the same set-up under another name.
        const QString other = QString::fromStdString(rig.Dir.File("copy"));
        // Save As is given a path with no extension, and the file is expected with ".cfg" added.
        rig.Main->SaveDialog().ScriptNextPath(other);
        rig.Main->FileSaveAs();
        QVERIFY(QFileInfo::exists(other + ".cfg"));
    }

    // A path to a file that does not exist leaves the 8-subject set-up in place. ConfigLoaded
    // stays false and an error prompt is recorded.
    void AFileThatDoesNotLoadLeavesTheSetUp() {
        TRecordRig rig(8);
        rig.Main->OpenDialog().ScriptNextPath(QString::fromStdString(rig.Dir.File("missing.cfg")));
        rig.Main->FileOpen();
        QCOMPARE(rig.Setup().SubjectCount(), 8);
        QVERIFY(!rig.Setup().ConfigLoaded());
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Error Message"));
    }

    // A typed name goes into column 1 of the Experiment grid, and the file-name column 2 shows it
    // with the suffix the grid adds. FileNameButton(0) switches column 2 to the bare name.
    // SubjectName and the live panel keep the subject's own name.
    void TypedNamesBecomeFileNames() {
        TRecordRig rig(4);
        auto* page = rig.Daq->ExperimentPage();
        QVERIFY(page->EditGridName(2, "RatC"));
        QCOMPARE(page->SubjectSG()->item(2, 2)->text(), QString("RatC-20261212"));
        QCOMPARE(page->SubjectSG()->item(2, 1)->text(), QString("RatC"));
        // The typed name names the files only: the subject's name, on its
        // live panel, stays.
        QCOMPARE(QString::fromStdString(rig.Setup().Subjects()[2].Info.SubjectName.Str()), QString("Subject3"));
        QVERIFY(rig.Daq->LiveDisplay()->Panel(2)->StatusLabel()->text().startsWith("Subject3 Off   "));
        page->FileNameButton(0)->click();
        QCOMPARE(page->SubjectSG()->item(2, 2)->text(), QString("RatC"));
        // A name that leads out of the folder is refused with its reason.
        QVERIFY(!page->EditGridName(1, "../up"));
        // The refused name leaves row 1's column 1 at its default "Subject2".
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Error Message"));
        QCOMPARE(page->SubjectSG()->item(1, 1)->text(), QString("Subject2"));
        // Typing into the grid goes the same way.
        page->SubjectSG()->item(3, 1)->setText("RatD");
        // QTRY_COMPARE keeps processing events until the text matches or the timeout ends. The
        // check therefore holds whether the edit in the grid is handled at once or on a later pass
        // of the event loop.
        QTRY_COMPARE(page->SubjectSG()->item(3, 2)->text(), QString("RatD"));
    }

    // In cascade timing, the schedule spinner appears with its maximum equal to the subject count
    // (4). Choosing 3 also selects subject index 2 on the configuration page. The OK button
    // applies the start time to that subject only: row 2 gets 10:00, while row 1 keeps 08:00:00.
    // Going back to synchronized hides the spinner again.
    void CascadeSchedulesOneSubjectAtATime() {
        TRecordRig rig(4);
        auto* page = rig.Daq->ExperimentPage();
        QCOMPARE(page->ScheduleLabel()->text(), QString("Set for All Subjects"));
        QVERIFY(!page->ScheduleSpinner()->isVisibleTo(page));
        page->TimingButton(TRecordRig::kCascade)->click();
        QCOMPARE(page->ScheduleLabel()->text(), QString("Set for Subject 1"));
        QVERIFY(page->ScheduleSpinner()->isVisibleTo(page));
        QCOMPARE(page->ScheduleSpinner()->maximum(), 4);
        page->ScheduleSpinner()->setValue(3);
        QCOMPARE(page->ScheduleLabel()->text(), QString("Set for Subject 3"));
        QCOMPARE(rig.Setup().CurrentSubject(), 2);
        QCOMPARE(rig.Daq->ConfigurationPage()->EditorBox()->title(), QString("Subject 3; Channel 1"));
        page->StartTimePicker()->setTime(QTime(10, 0, 0));
        // The OK button is found through findChild by its object name. If no button bears that
        // name the pointer is null and the test fails there.
        rig.Daq->findChild<QPushButton*>("ScheduleOkButton")->click();
        QCOMPARE(page->SubjectSG()->item(2, 5)->text(), QString("10:00:00"));
        QCOMPARE(page->SubjectSG()->item(1, 5)->text(), QString("08:00:00"));
        page->TimingButton(TRecordRig::kSynchronized)->click();
        QCOMPARE(page->ScheduleLabel()->text(), QString("All Subjects"));
        QVERIFY(!page->ScheduleSpinner()->isVisibleTo(page));
    }

    void LengthSpinnersSetTheRecordingLength() {
        TRecordRig rig(2);
        auto* page = rig.Daq->ExperimentPage();
        QCOMPARE(page->DaysSpinner()->value(), 1);
        // The default length of 1 day gives 86400 / 10 = 8640 save segments.
        QCOMPARE(rig.Setup().Timing.SaveSegCount(), 8640);  // 1 day of 10-second segments
        page->DaysSpinner()->setValue(0);
        page->HoursSpinner()->setValue(2);
        page->SecondsSpinner()->setValue(30);
        QCOMPARE(rig.Setup().Timing.LengthTotalSeconds(), std::int64_t(7230));
        // 0 days, 2 hours and 30 seconds make 7230 s. Choosing "8" gives 7230 / 8 = 903 segments
        // under integer division.
        page->SaveList()->setCurrentIndex(4);  // "8"
        QCOMPARE(rig.Setup().Timing.SaveSegCount(), 7230 / 8);
        // The seconds spinner moves in steps of 10 and stops at 50.
        QCOMPARE(page->SecondsSpinner()->singleStep(), 10);
        QCOMPARE(page->SecondsSpinner()->maximum(), 50);
    }

    void TheBoardIsNamed() {
        TRecordRig rig(2);
        QCOMPARE(rig.Daq->BoardLabel()->text(), QString(TSimulatedBoard::kBoardName));
    }

    // Each row gives subjects, pages and the column choice, then the expected panels per page,
    // columns and rows. In "32 auto 4 pages", 32 / 4 = 8 per page, laid out 4 by 2. In "7, 3
    // columns", 7 panels need ceil(7 / 3) = 3 rows. "no subject" still yields a 1 by 1 grid, and
    // "more pages than subjects" gives one panel per page.
    void PanelGridFollowsTheColumnRules_data() {
        QTest::addColumn<int>("subjects");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        // Worked out by hand from the rules.
        QTest::newRow("8 auto") << 8 << 1 << kAutoColumns << 8 << 4 << 2;
        QTest::newRow("10 auto") << 10 << 1 << kAutoColumns << 10 << 5 << 2;
        QTest::newRow("3 auto") << 3 << 1 << kAutoColumns << 3 << 3 << 1;
        QTest::newRow("6 auto") << 6 << 1 << kAutoColumns << 6 << 3 << 2;
        QTest::newRow("12 auto") << 12 << 1 << kAutoColumns << 12 << 4 << 3;
        QTest::newRow("20 auto") << 20 << 1 << kAutoColumns << 20 << 5 << 4;
        QTest::newRow("32 auto") << 32 << 1 << kAutoColumns << 32 << 4 << 8;
        QTest::newRow("32 auto 4 pages") << 32 << 4 << kAutoColumns << 8 << 4 << 2;
        QTest::newRow("9 auto 3 pages") << 9 << 3 << kAutoColumns << 3 << 3 << 1;
        QTest::newRow("2 columns, 1 per page") << 4 << 4 << 2 << 1 << 1 << 1;
        QTest::newRow("more pages than subjects") << 2 << 4 << 2 << 1 << 1 << 1;
        QTest::newRow("32, 2 columns") << 32 << 1 << 2 << 32 << 2 << 16;
        QTest::newRow("7, 3 columns") << 7 << 1 << 3 << 7 << 3 << 3;
        QTest::newRow("no subject") << 0 << 1 << kAutoColumns << 1 << 1 << 1;
    }
    // QTEST compares each field with the current row's column of the named name.
    void PanelGridFollowsTheColumnRules() {
        QFETCH(int, subjects);
        QFETCH(int, pages);
        QFETCH(int, choice);
        const TPanelGrid g = ComputePanelGrid(subjects, pages, choice);
        QTEST(g.PerPage, "perPage");
        QTEST(g.Columns, "columns");
        QTEST(g.Rows, "rows");
    }

    // With 8 per page in a 4 by 2 grid, each cell of an 800 by 600 area is 200 by 300. Panel 5 is
    // on page 0 at column 5 % 4 = 1 and row 5 / 4 = 1, which is (200, 300). Panel 9 is index 9 - 8
    // = 1 on page 1, at column 1 and row 0, which is (200, 0).
    void PanelsArePlacedByPageColumnAndRow() {
        const TPanelGrid g = ComputePanelGrid(16, 2, kAutoColumns);  // 8 per page, 4 x 2
        const TPanelPlace p5 = PlacePanel(g, 5, 800, 600);
        QCOMPARE(p5.Page, 0);
        QCOMPARE(QRect(p5.Left, p5.Top, p5.Width, p5.Height), QRect(200, 300, 200, 300));
        const TPanelPlace p9 = PlacePanel(g, 9, 800, 600);
        QCOMPARE(p9.Page, 1);
        QCOMPARE(QRect(p9.Left, p9.Top, p9.Width, p9.Height), QRect(200, 0, 200, 300));
        // A minimised window gives empty panels, not a division by zero.
        const TPanelPlace empty = PlacePanel(g, 3, 0, 0);
        QCOMPARE(QRect(empty.Left, empty.Top, empty.Width, empty.Height), QRect(0, 0, 0, 0));
    }

    // With one display page, tab 2 is visible and tab 3 is not. Setting 2 pages shows tab 3 and
    // still hides tab 4. The 8 panels then split 4 per page, so panel 3 ends the first
    // DisplayPanel and panel 4 starts the second. Back on one page, auto columns gives 4 by 2, so
    // panel 5 is at column 1, row 1.
    void PagesAndColumnsOfTheWindow() {
        TRecordRig rig(8);
        TLiveDisplay* live = rig.Daq->LiveDisplay();
        QTabWidget* tabs = rig.Daq->PageControl();
        QVERIFY(tabs->isTabVisible(2));
        QVERIFY(!tabs->isTabVisible(3));
        rig.Daq->PageSpinner()->setValue(2);
        QVERIFY(tabs->isTabVisible(3));
        QVERIFY(!tabs->isTabVisible(4));
        QCOMPARE(live->Grid().PerPage, 4);
        QCOMPARE(live->Panel(3)->parentWidget(), live->DisplayPanel(0));
        QCOMPARE(live->Panel(4)->parentWidget(), live->DisplayPanel(1));
        rig.Daq->PageSpinner()->setValue(1);
        rig.Daq->ColumnButton(kAutoColumns)->click();
        QCOMPARE(live->Grid().Columns, 4);
        const QWidget* panel = live->DisplayPanel(0);
        QCOMPARE(live->Panel(5)->geometry(),
                 QRect(panel->width() / 4, panel->height() / 2, panel->width() / 4, panel->height() / 2));
        // The On and Off buttons carry 1-based subject numbers. The stimulation box is shown only
        // once stimulation is switched on.
        QCOMPARE(live->Panel(0)->OnButton()->text(), QString("1 On"));
        QCOMPARE(live->Panel(7)->OffButton()->text(), QString("8 Off"));
        QVERIFY(!live->Panel(0)->StimBox()->isVisibleTo(live->Panel(0)));
        rig.Daq->SetStimulationOn(true);
        QVERIFY(live->Panel(0)->StimBox()->isVisibleTo(live->Panel(0)));
    }

    // ScaleY with "EMG" changes only channel index 1 of each subject, while "ALL" changes both
    // channels. ScaleX up then down lands exactly on 1.0, although 1.025 x 0.975 would be
    // 0.999375. The zoom thus follows a count of steps rather than a running product.
    void DisplayOptionsScaleTheChosenChannels() {
        TRecordRig rig(2);
        TLiveDisplay* live = rig.Daq->LiveDisplay();
        auto& subjects = rig.Setup().Subjects();
        const double eeg = subjects[0].ADChannels[0].ShowScale;
        const double emg = subjects[0].ADChannels[1].ShowScale;
        live->ScaleY(0.95f, "EMG");
        QCOMPARE(subjects[1].ADChannels[0].ShowScale, eeg);
        QCOMPARE(subjects[1].ADChannels[1].ShowScale, emg * 0.95f);
        live->ScaleY(1.05f, "ALL");
        QCOMPARE(subjects[1].ADChannels[0].ShowScale, eeg * 1.05f);
        QCOMPARE(live->Options().YZoom, 200.0f);  // no subject of an old file
        live->ScaleX(1.025f);
        QCOMPARE(live->Options().XZoom, 1.025f);  // widens from the start
        live->ScaleX(0.975f);
        QCOMPARE(live->Options().XZoom, 1.0f);
        // The show list of the "Experiment" tab sets the shown seconds.
        rig.Daq->ExperimentPage()->ShowList()->setCurrentIndex(2);  // "4"
        QCOMPARE(rig.Daq->ShowLengthSpinner()->value(), 4);
        QCOMPARE(live->Options().ShowSeconds, 4);
    }

    // X -- then X ++ and Y ++ then Y -- return the scales exactly; both
    // stop at their bounds.
    void TheDisplayScalesAreBoundedAndReversible() {
        TRecordRig rig(2);
        TLiveDisplay* live = rig.Daq->LiveDisplay();
        auto& ch = rig.Setup().Subjects()[1].ADChannels[0];
        const double scale = ch.ShowScale;
        QVERIFY(scale > 0);
        // Calls f the given number of times, like repeated presses of one button.
        auto press = [](int times, auto f) {
            for (int i = 0; i < times; ++i) f();
        };
        press(10, [&] { live->ScaleX(0.975f); });
        // Ten X -- presses give exactly 0.975^10, and ten X ++ presses return exactly 1.0, as a
        // step count read back as a power would.
        QCOMPARE(live->Options().XZoom, static_cast<float>(std::pow(0.975, 10)));
        press(10, [&] { live->ScaleX(1.025f); });
        QCOMPARE(live->Options().XZoom, 1.0f);
        // A hundred presses stop at kStretchSteps, the bound on the shrinking side.
        press(100, [&] { live->ScaleX(0.975f); });
        QCOMPARE(live->Options().XZoom, static_cast<float>(std::pow(0.975, TLiveDisplay::kStretchSteps)));

        press(10, [&] { live->ScaleY(0.95f, "ALL"); });
        // Y follows the same rule, counting from the channel's scale. One step up after ten down
        // and ten up gives scale x 1.05, not a product of rounded factors.
        QCOMPARE(ch.ShowScale, scale * static_cast<float>(std::pow(0.95, 10)));
        press(10, [&] { live->ScaleY(1.05f, "ALL"); });
        QCOMPARE(ch.ShowScale, scale);
        live->ScaleY(1.05f, "ALL");
        QCOMPARE(ch.ShowScale, scale * 1.05f);  // one step as the first press gives it
        live->ScaleY(0.95f, "ALL");
        QCOMPARE(ch.ShowScale, scale);
        // Both directions of Y are bounded by kScaleSteps. Two hundred presses up from the lower
        // bound therefore reach the upper bound, not 200 steps past it.
        press(100, [&] { live->ScaleY(0.95f, "ALL"); });
        QCOMPARE(ch.ShowScale, scale * static_cast<float>(std::pow(0.95, TLiveDisplay::kScaleSteps)));
        press(200, [&] { live->ScaleY(1.05f, "ALL"); });
        QCOMPARE(ch.ShowScale, scale * static_cast<float>(std::pow(1.05, TLiveDisplay::kScaleSteps)));
        // A scale set in the channel grid is where the steps count from.
        ch.ShowScale = 123.0;
        // After a scale is set by hand to 123, one step down and one up return exactly 123, so the
        // count restarts from the new value.
        live->ScaleY(0.95f, "ALL");
        live->ScaleY(1.05f, "ALL");
        QCOMPARE(ch.ShowScale, 123.0);
    }

    // A long channel name keeps its room: the trace begins right of it.
    // The widest stretch a panel takes: the largest number of x 1.025 steps
    // whose traces, ending at (width - 140) x 1.025^steps, stay left of the
    // border at width - 1 (worked by hand: 360 x 1.025^13 = 496.3 <= 498 <
    // 360 x 1.025^14 = 508.7), at most 28; none when no trace fits.
    void TheWidestStretchKeepsTheTracesOnThePanel_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("steps");
        QTest::newRow("500") << 500 << 13;
        // 810 x 1.025^6 = 939.4 <= 948 < 810 x 1.025^7 = 962.8
        QTest::newRow("950") << 950 << 6;
        // 205 x 1.025^20 = 335.9 <= 343 < 205 x 1.025^21 = 344.3
        QTest::newRow("345") << 345 << 20;
        // A width of 160 leaves a span of 20. Even 20 x 1.025^28, about 39.9, stays far inside the
        // border, so the bound of 28 decides rather than the border.
        QTest::newRow("160, bounded") << 160 << 28;
        // A width of 140 leaves no span for a trace, so no stretch is allowed.
        QTest::newRow("140, no trace") << 140 << 0;
    }
    void TheWidestStretchKeepsTheTracesOnThePanel() {
        QFETCH(int, width);
        QFETCH(int, steps);
        QCOMPARE(TLiveDisplay::MaxStretchSteps(width), steps);
    }

    // "X ++" widens the traces from the start (x 1.025 a press) up to the
    // panel's border and never past it, also when the panels get wider or
    // narrower afterwards.
    void XWidensFromTheStartAndKeepsTheTracesOnThePanel() {
        TRecordRig rig(8);
        rig.Prepare(60, TRecordRig::kInstant);
        TLiveDisplay* live = rig.Daq->LiveDisplay();
        rig.Daq->ColumnButton(4)->click();
        rig.Daq->RunButtonClick();
        rig.Advance(12000);
        live->SetShowFFT(false);  // no spectrum bars: the trace is the rightmost ink
        TSubjectPanel* panel = live->Panel(0);
        // The rightmost inked column left of the border, in the traces' rows.
        auto traceEnd = [&] {
            const QImage& c = panel->Image()->Canvas();
            for (int x = c.width() - 2; x > 0; --x)
                if (DarkPixels(c, QRect(x, 41, 1, c.height() - 43)) > 0) return x;
            return 0;
        };
        const int w = panel->width();
        const int start = traceEnd();
        // Unstretched, the trace ends one pixel left of width - 140, give or take one.
        QVERIFY2(std::abs(start - (w - 141)) <= 1, qPrintable(QString("%1 of %2").arg(start).arg(w)));
        QPushButton* xUp = nullptr;
        for (QPushButton* b : rig.Daq->findChildren<QPushButton*>())
            if (b->text() == "X ++") xUp = b;
        QVERIFY(xUp);
        xUp->click();
        QCOMPARE(live->Options().XZoom, 1.025f);
        const int once = traceEnd();
        // (w - 140) x 1.025 - 1, to a pixel.
        QVERIFY2(std::abs(once - static_cast<int>((w - 140) * 1.025 - 1)) <= 1, qPrintable(QString::number(once)));
        // A hundred presses exceed any allowed step count, so the stretch settles at the panel's
        // limit.
        for (int i = 0; i < 100; ++i) xUp->click();
        const float most = live->Options().XZoom;
        QVERIFY(most > 1.025f);
        QVERIFY2(traceEnd() <= w - 2, qPrintable(QString("%1 of %2").arg(traceEnd()).arg(w)));
        // One more step would have crossed the border.
        QVERIFY((w - 140) * most * 1.025 > w - 2);
        // Wider panels have less room to stretch into: the stretch comes down.
        rig.Daq->ColumnButton(1)->click();
        // One column makes the panels wider, and MaxStretchSteps allows fewer steps for a wider
        // panel (13 at width 500 against 6 at 950). The zoom is lowered to fit, yet still one step
        // short of crossing the border.
        const int wide = panel->width();
        QVERIFY(wide > w);
        QVERIFY(live->Options().XZoom < most);
        QVERIFY2(traceEnd() <= wide - 2, qPrintable(QString("%1 of %2").arg(traceEnd()).arg(wide)));
        QVERIFY((wide - 140) * live->Options().XZoom * 1.025 > wide - 2);
        // Ok is queued as the answer to any prompt that Stop raises during the run.
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
    }

    // The same panel is drawn twice: with Rate 0 only the name appears, and with Rate 128 the name
    // and trace appear together. One channel in a 250-high panel gives a single 200-high row with
    // its baseline at 140. Every pixel of the name's box must match between the two images, and
    // more than 100 dark pixels must lie on the baseline between the name and the span end at 500
    // - 140 = 360.
    void TracesLeaveTheChannelNamesReadable() {
        QWidget host;
        TSubjectPanel panel(0, &host);
        TTraceOptions options;
        TFileConfig subject;
        subject.Info.VersionCode = 2200;
        subject.SetADNumber(1);
        auto& ch = subject.ADChannels[0];
        ch.Name = "FrontalEEG";
        ch.DataType = kDataInt16;
        ch.ShowScale = 100;
        ch.History16.assign(128 * 60, 0);  // a flat trace along the name's line
        panel.Place(QRect(0, 0, 500, 250), false);
        ch.Rate = 0;  // the name alone
        panel.DrawTraces(subject, options);
        const QImage nameOnly = panel.Image()->Canvas().copy();
        ch.Rate = 128;
        panel.DrawTraces(subject, options);
        const QImage& both = panel.Image()->Canvas();
        const QFontMetrics metrics(panel.Image()->font());
        const int y = 200 / 2 + 40;  // the baseline of the only row
        const QRect name(10, y - 6, metrics.horizontalAdvance("FrontalEEG"), metrics.height());
        for (int x = name.left(); x <= name.right(); ++x)
            for (int r = name.top(); r <= name.bottom(); ++r)
                QVERIFY2(both.pixel(x, r) == nameOnly.pixel(x, r), qPrintable(QString("%1,%2").arg(x).arg(r)));
        // The trace is there, right of the name.
        QVERIFY(DarkPixels(both, QRect(name.right() + 1, y, 360 - name.right() - 1, 1)) > 100);
    }

    // Two channels in a 250-high panel give rows of (250 - 50) / 2 = 100. ShowScale 0 still draws
    // a flat line at baseline 90 instead of dividing by zero. The second channel's value of 100
    // sits at 165, leaving its baseline at 190 light. The calls after the image checks pass simply
    // by not crashing: no channels, zero size, a height of 30, YZoom 0 with an older version code,
    // and ShowSeconds 0.
    void DrawingGuardsEmptyAndDegenerateCases() {
        QWidget host;
        TSubjectPanel panel(0, &host);
        TTraceOptions options;
        TFileConfig subject;
        subject.Info.VersionCode = 2200;
        for (auto& ch : subject.ADChannels) {
            ch.Rate = 128;
            ch.DataType = kDataInt16;
            ch.History16.assign(128 * 60, 100);
        }
        subject.ADChannels[0].ShowScale = 0;    // flat at its baseline
        subject.ADChannels[1].ShowScale = 400;  // 100 x (100 / 400) = 25 px above its baseline
        panel.Place(QRect(0, 0, 400, 250), false);
        panel.DrawTraces(subject, options);
        const QImage& image = panel.Image()->Canvas();
        // rowH = (250 - 50) / 2 = 100; baselines at 90 and 190.
        QVERIFY(qGray(image.pixel(200, 90)) < 128);
        QVERIFY(qGray(image.pixel(200, 165)) < 128);
        QVERIFY(qGray(image.pixel(200, 190)) >= 128);
        QCOMPARE(DarkPixels(image, QRect(60, 91, 180, 70)), 0);
        // The trace ends at span = 400 - 140 = 260; no bars without a recording.
        QCOMPARE(DarkPixels(image, QRect(262, 41, 130, 200)), 0);

        // No channel, no size, no room: nothing drawn, nothing divided by zero.
        TFileConfig none;
        none.SetADNumber(0);
        panel.DrawTraces(none, options);
        panel.Place(QRect(0, 0, 0, 0), false);
        panel.DrawTraces(subject, options);
        panel.Place(QRect(0, 0, 300, 30), false);
        panel.DrawTraces(subject, options);
        options.YZoom = 0;
        subject.Info.VersionCode = 2100;
        panel.Place(QRect(0, 0, 300, 200), false);
        panel.DrawTraces(subject, options);
        options.ShowSeconds = 0;
        panel.DrawTraces(subject, options);
    }

    void TracesStayConnectedWhateverTheirDensity_data() {
        QTest::addColumn<int>("showSeconds");
        QTest::addColumn<int>("width");
        // A width of 900 gives a span of 760, with columns 45 to 760 holding 128 samples. In the
        // other row, 300 gives a span of 160 for 7680 samples.
        QTest::newRow("fewer samples than pixels") << 1 << 900;   // 128 samples over 715 columns
        QTest::newRow("many samples per pixel") << 60 << 300;     // 7680 samples over 115 columns
    }
    void TracesStayConnectedWhateverTheirDensity() {
        QFETCH(int, showSeconds);
        QFETCH(int, width);
        QWidget host;
        TSubjectPanel panel(0, &host);
        TTraceOptions options;
        options.ShowSeconds = showSeconds;
        TFileConfig subject;
        subject.Info.VersionCode = 2200;
        subject.SetADNumber(1);
        auto& ch = subject.ADChannels[0];
        ch.Rate = 128;
        ch.DataType = kDataInt16;
        ch.ShowScale = 100;
        ch.History16.resize(128 * 60);
        // A 3 Hz sine of 60 counts: up to 200 x 60 / 100 = 120 px peak to peak... kept inside the row.
        for (std::size_t i = 0; i < ch.History16.size(); ++i)
            ch.History16[i] = static_cast<std::int16_t>(std::lround(30 * std::sin(2 * M_PI * 3 * i / 128.0)));
        panel.Place(QRect(0, 0, width, 250), false);
        panel.DrawTraces(subject, options);
        const QImage& image = panel.Image()->Canvas();
        // rowH = 200, baseline 140, scale 2: the trace runs between y 80 and 200,
        // every column from 45 to the last point's is inked, and nothing outside.
        const int span = width - 140;
        const int m = 128 * showSeconds;
        // The last point's column is 45 + (m - 1) x (span - 45) / m. For 900 and 1 s this is 45 +
        // 127 x 715 / 128, about 754. For 300 and 60 s it is 45 + 7679 x 115 / 7680, about 159.
        // Every column up to there must be inked, so lines join sparse samples and dense samples
        // leave no gaps.
        const int lastX = static_cast<int>(45 + (m - 1) * double(span - 45) / m);
        for (int x = 45; x <= lastX; ++x) QVERIFY2(DarkPixels(image, QRect(x, 78, 1, 125)) > 0, qPrintable(QString::number(x)));
        // There is no ink above y 77, none from y 204 down, and none right of the span, apart from
        // the border column.
        QCOMPARE(DarkPixels(image, QRect(45, 41, span - 45, 36)), 0);
        QCOMPARE(DarkPixels(image, QRect(45, 204, span - 45, 40)), 0);
        QCOMPARE(DarkPixels(image, QRect(span + 1, 41, width - span - 2, 200)), 0);
        // The peaks are reached: y = 140 - 30 x 2 = 80 and 140 + 60 = 200.
        QVERIFY(DarkPixels(image, QRect(45, 80, span - 45, 2)) > 0);
        QVERIFY(DarkPixels(image, QRect(45, 199, span - 45, 2)) > 0);
    }

    // StatusText gives the name, then On or Off from RecordingActive, then days and an unpadded
    // h:m:s. For example, 2 x 86400 + 3 x 3600 + 4 x 60 + 5 = 183845 seconds reads "2 day 3:4:5".
    void StatusLineShowsNameStateAndTime() {
        TFileConfig s;
        s.Info.SubjectName = "Rat7";
        s.SecondsRecorded = 2 * 86400 + 3 * 3600 + 4 * 60 + 5;
        s.RecordingActive = 1;
        QCOMPARE(TLiveDisplay::StatusText(s), QString("Rat7 On   2 day 3:4:5"));
        s.RecordingActive = 0;
        s.SecondsRecorded = 59;
        QCOMPARE(TLiveDisplay::StatusText(s), QString("Rat7 Off   0 day 0:0:59"));
    }
};

// QTEST_MAIN creates the application object and runs every slot. The .moc include supplies the
// Q_OBJECT code for a class declared in this .cpp.
QTEST_MAIN(RecordWindowTest)
#include "RecordWindowTest.moc"
