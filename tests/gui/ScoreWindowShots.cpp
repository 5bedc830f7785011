// Developer pictures and timings of the Score window. Pictures are taken
// only when KORVALIN_SHOTS_DIR names a folder; timings only when
// KORVALIN_SCORE_DAY names a recording (e.g. a day recorded by
// korvalin-cli record --seconds 86400). Skipped otherwise.
#include <QElapsedTimer>
#include <QListWidget>
#include <QSlider>
#include <QTabWidget>
#include <QtTest>
#include <filesystem>

#include "ScoreWindowRig.h"
#include "scoring/ScoreImage.h"
#include "scoring/ScoreSummaryPage.h"

using namespace korvalin;
using namespace korvalin::test;

// Takes developer screenshots and timings of the Score window. Each slot skips itself or returns
// early when its environment variable is empty, so a normal test run passes without writing files.
class ScoreWindowShots : public QObject {
    Q_OBJECT
private:
    // The folder that Pictures reads from KORVALIN_SHOTS_DIR. Save writes every picture into it.
    QString Dir;
    bool Save(QWidget* w, const QString& name) {
        // Pending events are handled first, so the grab shows the layout and painting from the
        // last key or setting change rather than an older frame.
        QCoreApplication::processEvents();
        // Returns false when the image cannot be written, which lets each QVERIFY catch a bad
        // folder or name.
        return w->grab().save(Dir + "/" + name);
    }
    // Some scoring on the current page: Wake, NREMS, REMS runs.
    static void ScoreSome(TScoreRig& rig) {
        // Every key goes to rig.Form. That window needs an open recording, so call this only after
        // rig.Open().
        rig.Key(Qt::Key_1, 20);
        rig.Key(Qt::Key_2, 40);
        rig.Key(Qt::Key_3, 10);
        rig.Key(Qt::Key_2, 1);
        rig.Key(Qt::Key_Right, 2);
        rig.Key(Qt::Key_4, 3);
        rig.Key(Qt::Key_Space, 5);
    }

private slots:
    void Pictures() {
        Dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR");
        // With the variable unset the slot is skipped, not failed.
        if (Dir.isEmpty()) QSKIP("KORVALIN_SHOTS_DIR is not set");
        // The folder is created if it is missing, including parent folders, before any Save.
        QDir().mkpath(Dir);
        // A 7200-s test recording on a window 1400 x 900 pixels, sized for a 1400-pixel screen.
        TScoreRig rig(7200, 1400, 1400, 900);
        QVERIFY(rig.Open());
        ScoreSome(rig);
        QVERIFY(Save(rig.Form, "score_window.png"));
        // The summary page is shown for this one picture. The next line switches to info page 1
        // for the colour-scheme shots.
        rig.Form->InfoPanel()->setCurrentWidget(rig.Form->SummaryPage());
        QVERIFY(Save(rig.Form, "score_summary.png"));
        rig.Form->InfoPanel()->setCurrentIndex(1);
        rig.Form->SetColourScheme(3);
        rig.Form->SetWideMargin(true);
        QVERIFY(Save(rig.Form, "score_scheme3_wide.png"));
        rig.Form->SetColourScheme(2);
        rig.Form->SetWideMargin(false);
        rig.Form->SetSpectraShown(false);
        QVERIFY(Save(rig.Form, "score_scheme2_nofft.png"));
        // Scheme 1, spectra shown and info page 0 are set back on rig.Form after the variant
        // shots.
        rig.Form->SetColourScheme(1);
        rig.Form->SetSpectraShown(true);
        rig.Form->InfoPanel()->setCurrentIndex(0);

        // The smallest window laid out for, on a 1024 and on a 1920 screen,
        // and a maximised window on a 1920 x 1080 screen.
        struct TShot {
            int Screen, Width, Height;
            const char* Name;
        };
        for (const TShot& s : {TShot{1024, 1024, 700, "score_1024x700.png"}, TShot{1920, 1024, 700, "score_1024x700_on_1920.png"},
                               TShot{1920, 1920, 1050, "score_maximised_1920.png"}}) {
            // Each size gets its own window, built for the screen width in Screen. It is opened on
            // the same recording and deleted at the end of the loop.
            TScoringForm* form = rig.NewForm(s.Screen, s.Width, s.Height);
            QVERIFY(rig.Open(form));
            rig.Key(Qt::Key_1, 20, false, form);
            rig.Key(Qt::Key_2, 30, false, form);
            QVERIFY(Save(form, s.Name));
            form->InfoPanel()->setCurrentWidget(form->SummaryPage());
            // The summary picture's name comes from the main one, for example "score_1024x700.png"
            // becomes "score_1024x700_summary.png".
            QVERIFY(Save(form, QString(s.Name).replace(".png", "_summary.png")));
            delete form;
        }

        const QString day = qEnvironmentVariable("KORVALIN_SCORE_DAY");
        // The day picture is optional. Without KORVALIN_SCORE_DAY the slot ends here and still
        // passes.
        if (day.isEmpty()) return;
        TScoringForm* form = rig.NewForm(1920, 1900, 1000);
        QVERIFY(form->OpenRecording(day));
        // Moves to page 10 before typing, so the picture shows scoring partway into the day.
        form->PageTrackBar()->setValue(10);
        rig.Key(Qt::Key_2, 30, false, form);
        rig.Key(Qt::Key_1, 10, false, form);
        QVERIFY(Save(form, "score_day.png"));
        delete form;
    }

    void Timings() {
        const QString day = qEnvironmentVariable("KORVALIN_SCORE_DAY");
        if (day.isEmpty()) QSKIP("KORVALIN_SCORE_DAY is not set");
        TScriptedPrompt prompt;
        TSessionRegistry registry;
        QElapsedTimer t;

        // The core alone: open (score file, summary) and page loads.
        {
            // The session lives in its own block, so it is destroyed before the window is timed.
            TScoringSession session(prompt, 1920, nullptr);
            // Each t.start() restarts the timer, and nsecsElapsed() gives nanoseconds. The /1e6
            // below turns them into milliseconds.
            t.start();
            QVERIFY(session.OpenRecording(day.toStdString()).Ok);
            const qint64 open = t.nsecsElapsed();
            t.start();
            QVERIFY(session.StartScoring(0, session.RecordingSeconds()).Ok);
            const qint64 start = t.nsecsElapsed();
            t.start();
            // The loop starts at page 1 because StartScoring has already loaded page 0. That is
            // why the count and the per-page mean use PageCount() - 1.
            for (int p = 1; p < session.PageCount(); ++p) session.SelectPage(p);
            const qint64 pages = t.nsecsElapsed();
            qInfo("core: open %.1f ms, start (first page) %.1f ms, %d page loads %.1f ms (%.1f ms each)", open / 1e6,
                  start / 1e6, session.PageCount() - 1, pages / 1e6, pages / 1e6 / (session.PageCount() - 1));
        }

        // The window: construction, open with the first page drawn, page
        // changes (load and draw), redraws alone, keys within a page.
        t.start();
        auto* form = new TScoringForm(nullptr, prompt, registry, 1920);
        form->resize(1900, 1000);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // Construction time includes show() and the wait for the window to be exposed.
        const qint64 construct = t.nsecsElapsed();
        t.start();
        QVERIFY(form->OpenRecording(day));
        // Events are processed so the time includes drawing the first page.
        QCoreApplication::processEvents();
        const qint64 open = t.nsecsElapsed();
        TScoringSession& s = form->Session();
        const int count = s.PageCount();
        t.start();
        for (int p = 1; p < count; ++p) form->PageTrackBar()->setValue(p);
        const qint64 pages = t.nsecsElapsed();
        t.start();
        for (int i = 0; i < 20; ++i) form->RedrawPage();
        // This is a mean over 20 calls. For example, 20 redraws totalling 90 ms give 4.5 ms.
        const qint64 redraw = t.nsecsElapsed() / 20;
        t.start();
        for (int i = 0; i < 20; ++i) form->DrawTraces();
        const qint64 traces = t.nsecsElapsed() / 20;
        // Back to page 0 so the 100 keys below score the start of the recording.
        form->PageTrackBar()->setValue(0);
        t.start();
        for (int i = 0; i < 100; ++i) QTest::keyClick(form, Qt::Key_2);
        // The mean per key. For example, 250 ms over 100 clicks prints "key 2.50 ms".
        const qint64 keys = t.nsecsElapsed() / 100;
        t.start();
        form->InfoPanel()->setCurrentWidget(form->SummaryPage());
        const qint64 summary = t.nsecsElapsed();
        qInfo("window: construct %.1f ms, open + first page %.1f ms, %d page changes %.1f ms (%.1f ms each), "
              "page redraw %.1f ms, traces %.2f ms, key %.2f ms, summary %.2f ms (%d epochs of %d s, %zu channels)",
              construct / 1e6, open / 1e6, count - 1, pages / 1e6, pages / 1e6 / (count - 1), redraw / 1e6,
              traces / 1e6, keys / 1e6, summary / 1e6, int(s.EndSegment()), int(s.RecordSeconds()),
              s.ChannelList().size());
        // The window has no parent, so it is deleted here.
        delete form;
    }
};

// Generates main(), which runs Pictures and Timings in turn.
QTEST_MAIN(ScoreWindowShots)
#include "ScoreWindowShots.moc"
