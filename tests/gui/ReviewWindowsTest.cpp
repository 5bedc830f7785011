// The review windows the Score window opens: EMG microsegments, the stage
// and trace plot, the event list and the video player (a fake player and,
// where ffmpeg and a media backend exist, a generated video), each
// following the Score window's session and inert once it closes.
#include <qcustomplot.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>
#include <cmath>
#include <fstream>

#include "ScoreWindowRig.h"
#include "WindowShots.h"
#include "analyses/EMGUnit.h"
#include "analyses/EmgMicrosegmentRun.h"
#include "analyses/EventDataUnit.h"
#include "analyses/PlayerUnit.h"
#include "analyses/QtVideoPlayer.h"
#include "analyses/ReviewWindows.h"
#include "analyses/StagePlotUnit.h"
#include "analyses/StagePlotModel.h"
#include "scoring/ScoreChannelPage.h"
#include "scoring/ScoreImage.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

class TFakePlayer : public IVideoPlayer {
public:
    bool Open(const std::string& path) override {
        Path = path;
        Loaded = Playable;
        return Playable;
    }
    void Close() override { Loaded = false; }
    bool IsOpen() const override { return Loaded; }
    std::string Error() const override { return Playable ? "" : "unsupported codec"; }
    void SetSpeedRatio(double r) override { Ratio = r; }
    void Run() override { Running = true; }
    void Pause() override { Running = false; }
    void Stop() override {
        Running = false;
        ++Stops;
    }
    double FrameRate() const override { return Fps; }
    std::int64_t DurationMs() const override { return 7200 * 1000; }
    std::int64_t PositionMs() const override { return Position; }
    void SeekMs(std::int64_t ms) override { Position = ms; }

    bool Playable = true, Loaded = false, Running = false;
    double Ratio = 0, Fps = 30000.0 / 1001.0;
    std::int64_t Position = -1;
    int Stops = 0;
    std::string Path;
};

// The review windows wired to the rig's Score window.
struct TReviewRig : TScoreRig {
    TEMGForm EMG{nullptr, Prompt, Registry};
    TStagePlotForm Stage{nullptr, Prompt, Registry};
    TEventDataForm Events{nullptr, Registry};
    TFakePlayer* Fake = new TFakePlayer;
    TPlayerForm Player{nullptr, Prompt, Registry, std::unique_ptr<IVideoPlayer>(Fake)};

    explicit TReviewRig(bool withVideo = false, bool withEvents = true) : TScoreRig(7200) {
        if (withEvents) WriteEvents({125, 131, 300});
        if (withVideo) {
            // The recording says it has video; its marker and video files lie beside it.
            std::fstream f(Recording, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(1224 + 588);
            f.put(1);
            std::ofstream(Dir.File("Rat1.VMK"), std::ios::binary) << std::string(112, '\0');
            std::ofstream(Dir.File("Rat1.avi"), std::ios::binary) << "not a video";
        }
        TReviewWindows::Connect(*Form, {&EMG, &Stage, &Events, &Player});
    }
    void WriteEvents(std::vector<std::int32_t> seconds) {
        TStimulationData d;
        QVERIFY(d.OpenEventFile(Dir.File("Rat1.EVE")));
        QVERIFY(d.WriteHeader());
        for (std::size_t i = 0; i < seconds.size(); ++i) {
            d.CurrentEvent.Second = seconds[i];
            d.CurrentEvent.State = static_cast<std::uint8_t>(i % 2 == 0);
            QVERIFY(d.WriteEvent());
        }
        d.CloseEventFile();
    }
    TScoringSession& Session() { return Form->Session(); }
};

}  // namespace

class ReviewWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void EMGFromTheChannelButton() {
        TReviewRig rig;
        QVERIFY(rig.Open());
        // Epochs 0-2 Wake, 3-4 NREMS, 5 REMS.
        rig.Key(Qt::Key_1, 3);
        rig.Key(Qt::Key_2, 2);
        rig.Key(Qt::Key_3, 1);
        rig.Form->ChannelButton(1)->click();  // the EMG channel
        QVERIFY(rig.EMG.isVisible());
        // The caption names the recording the window shows.
        QCOMPARE(rig.EMG.windowTitle(), QString::fromStdString("EMG MicroSegment (MS) Analysis -- " + rig.Recording));
        QCOMPARE(rig.EMG.MicroSegmentComboBox()->currentText(), QString("20"));
        // "Save" has nothing to do: disabled, and it says why.
        auto* save = rig.EMG.findChild<QPushButton*>("SaveBitBtn");
        QVERIFY(save && !save->isEnabled());
        QVERIFY(save->toolTip().contains("Copy to clipboard"));
        const std::int64_t before = rig.Session().CurrentSegment();
        QVERIFY(rig.EMG.Compute());
        QCOMPARE(rig.Session().CurrentSegment(), before);  // restored
        QCOMPARE(rig.EMG.Channel(), 1);
        QCOMPARE(rig.EMG.Analysis().MicroSegmentSamples(), 32);  // 640 / 20
        // The rectified EMG sine, worked out directly: every microsegment of
        // 32 samples holds four periods of |100 sin(2 pi k / 8)|.
        double sum = 0;
        for (int k = 0; k < 32; ++k) sum += std::abs(EMGSample(k));
        const double mean = sum / 32;
        const auto& rec = rig.Session().FileConfig.ADChannels[1].MicroSegments;
        QCOMPARE(rec[TEmgMicrosegments::kWake].Mean.size(), std::size_t{60});
        QCOMPARE(rec[TEmgMicrosegments::kNREMS].Mean.size(), std::size_t{40});
        QVERIFY(std::fabs(rec[TEmgMicrosegments::kWake].MeanOfMean - mean) < 1e-9);
        QCOMPARE(rec[TEmgMicrosegments::kWake].ActiveCount, 0);
        QTableWidget* t = rig.EMG.SummarySG();
        QCOMPARE(t->item(0, 1)->text(), QString("Wake"));
        QCOMPARE(t->item(1, 0)->text(), QString("Time (%)"));
        QCOMPARE(t->item(1, 1)->text(), QString("  50.00"));
        QCOMPARE(t->item(2, 2)->text(), QString("   0.33"));
        QCOMPARE(t->item(3, 3)->text(), QString("     20"));
        QCOMPARE(t->item(6, 1)->text(), QString::asprintf("%7.2f", mean));
        QVERIFY(t->item(1, 4)->text().isEmpty());
        // The current epoch's microsegments follow the Score window.
        rig.Key(Qt::Key_Left);
        QCOMPARE(rec[TEmgMicrosegments::kCurrent].Mean[0], rec[TEmgMicrosegments::kAll].Mean[5 * 20]);
        // Another count re-sizes the records at once; the results wait for
        // the next computation.
        rig.EMG.MicroSegmentComboBox()->setCurrentText("5");
        QVERIFY(!rig.EMG.Computed());
        QCOMPARE(rec[TEmgMicrosegments::kWake].Mean.size(), std::size_t{15});
        QCOMPARE(rec[TEmgMicrosegments::kNREMS].Mean.size(), std::size_t{10});
        QCOMPARE(rec[TEmgMicrosegments::kAll].Mean.size(), std::size_t{720 * 5});
        QCOMPARE(rec[TEmgMicrosegments::kCurrent].Mean.size(), std::size_t{5});
        QVERIFY(t->item(1, 1)->text().isEmpty());
        QVERIFY(rig.EMG.Compute());
        QCOMPARE(rig.EMG.Analysis().MicroSegmentSamples(), 128);  // 640 / 5
        rig.EMG.MicroSegmentComboBox()->setCurrentText("20");
        QVERIFY(rig.EMG.Compute());
        Shot(rig.EMG, "emg");
        // Another recording: the results are gone.
        QVERIFY(rig.Open());
        QVERIFY(!rig.EMG.Computed());
        QVERIFY(t->item(1, 1)->text().isEmpty());
        // No EMG channel: a message, nothing computed.
        rig.Session().FileConfig.ADChannels[1].ChannelType = ctEEG;
        QVERIFY(!rig.EMG.Compute());
        QVERIFY(rig.Prompt.WasAsked(TEmgMicrosegmentRun::NoChannelText()));
        // The Score window closes: the window is inert.
        rig.Form->close();
        delete rig.Form.data();
        QVERIFY(rig.EMG.Session() == nullptr);
        QVERIFY(!rig.EMG.Compute());
    }

    void StagePlotFromItsButton() {
        TReviewRig rig;
        QVERIFY(rig.Open());
        rig.Key(Qt::Key_2, 6);
        rig.Key(Qt::Key_3, 6);
        QPushButton* button = rig.Form->ChannelPage()->StageBitBtn;
        QVERIFY(button->isEnabled());
        button->click();
        QVERIFY(rig.Stage.isVisible());
        QCOMPARE(rig.Stage.windowTitle(), QString::fromStdString("Trace / Sleep Stage Plot -- " + rig.Recording));
        // 7200 s: 720 epochs, To at most 120 minutes.
        QCOMPARE(rig.Stage.ToUpDown()->maximum(), 120);
        QCOMPARE(rig.Stage.ToUpDown()->value(), 120);
        QCOMPARE(rig.Stage.FromUpDown()->maximum(), 80);
        QCOMPARE(rig.Stage.Scale(1), 500.0);  // EMG
        QCOMPARE(rig.Stage.Scale(0), 1000.0);
        // The hypnogram: two points per epoch, bounded by the score.
        auto* hypnogram = rig.Stage.Chart()->graph(0);
        QCOMPARE(hypnogram->data()->size(), 2 * 720);
        QCOMPARE(hypnogram->data()->at(0)->value, 2.0);
        QCOMPARE(hypnogram->data()->at(13)->value, 3.0);
        QCOMPARE(hypnogram->data()->at(2 * 720 - 1)->key, 120.0);
        // Traces over 120 minutes: 64 Hz D 8 (P 8), the 2 Hz temperature D 1 (P 2).
        QCOMPARE(rig.Stage.SleepChart()->graph(1)->data()->size(), 7200 * 8);
        QCOMPARE(rig.Stage.SleepChart()->graph(2)->data()->size(), 7200 * 2);
        QCOMPARE(rig.Stage.SleepChart()->graph(1)->data()->at(1)->value, 1.5 - EMGSample(8) / 500.0);
        // Zoom in three times: x 0.729.
        rig.Stage.ChListComboBox()->setCurrentIndex(0);
        for (int i = 0; i < 3; ++i) rig.Stage.Zoom(true);
        QVERIFY(std::fabs(rig.Stage.Scale(0) - 729.0) < 1e-9);
        // A range of no length is refused and nothing is redrawn.
        rig.Stage.FromUpDown()->setValue(20);
        rig.Stage.ToUpDown()->setValue(20);
        QVERIFY(!rig.Stage.UpdatePlots());
        QCOMPARE(rig.Prompt.Asked.back().Text, std::string("Start Time must be less than End Time"));
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Error Message"));
        QCOMPARE(hypnogram->data()->size(), 2 * 720);
        // To 50 minutes (epoch 300): the traces run to the end of the page
        // that holds epoch 299; at 50 minutes 64 Hz takes D 4, 16 points a second.
        rig.Stage.FromUpDown()->setValue(0);
        rig.Stage.ToUpDown()->setValue(50);
        QVERIFY(rig.Stage.UpdatePlots());
        const std::int64_t pages = rig.Session().PageSegments();
        const std::int64_t traceEnd = std::min<std::int64_t>((299 / pages + 1) * pages, 720);
        QCOMPARE(rig.Stage.SleepChart()->graph(1)->data()->size(), static_cast<int>(traceEnd * 10 * 16));
        QCOMPARE(rig.Stage.SleepChart()->graph(1)->data()->at(1)->value, 1.5 - EMGSample(4) / 500.0);
        // The height box applies at an arrow click.
        rig.Stage.StagePlotHeightUpDown()->stepUp();
        QCOMPARE(rig.Stage.StagePlotHeightUpDown()->value(), 210);
        QCOMPARE(rig.Stage.Chart()->maximumHeight(), 210);
        rig.Stage.FromUpDown()->setValue(0);
        rig.Stage.ToUpDown()->setValue(60);
        QVERIFY(rig.Stage.UpdatePlots());
        // "Save" says which files it wrote beside the recording, and which
        // of them replaced a file of that name.
        const std::string base = rig.Dir.File("Rat1");
        const std::string stageSvg = base + "-Stage Plot.svg", stagePng = base + "-Stage Plot.png",
                          traceSvg = base + "-Trace Plot.svg", tracePng = base + "-Trace Plot.png";
        std::ofstream(stagePng) << "an earlier picture";
        rig.Prompt.Asked.clear();
        QVERIFY(rig.Stage.SavePictures());
        for (const QString& p : {rig.Stage.StagePlotPath(".svg"), rig.Stage.StagePlotPath(".png"),
                                 rig.Stage.TracePlotPath(".svg"), rig.Stage.TracePlotPath(".png")})
            QVERIFY2(QFile(p).size() > 0, qPrintable(p));
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
        QCOMPARE(rig.Prompt.Asked[0].Title, std::string("Message"));
        QCOMPARE(rig.Prompt.Asked[0].Text, "Saved beside the recording:\n" + stageSvg + "\n" + stagePng +
                                               " (replaced the earlier file)\n" + traceSvg + "\n" + tracePng);
        QVERIFY(rig.Stage.StagePlotPath(".svg").endsWith("Rat1-Stage Plot.svg"));
        Shot(rig.Stage, "stageplot");
        rig.Form->close();
        delete rig.Form.data();
        QCOMPARE(rig.Stage.Chart()->graph(0)->data()->size(), 0);
        QVERIFY(!rig.Stage.UpdatePlots());
    }

    void EventListJumpsAndOutlines() {
        TReviewRig rig;
        QVERIFY(rig.Open());
        rig.Form->ChannelPage()->EventDataButton->click();
        QVERIFY(rig.Events.isVisible());
        QTableWidget* t = rig.Events.DataSG();
        QCOMPARE(t->item(0, 1)->text(), QString("On (S)"));
        QCOMPARE(t->item(1, 4)->text(), QString("13"));
        QCOMPARE(t->item(1, 3)->text(), QString("6"));
        // The second on-event has no off-event: empty Off and DT cells.
        QCOMPARE(t->item(2, 1)->text(), QString("300"));
        QVERIFY(!t->item(2, 2) || t->item(2, 2)->text().isEmpty());
        QVERIFY(!t->item(2, 3) || t->item(2, 3)->text().isEmpty());
        // A click on row 1: epoch 12, the box from 5000 ms for 6 s.
        t->setCurrentCell(1, 1);
        QVERIFY(rig.Events.JumpToRow(1));
        QCOMPARE(rig.Session().CurrentSegment(), 12);
        QCOMPARE(rig.Events.LastJump().StartMs, 5000);
        QCOMPARE(rig.Events.LastJump().EndMs, 11000);
        // Row 2 has no off-event: the box ends with its epoch.
        QVERIFY(rig.Events.JumpToRow(2));
        QCOMPARE(rig.Session().CurrentSegment(), 30);
        QCOMPARE(rig.Events.LastJump().EndMs, 10000);
        QVERIFY(!rig.Events.JumpToRow(0));  // the heading row
        QVERIFY(!rig.Events.JumpToRow(3));
        rig.Events.resize(600, 600);
        QCOMPARE(rig.Events.size(), QSize(300, 400));
        const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR");
        if (!dir.isEmpty()) {
            QVERIFY(rig.Events.grab().save(dir + "/eventdata.png"));
            QVERIFY(rig.Form->grab().save(dir + "/eventbox_scorewindow.png"));
        }
        rig.Form->close();
        delete rig.Form.data();
        QVERIFY(rig.Events.Rows().empty());
        QVERIFY(!rig.Events.JumpToRow(1));
    }

    void EventPastTheRecordingIsBounded() {
        TReviewRig rig(false, false);
        rig.WriteEvents({125, 131, 90000, 90005});
        QVERIFY(rig.Open());
        rig.Form->ChannelPage()->EventDataButton->click();
        QVERIFY(rig.Events.JumpToRow(2));
        QCOMPARE(rig.Session().CurrentSegment(), 719);
        QVERIFY(!rig.Events.LastJump().Box);
    }

    // Without an event log "Event Data" is disabled and says why; a
    // recording with one enables it.
    void NoEventLogNoList() {
        TReviewRig rig(false, false);
        QPushButton* button = rig.Form->ChannelPage()->EventDataButton;
        QVERIFY(!button->isEnabled());
        QVERIFY(rig.Open());
        QVERIFY(!button->isEnabled());
        QVERIFY(button->toolTip().contains(".EVE"));
        rig.Form->ChannelPage()->EventDataButton->click();
        QVERIFY(!rig.Events.isVisible());
        rig.WriteEvents({125, 131});
        QVERIFY(rig.Open());
        QVERIFY(button->isEnabled());
        QVERIFY(button->toolTip().isEmpty());
        button->click();
        QVERIFY(rig.Events.isVisible());
    }

    void PlayerFollowsTheScoreWindowByTime() {
        TReviewRig rig(true);
        QVERIFY(rig.Open());
        QPushButton* on = rig.Form->ChannelPage()->VideoOnBitBtn;
        QVERIFY(on->isEnabled());
        rig.Form->resize(1024, 700);
        rig.Form->show();
        on->click();
        QVERIFY(rig.Player.VideoPlaying());
        QVERIFY(rig.Player.isVisible());
        // Beside the information panel as far as the screen allows: Pause
        // and Stop stay on it.
        const QRect area = rig.Player.screen()->availableGeometry();
        QTRY_VERIFY(area.contains(rig.Player.frameGeometry()));
        for (const char* name : {"PauseButton", "StopButton"}) {
            auto* b = rig.Player.findChild<QPushButton*>(name);
            QVERIFY(b && area.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())));
        }
        QCOMPARE(QString::fromStdString(rig.Fake->Path), QString::fromStdString(rig.Dir.File("Rat1.avi")));
        QTRY_COMPARE(rig.Fake->Position, std::int64_t{0});
        rig.Key(Qt::Key_Space, 400);  // epoch 400 at 29.97 fps: 4000 s, not 4000 x 29 frames
        QCOMPARE(rig.Fake->Position, std::int64_t{4000000});
        QCOMPARE(rig.Player.PlayerTrackBar()->value(), static_cast<int>(TVideoPosition::TrackFrameAt(4000000, rig.Fake->Fps)));
        QCOMPARE(rig.Player.FrameLabel()->text(), QString::number(rig.Player.PlayerTrackBar()->value()));  // the bare frame
        rig.Player.FastForward();
        QCOMPARE(rig.Fake->Ratio, 2.0);
        QVERIFY(rig.Fake->Running);
        rig.Player.Pause();
        QVERIFY(!rig.Fake->Running);
        rig.Player.Play();
        QCOMPARE(rig.Fake->Ratio, 1.0);
        // Closing the window ends the synchronisation and stops the player.
        rig.Player.close();
        QVERIFY(!rig.Player.VideoPlaying());
        QVERIFY(!rig.Fake->Running);
        rig.Key(Qt::Key_Space);
        QCOMPARE(rig.Fake->Position, std::int64_t{4000000});
        // The Score window closes: the video is let go.
        on->click();
        QVERIFY(rig.Player.VideoPlaying());
        rig.Form->close();
        delete rig.Form.data();
        QVERIFY(!rig.Player.VideoPlaying());
        QVERIFY(!rig.Fake->IsOpen());
    }

    // The review windows work on the newest Score window: "Video On",
    // "Stage Plot", "Event Data" and the EMG channel button clicked in an
    // older one say so and act on neither recording; the newest one's work.
    void AnOlderScoreWindowsReviewButtonsSaySo() {
        TReviewRig rig(true);
        QVERIFY(rig.Open());  // the recording with video and events: A
        TScoringForm* a = rig.Form.data();
        QVERIFY(a->ChannelPage()->VideoOnBitBtn->isEnabled());
        QPointer<TScoringForm> b = rig.NewForm();
        TReviewWindows::Connect(*b, {&rig.EMG, &rig.Stage, &rig.Events, &rig.Player});
        const std::string other = rig.Dir.File("Rat2.ODF");
        QVERIFY(WriteScoreRecording(other, 3600));
        b->OpenDialog().ScriptNextPath(QString::fromStdString(other));
        QVERIFY(b->OpenRecordingDialog());
        const std::string said = " works on the newest Score window (" + b->Session().Caption() + ").";

        rig.Prompt.Asked.clear();
        a->ChannelPage()->VideoOnBitBtn->click();
        QVERIFY(rig.Prompt.WasAsked("\"Video On\"" + said));
        QVERIFY(!rig.Player.VideoPlaying() && !rig.Player.isVisible());
        QVERIFY(rig.Fake->Path.empty());
        a->ChannelPage()->StageBitBtn->click();
        QVERIFY(rig.Prompt.WasAsked("\"Stage Plot\"" + said));
        QVERIFY(!rig.Stage.isVisible());
        a->ChannelPage()->EventDataButton->click();
        QVERIFY(rig.Prompt.WasAsked("\"Event Data\"" + said));
        QVERIFY(!rig.Events.isVisible());
        int emg = -1;
        const auto& list = a->Session().ChannelList();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].Kind == ckAD && a->Session().FileConfig.ADChannels[static_cast<std::size_t>(list[i].Index)].ChannelType == ctEMG)
                emg = static_cast<int>(i);
        QVERIFY(emg >= 0 && emg < TScoringForm::kChannelButtons);
        a->ChannelButton(emg)->click();
        QVERIFY(rig.Prompt.WasAsked("The EMG window" + said));
        QVERIFY(!rig.EMG.isVisible());
        // Only what was clicked was told, once each.
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(4));

        // In the newest window the same buttons work, silently.
        rig.Prompt.Asked.clear();
        b->ChannelPage()->StageBitBtn->click();
        QVERIFY(rig.Stage.isVisible());
        QVERIFY(rig.Prompt.Asked.empty());
        // B closes: A is the newest again and its video plays.
        b->close();
        delete b.data();
        a->ChannelPage()->VideoOnBitBtn->click();
        QVERIFY(rig.Player.VideoPlaying());
        QCOMPARE(QString::fromStdString(rig.Fake->Path), QString::fromStdString(rig.Dir.File("Rat1.avi")));
        QVERIFY(rig.Player.isVisible());
        // Another Score window opens (the newest): the player, kept on top,
        // lets A's video go and hides rather than cover the new window.
        QPointer<TScoringForm> c = rig.NewForm();
        TReviewWindows::Connect(*c, {&rig.EMG, &rig.Stage, &rig.Events, &rig.Player});
        c->OpenDialog().ScriptNextPath(QString::fromStdString(other));
        QVERIFY(c->OpenRecordingDialog());
        QVERIFY(!rig.Player.VideoPlaying());
        QVERIFY(!rig.Fake->IsOpen());
        QVERIFY(!rig.Player.isVisible());
        delete c.data();
    }

    // The Score window's video cursor follows the player's position over
    // the previous, current and next epoch, and goes when the player closes
    // or the recording closes.
    void VideoCursorFollowsThePlayer() {
        TReviewRig rig(true);
        QVERIFY(rig.Open());
        QVERIFY(!rig.Form->VideoCursorDrawn());
        rig.Form->ChannelPage()->VideoOnBitBtn->click();
        // The player sits over the information panel, 95 pixels below its
        // top, as far as the screen allows: its whole frame on the screen.
        const QPoint at = rig.Form->InfoPanel()->mapToGlobal(QPoint(0, 95));
        const QRect area = rig.Player.screen()->availableGeometry();
        const QRect frame = rig.Player.frameGeometry();
        QVERIFY(area.contains(frame));
        QCOMPARE(rig.Player.pos(), QPoint(std::min(at.x(), area.right() + 1 - frame.width()),
                                          std::min(at.y(), area.bottom() + 1 - frame.height())));
        QTest::qWait(100);  // the player's first positioning
        rig.Key(Qt::Key_Space, 400);
        QCOMPARE(rig.Fake->Position, std::int64_t{4000000});
        // Narrow margin 60; three 10-second columns share the rest of the width.
        const int width = rig.Form->ExpandedImage()->Canvas().width();
        const double column = (width - 60.0) / 3.0;
        QVERIFY(rig.Form->VideoCursorDrawn());
        QCOMPARE(rig.Form->VideoCursorX(), static_cast<int>(60.0 + column));
        const struct {
            std::int64_t OffsetMs;
            int X;  // -1: no cursor
        } cases[] = {
            {2500, static_cast<int>(60.0 + column * 1.25)},   // a quarter into the current epoch
            {-7500, static_cast<int>(60.0 + column * 0.25)},  // in the previous epoch
            {15000, static_cast<int>(60.0 + column * 2.5)},   // in the next epoch
            {20000, -1},                                      // past the next epoch
            {-10001, -1},                                     // before the previous epoch
        };
        for (const auto& c : cases) {
            rig.Fake->Position = 4000000 + c.OffsetMs;
            QTRY_COMPARE_WITH_TIMEOUT(rig.Form->VideoCursorX(), c.X, 2000);
        }
        // The line is drawn inverted over the traces, not into them.
        rig.Fake->Position = 4005000;
        const int x = static_cast<int>(60.0 + column * 1.5);
        QTRY_COMPARE_WITH_TIMEOUT(rig.Form->VideoCursorX(), x, 2000);
        const QImage shown = rig.Form->ExpandedImage()->grab().toImage();
        const QImage& picture = rig.Form->ExpandedImage()->Canvas();
        const int y = picture.height() / 2;
        QCOMPARE(shown.pixel(x, y) & 0xFFFFFF, (picture.pixel(x, y) ^ 0xFFFFFF) & 0xFFFFFF);
        if (const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR"); !dir.isEmpty())
            QVERIFY(rig.Form->grab().save(dir + "/score_video_cursor.png"));
        // Another epoch: the player seeks to it and the cursor is at its start.
        rig.Key(Qt::Key_Space);
        QCOMPARE(rig.Form->VideoCursorX(), static_cast<int>(60.0 + column));
        // Closing the player erases the cursor; it stays away.
        rig.Player.close();
        QVERIFY(!rig.Form->VideoCursorDrawn());
        rig.Fake->Position = 4015000;
        rig.Key(Qt::Key_Space);
        QTest::qWait(300);
        QVERIFY(!rig.Form->VideoCursorDrawn());
        // Video On again, then the recording is opened anew: the session
        // the cursor followed is over and the cursor goes with it.
        rig.Form->ChannelPage()->VideoOnBitBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(rig.Form->VideoCursorDrawn(), 2000);
        QVERIFY(rig.Open());
        QVERIFY(!rig.Player.VideoPlaying());
        QVERIFY(!rig.Form->VideoCursorDrawn());
        QTest::qWait(300);
        QVERIFY(!rig.Form->VideoCursorDrawn());
    }

    void UnplayableVideoLeavesTheScoreWindowGoing() {
        TReviewRig rig(true);
        rig.Fake->Playable = false;
        QVERIFY(rig.Open());
        rig.Form->ChannelPage()->VideoOnBitBtn->click();
        QVERIFY(!rig.Player.VideoPlaying());
        QVERIFY(rig.Prompt.WasAsked("Cannot play video file " + rig.Dir.File("Rat1.avi") + ": unsupported codec"));
        rig.Key(Qt::Key_1, 3);
        QCOMPARE(rig.Session().CurrentSegment(), 3);
        QCOMPARE(rig.Fake->Position, std::int64_t{-1});
    }

    // A real video made by ffmpeg, played through Qt Multimedia.
    void GeneratedVideoThroughQtMultimedia() {
        const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        if (ffmpeg.isEmpty()) QSKIP("ffmpeg is missing");
        TTempDir dir;
        const QString video = QString::fromStdString(dir.File("clip.avi"));
        QProcess p;
        p.start(ffmpeg, {"-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=30:size=160x120:rate=30000/1001",
                         "-c:v", "mjpeg", "-q:v", "5", video});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        TQtVideoPlayer player;
        if (!player.Open(video.toStdString())) QSKIP(("no media backend plays the video: " + player.Error()).c_str());
        QVERIFY(std::fabs(player.FrameRate() - 29.97) < 0.01);
        QVERIFY(std::llabs(player.DurationMs() - 30000) < 200);
        QCOMPARE(TVideoPosition::SeekToEpoch(player, 2, 10), std::int64_t{20000});
        QTRY_VERIFY_WITH_TIMEOUT(std::llabs(player.PositionMs() - 20000) < 200, 5000);
        QVERIFY(!player.Open(dir.File("missing.avi")));
        QVERIFY(!player.Error().empty());
    }

    void PlayerShots() {
        TReviewRig rig(true);
        QVERIFY(rig.Open());
        rig.Form->ChannelPage()->VideoOnBitBtn->click();
        Shot(rig.Player, "player");
    }
};

QTEST_MAIN(ReviewWindowsTest)
#include "ReviewWindowsTest.moc"
