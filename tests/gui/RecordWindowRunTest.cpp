// The Record window's recording: Run on the simulated board, the live
// panels, "N On" / "N Off" / "Stim", Stop and closing with both answers,
// the files left in the folder, and the time a tick with its drawing takes.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <numeric>

#include "RecordWindowRig.h"
#include "app/TimerUnit.h"
#include "recording/FileConfig.h"
#include "simulation/SimulatedBoard.h"
#include "recording/StimulationData.h"
#include "widgets/FileDialog.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

// Sanitized builds run several times slower: their timings are reported only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool kTimed = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
// Clang exposes sanitizers through __has_feature rather than the GCC macros, so a sanitized Clang
// build also turns the timing check off and only prints its numbers.
constexpr bool kTimed = false;
#else
// __has_feature exists, but neither address nor undefined-behaviour sanitizing is on, so the 100
// ms limit is enforced.
constexpr bool kTimed = true;
#endif
#else
// No GCC sanitizer macro and no __has_feature to ask, so the build is treated as unsanitized and
// timed.
constexpr bool kTimed = true;
#endif

// The prompt texts are compared whole against what the scripted prompt records, so any change of
// wording must be made here as well.
const std::string kTurnOff = "Recording has not finished. Turn Off?";
const std::string kQuit = "Recording has not finished. Quit?";
// A notice, not a question: tests count how often it appears in rig.Notices to prove it is given
// once per run.
const QString kFinished = "Recording has finished.";

// Blocks of a recording file as a reader finds them; -1 when it does not open.
std::int64_t BlocksIn(const std::string& path) {
    TRecordingConfig config;
    TFileConfig file;
    // A failed open gives -1, which no expected count matches, so a missing or unreadable file
    // fails the comparison instead of looking like zero blocks.
    if (!OpenRecording(path, config, file).Ok) return -1;
    return file.Info.BlockCount;
}

}  // namespace

// QtTest runs each private slot as one test, each _data slot feeding its namesake row by row;
// every test builds its own TRecordRig, so no state passes from one test to the next.
class RecordWindowRunTest : public QObject {
    Q_OBJECT
private slots:
    // Thirty seconds in Instant mode come to three whole blocks; the checks follow the run from
    // start to finish and on through Stop.
    void AShortRecordingOfEightSubjectsLeavesReadableFiles() {
        TRecordRig rig(8);
        rig.Prepare(30, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        QVERIFY(!rig.Daq->RunButton()->isEnabled());
        QVERIFY(rig.Daq->StopButton()->isEnabled());
        // While a run is on, the buttons that would change the set-up or start a calibration are
        // off; only SD stays usable.
        QVERIFY(!rig.Daq->CalButton()->isEnabled());
        // The set-up is locked; "SD" still brings the protocol window back.
        QVERIFY(!rig.Daq->ConfigurationPage()->AddChannelButton()->isEnabled());
        QVERIFY(!rig.Daq->ConfigurationPage()->SetAllButton()->isEnabled());
        QVERIFY(rig.Daq->ConfigurationPage()->SDButton()->isEnabled());
        QVERIFY(!rig.Daq->ExperimentPage()->isEnabled());
        QVERIFY(rig.Main->TimerForm()->DaqTimer()->isActive());
        QCOMPARE(rig.Daq->PageControl()->currentIndex(), 2);  // the first display page
        // Column 9 of the Experiment grid carries the file status while a run is on, and column 2
        // shows each subject's file name without its extension.
        QCOMPARE(rig.Daq->ExperimentPage()->SubjectSG()->horizontalHeaderItem(9)->text(), QString("Status"));
        QCOMPARE(rig.Daq->ExperimentPage()->SubjectSG()->item(0, 9)->text(), QString("Opened"));
        QCOMPARE(rig.Daq->ExperimentPage()->SubjectSG()->item(0, 2)->text(), QString("Subject1-20261212"));

        // 10.2 s: just past the first whole ten seconds, so the status line reads 0:0:10.
        rig.Advance(10200);
        TLiveDisplay* live = rig.Daq->LiveDisplay();
        QVERIFY2(IsRecordingLine(live->Panel(0)->StatusLabel()->text(), "Subject1 On   0 day 0:0:10"), qPrintable(live->Panel(0)->StatusLabel()->text()));
        QVERIFY2(IsRecordingLine(live->Panel(7)->StatusLabel()->text(), "Subject8 On   0 day 0:0:10"), qPrintable(live->Panel(7)->StatusLabel()->text()));
        // Traces of both channels and the EEG's spectrum bars are drawn.
        const QImage& image = live->Panel(0)->Image()->Canvas();
        const int w = image.width();
        // Each panel's canvas keeps about 50 px of its height for the strip above the traces and
        // splits the rest into two channel rows; e.g. a 450 px high canvas gives rows of 200 px,
        // the first starting at y 41 and the second at y 241.
        const int rowH = (image.height() - 50) / 2;
        // Traces run from x 46 to w - 140, and spectrum bars sit in a 120 px strip that starts 10
        // px further right; with w = 700, traces end at 560 and the bars fill 570 to 690.
        const int span = w - 140;
        QVERIFY(DarkPixels(image, QRect(46, 41, span - 46, rowH - 2)) > 100);
        QVERIFY(DarkPixels(image, QRect(46, 41 + rowH, span - 46, rowH - 2)) > 100);
        QVERIFY(DarkPixels(image, QRect(span + 10, 41, 120, rowH - 2)) > 0);
        QVERIFY(DarkPixels(image, QRect(span + 10, 41 + rowH, 120, rowH - 2)) == 0);  // EMG: no online FFT

        // 10.2 + 24 = 34.2 s in all, more than the 30 s length, so every subject has had time to
        // reach Finished.
        rig.Advance(24000);  // 30 s recorded, then three more seconds close the files
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(rig.Engine().Phase(i), TSubjectPhase::Finished);
            QCOMPARE(BlocksIn(rig.DataFile(i)), std::int64_t(3));
        }
        QCOMPARE(live->Panel(0)->StatusLabel()->text(), QString("Subject1 Finished   0 day 0:0:30"));
        // Every subject has finished: said once, for "Instant" too.
        QCOMPARE(rig.Notices.count(kFinished), 1);

        // Nothing records any more: Stop asks nothing.
        const std::size_t asked = rig.Prompt.Asked.size();
        rig.Daq->StopButtonClick();
        QCOMPARE(rig.Prompt.Asked.size(), asked);
        QVERIFY(!rig.Daq->Recording());
        QVERIFY(rig.Daq->RunButton()->isEnabled());
        QVERIFY(!rig.Daq->StopButton()->isEnabled());
        QVERIFY(rig.Daq->ConfigurationPage()->AddChannelButton()->isEnabled());
        QVERIFY(!rig.Daq->ConfigurationPage()->VideoButton()->isEnabled());  // not built: stays off
        QVERIFY(!rig.Main->TimerForm()->DaqTimer()->isActive());
    }

    // No rig here: a real main window, the system clock and the timer window's own QTimer, so the
    // test proves the 100 ms timer really drives the engine without the manual stepping used
    // elsewhere.
    void TheAcquisitionTimerDrivesTheEngineOnTheSystemClock() {
        TTempDir dir;
        TScriptedPrompt prompt;
        TMainForm main;
        // The prompt must be in place before Run, since Stop below answers a question through it.
        main.RecordContext().Prompt = &prompt;  // the system clock, the timer window's 100 ms timer
        main.show();
        main.RecordClick();
        TDaqForm* daq = main.RecordWindow();
        daq->ConfigurationPage()->SetSubjects(2);
        daq->ExperimentPage()->SetFolder(QString::fromStdString(dir.Path()));
        daq->ExperimentPage()->SetTimingMode(TRecordRig::kInstant);
        daq->RunButtonClick();
        QVERIFY(daq->Recording());
        QCOMPARE(main.TimerForm()->DaqTimer()->interval(), 100);
        // QTRY_VERIFY_WITH_TIMEOUT lets the event loop run until two seconds have been processed,
        // failing after 5 s of real time.
        QTRY_VERIFY_WITH_TIMEOUT(daq->Engine().SecondsProcessedTotal() >= 2, 5000);
        QVERIFY(daq->DrawCount() >= 1);
        QVERIFY(daq->LiveDisplay()->Panel(0)->StatusLabel()->text().startsWith("Subject1 On   0 day 0:0:"));
        prompt.Answers = {TPromptAnswer::Ok};
        daq->StopButtonClick();
        QVERIFY(!daq->Recording());
    }

    // The rig's clock is moved by hand here, so one StepAcquisition has to catch up on several
    // seconds at once.
    void ACatchUpIsDrawnOnce() {
        TRecordRig rig(4);
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        rig.Advance(3000);
        const int draws = rig.Daq->DrawCount();
        const auto processed = rig.Engine().SecondsProcessedTotal();
        QVERIFY(draws >= 2);
        // Five seconds pass with no tick; the next single tick must process all five and draw the
        // display just once, not once per second.
        rig.Clock.Advance(5000);
        rig.Daq->StepAcquisition();
        QCOMPARE(rig.Engine().SecondsProcessedTotal(), processed + 5);
        QCOMPARE(rig.Daq->DrawCount(), draws + 1);
        // A tick without a new second draws nothing.
        rig.Daq->StepAcquisition();
        QCOMPARE(rig.Daq->DrawCount(), draws + 1);
    }

    // With no timing, Run opens the files but leaves each subject Waiting until its panel's On
    // button is pressed.
    void FinishedIsShownOnceAfterManualStarts() {
        TRecordRig rig(3);
        rig.Prepare(20, TRecordRig::kNoTiming);
        rig.Daq->RunButtonClick();
        rig.Advance(2000);
        for (int i = 0; i < 3; ++i) QCOMPARE(rig.Engine().Phase(i), TSubjectPhase::Waiting);
        TLiveDisplay* live = rig.Daq->LiveDisplay();
        // "N On" asks first; Cancel starts nothing.
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        live->Panel(1)->OnButton()->click();
        QCOMPARE(rig.Engine().Phase(1), TSubjectPhase::Waiting);
        QCOMPARE(rig.Prompt.Asked.back().Text, std::string("Over write recording timing?"));
        // Clicking a panel's button selects that subject even when the question is cancelled.
        QCOMPARE(rig.Setup().CurrentSubject(), 1);
        for (int i = 0; i < 3; ++i) live->Panel(i)->OnButton()->click();
        for (int i = 0; i < 3; ++i) QCOMPARE(rig.Engine().Phase(i), TSubjectPhase::Recording);
        QVERIFY2(IsRecordingLine(live->Panel(2)->StatusLabel()->text(), "Subject3 On   0 day 0:0:0"), qPrintable(live->Panel(2)->StatusLabel()->text()));
        // The 20 s length is reached about 22 s after the manual starts; the notice must appear
        // once, and another 10 s must not repeat it.
        rig.Advance(24000);
        QCOMPARE(rig.Notices.count(kFinished), 1);
        rig.Advance(10000);
        QCOMPARE(rig.Notices.count(kFinished), 1);
        // 20 s of recording give two whole blocks per subject.
        for (int i = 0; i < 3; ++i) QCOMPARE(BlocksIn(rig.DataFile(i)), std::int64_t(2));
        rig.Daq->StopButtonClick();
    }

    // Eleven seconds in, each subject has one whole block and a part of the next.
    void NOffAsksAndBothAnswersKeepTheCurrentSubject() {
        TRecordRig rig(4);
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        rig.Advance(11000);
        TLiveDisplay* live = rig.Daq->LiveDisplay();
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        live->Panel(2)->OffButton()->click();
        QCOMPARE(rig.Prompt.Asked.back().Text, kTurnOff);
        QCOMPARE(rig.Engine().Phase(2), TSubjectPhase::Recording);
        // Cancelling Off still makes the clicked panel's subject current, so both answers leave
        // the selection on the clicked subject.
        QCOMPARE(rig.Setup().CurrentSubject(), 2);
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        live->Panel(3)->OffButton()->click();
        QCOMPARE(rig.Engine().Phase(3), TSubjectPhase::Finished);
        QCOMPARE(rig.Setup().CurrentSubject(), 3);
        QVERIFY(live->Panel(3)->StatusLabel()->text().startsWith("Subject4 Stopped   "));
        // Off at 11 s keeps only the one whole block; the part of the second is dropped.
        QCOMPARE(BlocksIn(rig.DataFile(3)), std::int64_t(1));
        rig.Advance(10000);
        QCOMPARE(BlocksIn(rig.DataFile(3)), std::int64_t(1));  // no more blocks after "Off"
        rig.Daq->StopButtonClick();
    }

    void StopAsksAndCancelKeepsTheRecording() {
        TRecordRig rig(2);
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        // 10.5 s now, and 10 s more before the second Stop, which is 20.5 s in all and so two
        // whole blocks.
        rig.Advance(10500);
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        rig.Daq->StopButton()->click();
        QCOMPARE(rig.Prompt.Asked.back().Text, kTurnOff);
        QVERIFY(rig.Daq->Recording());
        // Cancel leaves the acquisition timer running, which is what lets the next 10 s still be
        // recorded.
        QVERIFY(rig.Main->TimerForm()->DaqTimer()->isActive());
        QVERIFY(rig.Daq->StopButton()->isEnabled());
        rig.Advance(10000);
        QCOMPARE(rig.Setup().Subjects()[0].BlocksWritten, 2);

        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButton()->click();
        QVERIFY(!rig.Daq->Recording());
        QVERIFY(!rig.Main->TimerForm()->DaqTimer()->isActive());
        QVERIFY(rig.Daq->RunButton()->isEnabled());
        for (int i = 0; i < 2; ++i) QCOMPARE(BlocksIn(rig.DataFile(i)), std::int64_t(2));
        QVERIFY(rig.Daq->LiveDisplay()->Panel(0)->StatusLabel()->text().startsWith("Subject1 Off   "));
        // A stopped window runs again.
        rig.Prompt.Answers = {TPromptAnswer::Ok};  // overwrite the files
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
    }

    // A 16-subject set-up is saved and the window set back to 8 before Run, so a load that got
    // through would show up as a change in the subject count.
    void LoadingWhileRecordingIsRefused() {
        TRecordRig rig(8);
        const std::string path = rig.Dir.File("sixteen.cfg");
        rig.Daq->ConfigurationPage()->SetSubjects(16);
        QVERIFY(rig.Daq->SaveConfigFile(path));
        rig.Daq->ConfigurationPage()->SetSubjects(8);
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        rig.Advance(2000);
        rig.Main->OpenDialog().ScriptNextPath(QString::fromStdString(path));
        // The open dialog's ExecuteCount is noted so the test can show the load is refused before
        // any file is asked for.
        const int opened = rig.Main->OpenDialog().ExecuteCount();
        rig.Main->FileOpen();
        // Refused before a file is asked for.
        QCOMPARE(rig.Main->OpenDialog().ExecuteCount(), opened);
        QCOMPARE(rig.Prompt.Asked.back().Text, std::string(TRecordSetup::LoadWhileBusyText));
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Error Message"));
        QCOMPARE(rig.Setup().SubjectCount(), 8);
        QCOMPARE(rig.Daq->LiveDisplay()->PanelCount(), 8);
        QVERIFY(rig.Daq->Recording());
        // 2 s + 9 s = 11 s recorded, enough for the eighth subject's first block, which shows the
        // refused load did not disturb the run.
        rig.Advance(9000);
        QCOMPARE(rig.Setup().Subjects()[7].BlocksWritten, 1);
        rig.Daq->StopButtonClick();
        // Once the run is stopped, the same file loads and brings 16 subjects.
        QVERIFY(rig.Daq->LoadConfigFile(path));
        QCOMPARE(rig.Setup().SubjectCount(), 16);
    }

    void ClosingDuringARecording_data() {
        // Each row gives the answers in the order the questions come, how many questions the close
        // must ask, and whether the window ends up closed.
        QTest::addColumn<QList<int>>("answers");  // 1 = OK, 0 = Cancel
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Quit? Cancel") << QList<int>{0} << 1 << false;
        QTest::newRow("Quit? OK, Turn Off? Cancel") << QList<int>{1, 0} << 2 << false;
        // Then the set-up, changed and not saved, is asked about too.
        QTest::newRow("Quit? OK, Turn Off? OK") << QList<int>{1, 1} << 3 << true;
    }
    void ClosingDuringARecording() {
        QFETCH(QList<int>, answers);
        QFETCH(int, questions);
        QFETCH(bool, closed);
        TRecordRig rig(2);
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        rig.Advance(10500);
        // Answers are queued before the close, which takes them one per question in order.
        for (int a : answers) rig.Prompt.Answers.push_back(a ? TPromptAnswer::Ok : TPromptAnswer::Cancel);
        // The earlier questions are counted here, so the indexes below address only those asked by
        // this close.
        const std::size_t before = rig.Prompt.Asked.size();
        QMdiSubWindow* sub = rig.Main->MdiArea()->subWindowList().first();
        sub->close();
        QCOMPARE(int(rig.Prompt.Asked.size() - before), questions);
        QCOMPARE(rig.Prompt.Asked[before].Text, kQuit);
        if (questions > 1) QCOMPARE(rig.Prompt.Asked[before + 1].Text, kTurnOff);
        if (questions > 2) QCOMPARE(rig.Prompt.Asked[before + 2].Text, std::string(TRecordSetup::CloseQuestion));
        QCOMPARE(rig.Main->RecordOpen(), !closed);
        if (!closed) {
            QVERIFY(rig.Daq->Recording());
            // The window stayed open and kept recording: 10.5 + 10 s makes a second whole block.
            rig.Advance(10000);
            QCOMPARE(rig.Setup().Subjects()[0].BlocksWritten, 2);
            rig.Prompt.Answers = {TPromptAnswer::Ok};
            rig.Daq->StopButtonClick();
            QCOMPARE(BlocksIn(rig.DataFile(0)), std::int64_t(2));
        } else {
            QVERIFY(!rig.Main->TimerForm()->DaqTimer()->isActive());
            // The closed subwindow is removed through a deferred delete, so posted deletions are
            // run before the list of subwindows is checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(rig.Main->MdiArea()->subWindowList().size(), 0);
            // Closed at 10.5 s, each file keeps its one whole block.
            for (int i = 0; i < 2; ++i) QCOMPARE(BlocksIn(rig.DataFile(i)), std::int64_t(1));
        }
    }

    void ClosingTheMainWindowAsksTheRecordWindow() {
        TRecordRig rig(2);
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        rig.Advance(1000);
        // Cancelling the Record window's question makes the main window refuse to close, and the
        // recording goes on.
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        QVERIFY(!rig.Main->close());
        QVERIFY(rig.Main->RecordOpen());
        QVERIFY(rig.Daq->Recording());
        // Two OKs are queued for this close of the main window.
        rig.Prompt.Answers = {TPromptAnswer::Ok, TPromptAnswer::Ok};
        QVERIFY(rig.Main->close());
        QVERIFY(!rig.Main->RecordOpen());
    }

    void ClosingDuringACalibrationStopsTheScanFirst() {
        TRecordRig rig(2);
        // A calibration scan, not a recording: closing must stop the board's scan without asking
        // anything.
        QVERIFY(rig.Engine().StartCalibration(128).Ok);
        QVERIFY(rig.Daq->SimulatedBoard()->Scanning());
        rig.Main->MdiArea()->subWindowList().first()->close();
        QVERIFY(!rig.Main->RecordOpen());
        QVERIFY(!rig.Daq->SimulatedBoard()->Scanning());
        QVERIFY(rig.Prompt.Asked.empty());
    }

    void StimLogsEachOutputChangeOnce() {
        TRecordRig rig(2);
        // Stimulation is switched on before Prepare and Run, so each panel shows its Stim box
        // during the run.
        rig.Daq->SetStimulationOn(true);
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        rig.Advance(5000);
        TLiveDisplay* live = rig.Daq->LiveDisplay();
        QVERIFY(live->Panel(1)->StimBox()->isVisibleTo(live->Panel(1)));
        TSimulatedBoard* board = rig.Daq->SimulatedBoard();
        QVERIFY(board);
        live->Panel(1)->StimBox()->click();  // on
        // Only the second subject's output was turned on, so only the bit value 2 of PortBits(0,
        // 10) is tested.
        QCOMPARE(board->PortBits(0, 10) & 2u, 2u);
        QCOMPARE(rig.Setup().CurrentSubject(), 1);
        // A reference to the engine's live header, so the counts read below follow each later
        // change.
        const TStimulation& header = rig.Engine().Stimulation()[1].Header;
        QCOMPARE(header.OnEventCount, 1);
        // Asking for On again when the output is already on adds no event, to the On count or to
        // the total.
        rig.Daq->StimBoxClick(1, true);  // already on: nothing
        QCOMPARE(header.OnEventCount, 1);
        QCOMPARE(header.EventCount, 1);
        rig.Advance(2000);
        live->Panel(1)->StimBox()->click();  // off
        QCOMPARE(board->PortBits(0, 10) & 2u, 0u);
        QCOMPARE(header.OffEventCount, 1);
        rig.Advance(5000);  // the first block holds both switches
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();

        TStimulationData log;
        // The event file sits beside the data file, with the same base name and .EVE, and must
        // hold just the On and the Off, in that order and 2 s apart.
        QVERIFY(log.LoadEventFile(rig.Dir.File("Subject2-20261212.EVE")));
        QCOMPARE(log.Events.size(), std::size_t(2));
        QCOMPARE(int(log.Events[0].State), 1);
        QCOMPARE(int(log.Events[1].State), 0);
        QCOMPARE(log.Events[1].Second - log.Events[0].Second, 2);
    }

    void TickAndDrawingOf32SubjectsStayInsideTheInterval_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("showSeconds");
        QTest::newRow("128 Hz, 10 s shown") << 128 << 10;
        QTest::newRow("128 Hz, 60 s shown") << 128 << 60;
        QTest::newRow("1024 Hz, 10 s shown") << 1024 << 10;
        QTest::newRow("1024 Hz, 60 s shown") << 1024 << 60;
    }
    void TickAndDrawingOf32SubjectsStayInsideTheInterval() {
        QFETCH(int, rate);
        QFETCH(int, showSeconds);
        TRecordRig rig(32);
        rig.Main->resize(1920, 1080);
        QCoreApplication::processEvents();
        auto* page = rig.Daq->ConfigurationPage();
        // Row 0 selects the EEG and row 1 the EMG; SetAllClick copies the typed rate to that
        // channel in every subject, which the check on subject 32 confirms.
        for (int row : {0, 1}) {  // every EEG, then every EMG channel
            page->ChannelCellClick(row);
            page->RateList()->setEditText(QString::number(rate));
            QVERIFY(page->SetAllClick());
        }
        QCOMPARE(rig.Setup().Subjects()[31].ADChannels[1].Rate, rate);
        // 600 s, so no subject finishes or closes its files while the ticks are being timed.
        rig.Prepare(600, TRecordRig::kInstant);
        rig.Daq->ShowLengthSpinner()->setValue(showSeconds);
        // The largest panels: four pages of eight.
        rig.Daq->PageSpinner()->setValue(4);
        rig.Daq->ColumnButton(kAutoColumns)->click();
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        rig.Advance(12000);  // histories filled, a block written
        const QSize panel = rig.Daq->LiveDisplay()->Panel(31)->Image()->Canvas().size();
        QElapsedTimer timer;
        std::vector<double> tick, draw;
        // Twenty one-second ticks: each moves the clock by a second, then times StepAcquisition
        // and, on its own, a redraw of the traces.
        for (int i = 0; i < 20; ++i) {
            rig.Clock.Advance(1000);
            timer.start();
            rig.Daq->StepAcquisition();  // one second: conversion, spectra, blocks, drawing
            // nsecsElapsed divided by 1e6 gives milliseconds with fractions.
            tick.push_back(timer.nsecsElapsed() / 1e6);
            timer.start();
            rig.Daq->LiveDisplay()->DrawTraces();
            draw.push_back(timer.nsecsElapsed() / 1e6);
        }
        // Every panel was drawn with its traces.
        for (int i : {0, 31}) {
            const QImage& image = rig.Daq->LiveDisplay()->Panel(i)->Image()->Canvas();
            // The first and the last panel must both show well over 500 dark pixels, so every page
            // was really drawn during the timed ticks.
            QVERIFY(DarkPixels(image, QRect(46, 41, image.width() - 190, image.height() - 50)) > 500);
        }
        timer.start();
        // One forced repaint of the first display page measures what painting to the screen adds.
        rig.Daq->LiveDisplay()->DisplayPanel(0)->repaint();
        const double paint = timer.nsecsElapsed() / 1e6;
        const double mean = std::accumulate(tick.begin(), tick.end(), 0.0) / tick.size();
        const double worst = *std::max_element(tick.begin(), tick.end());
        const double drawMean = std::accumulate(draw.begin(), draw.end(), 0.0) / draw.size();
        qInfo("32 subjects x 2 channels at %d Hz, %d s shown, panels %dx%d: tick with drawing %.2f ms mean, "
              "%.2f ms worst (drawing alone %.2f ms); painting the page on screen %.2f ms",
              rate, showSeconds, panel.width(), panel.height(), mean, worst, drawMean, paint);
        // Only the mean tick plus one paint is held to the 100 ms interval of the acquisition
        // timer; e.g. 62 ms + 30 ms = 92 ms passes, while the worst tick and the drawing alone are
        // only reported.
        if (kTimed) QVERIFY2(mean + paint < 100.0, "the tick, its drawing and painting exceed the 100 ms interval");
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
    }
};

// QTEST_MAIN creates the application object that the widgets need and runs every slot of the class
// in turn.
QTEST_MAIN(RecordWindowRunTest)
#include "RecordWindowRunTest.moc"
