// The main window: caption timer, hidden windows, menus and the routing of
// File Open / Save / Save As to the active task window.
#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QCheckBox>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "../core/common/ScriptedPrompt.h"
#include "../core/common/TempDir.h"
#include "analyses/EMGUnit.h"
#include "analyses/PlayerUnit.h"
#include "analyses/RSPDataUnit.h"
#include "analyses/RSPUnit.h"
#include "app/AboutUnit.h"
#include "app/MainUnit.h"
#include "app/TimerUnit.h"
#include "recording/CalibrationUnit.h"
#include "common/Clock.h"
#include "acquisition/RecordSetup.h"
#include "scoring/ScoringConfigUnit.h"
#include "scoring/ScoringUnit.h"
#include "summaries/ScoreListUnit.h"
#include "widgets/FileDialog.h"
#include "widgets/MessagePrompt.h"
#include "RespirationRecording.h"
#include "ScoreWindowRig.h"

using namespace korvalin;
using namespace korvalin::test;

// Every slot builds its own main form, so windows, timers and dialog execute counts start fresh in
// each test.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void CaptionTurnsToProductTitleAfterTwoSeconds() {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The caption starts as a fixed text with a trailing space. A single-shot 2000 ms timer
        // swaps in the product title, which the About window's text line also begins with. The
        // wait allows 4000 ms, twice the interval, and the timer must be idle afterwards.
        QCOMPARE(form.windowTitle(), QString("Tardenix "));
        QVERIFY(form.CaptionTimer()->isSingleShot());
        QCOMPARE(form.CaptionTimer()->interval(), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(form.windowTitle(), QString("Korvalin"), 4000);
        QCOMPARE(form.ProductTitle(), QString("Korvalin"));
        QCOMPARE(form.AboutForm()->TextLine(), QString("Korvalin") + TAboutForm::MakerStatement);
        QVERIFY(!form.CaptionTimer()->isActive());
        QVERIFY(form.MdiArea() != nullptr);
    }

    void HiddenWindowsExistWithTheirTimers() {
        TMainForm form;
        QVERIFY(form.TimerForm() != nullptr);
        QVERIFY(form.AboutForm() != nullptr);
        QVERIFY(!form.TimerForm()->isVisible());
        QVERIFY(!form.AboutForm()->isVisible());
        // Both the acquisition and calibration timers are set to 100 ms but stay stopped on a
        // fresh form.
        for (QTimer* t : {form.TimerForm()->DaqTimer(), form.TimerForm()->CalibrationTimer()}) {
            QCOMPARE(t->interval(), 100);
            QVERIFY(!t->isActive());
        }
        // The timer window is created before the information window.
        const QObjectList children = form.children();
        // QObject keeps children in the order they were added, so comparing indexes checks
        // creation order.
        QVERIFY(children.indexOf(form.TimerForm()) < children.indexOf(form.AboutForm()));
    }

    void RespirationWindowsAreCreatedHiddenAndWired() {
        TMainForm form;
        QVERIFY(form.RSPForm() != nullptr && form.RSPDataForm() != nullptr);
        QVERIFY(!form.RSPForm()->isVisible());
        QVERIFY(!form.RSPDataForm()->isVisible());
        const QObjectList children = form.children();
        // The respiration windows are created after the player window and before the EMG window.
        QVERIFY(children.indexOf(form.PlayerForm()) < children.indexOf(form.RSPForm()));
        QVERIFY(children.indexOf(form.RSPForm()) < children.indexOf(form.RSPDataForm()));
        QVERIFY(children.indexOf(form.RSPDataForm()) < children.indexOf(form.EMGForm()));
        // "Auto RSP" runs the respiration window; "Auto ECG" stays off.
        QVERIFY(form.ScoringConfigForm()->AutoRSPButton->isEnabled());
        QVERIFY(!form.ScoringConfigForm()->AutoECGButton->isEnabled());
        // Clicking the respiration window's data button shows the data window, so the two are
        // already connected on a fresh form.
        form.RSPForm()->ShowDataButton()->click();
        QVERIFY(form.RSPDataForm()->isVisible());
    }

    void RespirationOverTheScoreConfigurationRange() {
        TTempDir dir;
        const std::string path = dir.File("Rat3.ODF");
        QVERIFY(WriteRespirationRecording(path));
        TScriptedPrompt prompt;
        TMainForm form;
        // Prompts go to the scripted prompt, and ScoreClick opens the recording through the
        // scripted open dialog, so no box blocks the test.
        form.RecordContext().Prompt = &prompt;
        form.OpenDialog().ScriptNextPath(QString::fromStdString(path));
        form.ScoreClick();
        TScoringConfigForm* dialog = form.ScoringConfigForm();
        QVERIFY(dialog->isVisible());
        // "Auto RSP" over the first 20 minutes: the events found there only.
        dialog->SetRange(0, 1200);
        // The range is in seconds: 1200 s ends at segment 120, one segment per 10 s. Within it the
        // analysis finds one apnea, at segment 40, and one hypopnea. The data window then has 121
        // rows, one more than the 120 segments.
        dialog->AutoRSPButton->click();
        TRSPForm* rsp = form.RSPForm();
        QVERIFY(rsp->isVisible());
        QVERIFY(!dialog->isVisible());
        QVERIFY(rsp->Analyzed());
        QCOMPARE(form.NewestScoreWindow()->Session().EndSegment(), 120);
        QCOMPARE(rsp->Results().Count(TRespirationKind::Apnea), 1);
        QCOMPARE(rsp->Results().Event(TRespirationKind::Apnea, 0)->Segment, 40);
        QCOMPARE(rsp->Results().Count(TRespirationKind::Hypopnea), 1);
        QCOMPARE(form.RSPDataForm()->RowCount(), 121);  // the score holds the epochs scored
        // Run reads the dialog's range again.
        dialog->SetRange(0, 1800);
        // Widening the range to 1800 s and pressing Run rescans up to segment 180 and finds a
        // second apnea and hypopnea. Run therefore rereads the dialog instead of keeping the
        // earlier range.
        rsp->RunButton()->click();
        QCOMPARE(form.NewestScoreWindow()->Session().EndSegment(), 180);
        QCOMPARE(rsp->Results().Count(TRespirationKind::Apnea), 2);
        QCOMPARE(rsp->Results().Count(TRespirationKind::Hypopnea), 2);
        // The Score window's RSP channel button brings it back.
        rsp->hide();
        // Channel button 2 of the newest score window reopens the hidden respiration window.
        form.NewestScoreWindow()->ChannelButton(2)->click();
        QVERIFY(rsp->isVisible());
    }

    void AboutWindowKeepsItsSize() {
        TMainForm form;
        form.AboutClick();
        QVERIFY(form.AboutForm()->isVisible());
        // Even after a resize request to 800 by 700, the About window stays 430 by 300.
        form.AboutForm()->resize(800, 700);
        QCOMPARE(form.AboutForm()->size(), QSize(430, 300));
        form.AboutForm()->close();
    }

    void TheAboutWindowShowsTheVersionAndEveryWindowTheIcon() {
        // The version as the project states it (project() in the top CMakeLists.txt).
        QFile lists(QStringLiteral(KORVALIN_FIXTURES) + "/../../CMakeLists.txt");
        // The top build file lies two folders above the fixture root. The expression captures the
        // dotted version after the project name, and the About text must read Version followed by
        // it.
        QVERIFY(lists.open(QIODevice::ReadOnly));
        const QRegularExpressionMatch project =
            QRegularExpression(R"(project\(Korvalin VERSION ([0-9.]+))").match(QString::fromUtf8(lists.readAll()));
        QVERIFY(project.hasMatch());
        TMainForm form;
        QCOMPARE(form.AboutForm()->VersionText(), "Version " + project.captured(1));
        form.AboutClick();
        QVERIFY(form.AboutForm()->findChild<QLabel*>("VersionLabel")->isVisible());
        form.AboutForm()->close();
        // The program's icon, drawn from its picture, on the main window and the hidden windows alike.
        const QIcon icon = QApplication::windowIcon();
        // The application icon must be set. At 256 pixels, a point near the top centre is opaque
        // and a corner pixel fully transparent. Equal cacheKey values show each window holds that
        // same icon.
        QVERIFY(!icon.isNull());
        const QImage large = icon.pixmap(256, 256).toImage();
        QCOMPARE(large.size(), QSize(256, 256));
        QVERIFY(large.pixelColor(128, 40).alpha() == 255 && large.pixelColor(2, 2).alpha() == 0);
        for (QWidget* w : {static_cast<QWidget*>(&form), static_cast<QWidget*>(form.AboutForm()),
                           static_cast<QWidget*>(form.CalibrationForm())})
            QCOMPARE(w->windowIcon().cacheKey(), icon.cacheKey());
    }

    void MenusCarryTheirCaptions() {
        TMainForm form;
        // names and captions are parallel lists read by the same index. An ampersand marks a menu
        // mnemonic, so only Record, Score and About carry one.
        const QStringList names = {"FileOpenAction", "FileSaveAction", "FileSaveAsAction", "FileCloseAction",
                                   "RecordAction",   "ScoreAction",    "AboutAction"};
        const QStringList captions = {"Open", "Save", "Save As", "Close", "&Record", "&Score", "&About"};
        for (int i = 0; i < names.size(); ++i) {
            QAction* a = form.Action(names[i]);
            QVERIFY2(a != nullptr, qPrintable(names[i]));
            QCOMPARE(a->text(), captions[i]);
        }
        QCOMPARE(form.Action("FileOpenAction")->toolTip(), QString("Open File"));
        QVERIFY(form.Action("CopyChartAction") != nullptr);
        QVERIFY(form.Action("PrintChartAction") != nullptr);
    }

    void FileSaveWithoutATaskWindowDoesNothing() {
        TMainForm form;
        // With no task window, the File commands are ignored and neither dialog executes.
        form.FileSave();
        form.FileSaveAs();
        form.FileOpen();
        QCOMPARE(form.SaveDialog().ExecuteCount(), 0);
        QCOMPARE(form.OpenDialog().ExecuteCount(), 0);
    }

    void RecordOpensOnceAndItsCloseClearsTheFlag() {
        TMainForm form;
        TScriptedPrompt prompt;
        TManualClock clock;
        form.RecordContext().Prompt = &prompt;
        form.RecordContext().Clock = &clock;
        form.show();
        QVERIFY(!form.RecordOpen());
        form.RecordClick();
        QVERIFY(form.RecordOpen());
        // The helper checks that the record window exists and is the active subwindow.
        QTDaqFormCheck(form);
        // A second Record click keeps a single subwindow, shown maximised.
        form.RecordClick();  // a second "&Record" opens no second window
        QCOMPARE(form.MdiArea()->subWindowList().size(), 1);
        QVERIFY(form.MdiArea()->subWindowList().first()->isMaximized());
        // ... and brings the one there is in front of a task window covering
        // it, or back from minimised.
        auto* other = form.MdiArea()->addSubWindow(new QWidget);
        // Another maximised subwindow is put on top. Record must bring the existing window
        // forward, and again after that window is minimised, restoring it.
        other->showMaximized();
        form.MdiArea()->setActiveSubWindow(other);
        form.RecordClick();
        QTDaqFormCheck(form);
        form.MdiArea()->activeSubWindow()->showMinimized();
        form.MdiArea()->setActiveSubWindow(other);
        form.RecordClick();
        QTDaqFormCheck(form);
        QVERIFY(!form.MdiArea()->activeSubWindow()->isMinimized());
        other->close();
        // close only schedules the subwindow's deletion. Flushing deferred deletes lets
        // subWindowList drop it before the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(form.MdiArea()->subWindowList().size(), 1);

        form.MdiArea()->subWindowList().first()->close();
        // Closing the record window clears RecordOpen at once, before its deletion runs.
        QVERIFY(!form.RecordOpen());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(form.MdiArea()->subWindowList().size(), 0);
        // Routing no longer reaches the closed window.
        form.FileSave();
        // With the window gone, File Save finds no target and runs no dialog.
        QCOMPARE(form.SaveDialog().ExecuteCount(), 0);
        // A new one can be opened.
        form.RecordClick();
        QVERIFY(form.RecordOpen());
    }

    void FileCommandsReachTheRecordWindowOnlyWhenItIsActive() {
        TTempDir dir;
        TMainForm form;
        TScriptedPrompt prompt;
        TManualClock clock;
        form.RecordContext().Prompt = &prompt;
        form.RecordContext().Clock = &clock;
        form.show();
        form.RecordClick();
        const QString path = QString::fromStdString(dir.File("routed.cfg"));
        // Save As on the active record window writes the config to the scripted path. The record
        // window has set the dialog's filter and default extension from its setup constants.
        form.SaveDialog().ScriptNextPath(path);
        form.FileSaveAs();
        QCOMPARE(form.SaveDialog().ExecuteCount(), 1);
        QVERIFY(QFileInfo::exists(path));
        // The dialog was set up by the Record window.
        QCOMPARE(form.SaveDialog().Filter, QString(TRecordSetup::ConfigSaveFilter));
        QCOMPARE(form.SaveDialog().DefaultExt, QString(TRecordSetup::ConfigDefaultExtension));

        // Another child active: nothing is routed to the Record window.
        auto* other = form.MdiArea()->addSubWindow(new QWidget);
        // Once another subwindow is active, Save and Open no longer reach the record window. The
        // counts stay at one save and no open.
        other->show();
        form.MdiArea()->setActiveSubWindow(other);
        form.FileSave();
        form.FileOpen();
        QCOMPARE(form.SaveDialog().ExecuteCount(), 1);
        QCOMPARE(form.OpenDialog().ExecuteCount(), 0);
    }

    void ACancelledDialogChangesNothing() {
        TMainForm form;
        TScriptedPrompt prompt;
        TManualClock clock;
        form.RecordContext().Prompt = &prompt;
        form.RecordContext().Clock = &clock;
        form.show();
        form.RecordClick();
        // An empty scripted path acts as a cancel: the dialog runs once and no prompt follows.
        form.OpenDialog().ScriptNextPath(QString());
        form.FileOpen();
        QCOMPARE(form.OpenDialog().ExecuteCount(), 1);
        QVERIFY(prompt.Asked.empty());
    }

    void DialogFiltersFollowTheCoreTexts() {
        // NameFilters keeps the description of each description|pattern pair. Suffix strips a
        // leading star and dot, or just a dot.
        QCOMPARE(TFileDialog::NameFilters("Config file (*.cfg)|*.cfg"), QStringList{"Config file (*.cfg)"});
        QCOMPARE(TFileDialog::NameFilters("A (*.a)|*.a|All (*.*)|*.*"), (QStringList{"A (*.a)", "All (*.*)"}));
        QCOMPARE(TFileDialog::Suffix("*.cfg"), QString("cfg"));
        QCOMPARE(TFileDialog::Suffix(".ODF"), QString("ODF"));
        // A saved name without extension gets the default one.
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        // With DefaultExt given as a pattern, a name without an extension gains .cfg, so /tmp/name
        // is saved as /tmp/name.cfg.
        save.DefaultExt = "*.cfg";
        save.ScriptNextPath("/tmp/name");
        QVERIFY(save.Execute(nullptr));
        QCOMPARE(save.FileName, QString("/tmp/name.cfg"));
    }

    void ScoreOpensWindowsAndFileOpenReachesTheNewestWhenActive() {
        TTempDir dir;
        const std::string path = dir.File("Rat1.ODF");
        // Each Score click opens a new subwindow, and a second recording goes into a second
        // window.
        QVERIFY(WriteScoreRecording(path, 600));
        TScriptedPrompt prompt;
        TMainForm form;
        form.RecordContext().Prompt = &prompt;
        QVERIFY(!form.ScoreOpen());
        form.OpenDialog().ScriptNextPath(QString::fromStdString(path));
        form.ScoreClick();
        QVERIFY(form.ScoreOpen());
        TScoringForm* first = form.NewestScoreWindow();
        QVERIFY(first != nullptr);
        QVERIFY(first->Session().CanScore());
        // A second recording in a second window (one window has a recording at a time).
        const std::string path2 = dir.File("Rat2.ODF");
        QVERIFY(WriteScoreRecording(path2, 600));
        form.OpenDialog().ScriptNextPath(QString::fromStdString(path2));
        form.ScoreClick();
        TScoringForm* second = form.NewestScoreWindow();
        QVERIFY(second != nullptr && second != first);
        QCOMPARE(form.MdiArea()->subWindowList().size(), 2);
        // File Open goes to the newest window when it is the active one.
        const int before = form.OpenDialog().ExecuteCount();
        form.OpenDialog().ScriptNextPath(QString::fromStdString(path2));
        form.FileOpen();
        QCOMPARE(form.OpenDialog().ExecuteCount(), before + 1);
        // Closing the newest leaves the first as the newest: nothing stale.
        form.MdiArea()->activeSubWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After the active newest window is closed and deleted, the first becomes the newest
        // again.
        QCOMPARE(form.NewestScoreWindow(), first);
        // A cancelled open closes the new window.
        form.OpenDialog().ScriptNextPath(QString());
        // Score with a cancelled open dialog creates a window and then closes it. This leaves one
        // subwindow, with the first still newest.
        form.ScoreClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(form.NewestScoreWindow(), first);
        QCOMPARE(form.MdiArea()->subWindowList().size(), 1);
    }

    // "Auto FFT" fills the Score/SEF list as it computes: a row per epoch
    // of a 2-h recording at 10-s epochs, numbered within the hour, with the
    // edges of the last channel with spectra (the EMG, a sine of 8 Hz: its
    // median frequency lies within a bin of 8 Hz), the "State" column empty.
    void AutoFFTFillsTheSEFList() {
        TTempDir dir;
        const std::string path = dir.File("Rat1.ODF");
        // 7200 s at 10-s epochs is 720 epochs, so the grid has 721 rows with the headings in row
        // 0. With 360 epochs per hour, row 360 is n 360 of hour 1, and row 361 starts hour 2 at n
        // 1.
        QVERIFY(WriteScoreRecording(path, 7200));
        TScriptedPrompt prompt;
        TMainForm form;
        form.RecordContext().Prompt = &prompt;
        form.MessagePrompt().Script();
        form.OpenDialog().ScriptNextPath(QString::fromStdString(path));
        form.ScoreClick();
        TScoringConfigForm* dialog = form.ScoringConfigForm();
        QVERIFY(dialog->isVisible());
        // The EMG gets spectra too, after the EEG.
        QCOMPARE(dialog->FileSG->item(0, 4)->text(), QString("Yes"));
        // Row 1 is selected and its FFT box ticked and confirmed, turning its column 4 to Yes
        // while row 2 stays No. The list's column 4 is still empty before the run.
        dialog->FileSG->setCurrentCell(1, 0);
        dialog->FFTCheckBox->setChecked(true);
        dialog->FFTOKButton->click();
        QCOMPARE(dialog->FileSG->item(1, 4)->text(), QString("Yes"));
        QCOMPARE(dialog->FileSG->item(2, 4)->text(), QString("No"));
        const TTextGrid& grid = form.ScoreListForm()->List().Grid();
        QVERIFY(grid.At(1, 4).empty());
        dialog->FFTButton->click();
        QCOMPARE(dialog->MessageStaticText->text(), QString("FFT file is opened for processing"));
        const QStringList heads = {"Segments", "Hour", "n", "State", "SEF50", "SEF75", "SEF90", "SEF95"};
        for (int c = 0; c < 8; ++c) QCOMPARE(QString::fromStdString(grid.At(0, c)), heads[c]);
        QCOMPARE(grid.RowCount(), 721);
        const struct {
            int Row;
            const char *Segment, *Hour, *N;
        } rows[] = {{1, "1", "1", "1"}, {360, "360", "1", "360"}, {361, "361", "2", "1"}, {720, "720", "2", "360"}};
        for (const auto& r : rows) {
            QCOMPARE(grid.At(r.Row, 0), std::string(r.Segment));
            QCOMPARE(grid.At(r.Row, 1), std::string(r.Hour));
            QCOMPARE(grid.At(r.Row, 2), std::string(r.N));
            QVERIFY(grid.At(r.Row, 3).empty());
            // SEF50 must lie within 8 ± 0.25 Hz, and each of the 75, 90 and 95 edges must be at or
            // above it.
            const double sef50 = std::stod(grid.At(r.Row, 4));
            QVERIFY2(sef50 >= 7.75 && sef50 <= 8.25, grid.At(r.Row, 4).c_str());
            for (int c = 5; c < 8; ++c) QVERIFY(std::stod(grid.At(r.Row, c)) >= sef50);
        }
        // The spectra go to a .PDD file with the recording's base name, in the same folder.
        QCOMPARE(QString::fromStdString(form.ScoreListForm()->List().SpectrumPath()),
                 QString::fromStdString(dir.File("Rat1.PDD")));
    }

private:
    // QVERIFY and QCOMPARE return from this helper only. A failure is recorded, but the calling
    // test keeps running.
    static void QTDaqFormCheck(TMainForm& form) {
        QVERIFY(form.RecordWindow() != nullptr);
        QCOMPARE(form.MdiArea()->activeSubWindow()->widget(), static_cast<QWidget*>(form.RecordWindow()));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
