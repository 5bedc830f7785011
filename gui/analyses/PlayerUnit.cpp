/*
 * Plays a recording's video and keeps it in step with the newest Score window's current epoch. The
 * constructor makes a Qt player when none is given. VideoOn opens the video, sizes the track bar,
 * shows the window and sets Playing; 50 ms later, PositionVideo seeks to the epoch. A 200 ms timer
 * calls ShowPosition, which copies the player's position into the slider and seconds label and
 * draws the cursor on the followed Score window. CurrentSegmentChanged seeks again, while OnReset
 * and closing end synchronisation; Moving tells the form's own slider writes apart from the
 * user's.
 */
#include "analyses/PlayerUnit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "analyses/QtVideoPlayer.h"
#include "common/BinaryFile.h"
#include "common/Prompt.h"
#include "scoring/ScoringSession.h"
#include "scoring/ScoringTexts.h"
#include "scoring/ScoringUnit.h"

using namespace korvalin;

TPlayerForm::TPlayerForm(QWidget* parent, IPrompt& prompt, TSessionRegistry& registry,
                         std::unique_ptr<IVideoPlayer> player)
    : QWidget(parent, Qt::Window), Prompt(prompt), Target(registry, this), Video(std::move(player)) {
    setObjectName("PlayerForm");
    setWindowTitle("Video Player");
    Named = std::make_unique<TReviewCaption>(*this, registry);  // the caption names the recording shown
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(480, 420);
    auto* layout = new QVBoxLayout(this);
    QWidget* view = nullptr;
    // With no player passed in, a TQtVideoPlayer is made and its widget becomes the view; a player
    // passed in gives no view, so a black label named VideoGrabber takes its place.
    if (!Video) {
        auto qt = std::make_unique<TQtVideoPlayer>();
        view = qt->View();
        Video = std::move(qt);
    }
    if (view) {
        // Reparenting hands the widget to this window, which the Qt player's destructor checks
        // before letting go of it.
        view->setParent(this);
        layout->addWidget(view, 1);
    } else {
        auto* blank = new QLabel(this);
        blank->setObjectName("VideoGrabber");
        blank->setStyleSheet("background: black;");
        layout->addWidget(blank, 1);
    }
    TrackBar = new QSlider(Qt::Horizontal, this);
    TrackBar->setObjectName("PlayerTrackBar");
    // Track positions start at 1; VideoOn later replaces the maximum with the video's frame count.
    TrackBar->setRange(1, 1000);
    TrackBar->setValue(1);
    layout->addWidget(TrackBar);
    auto* row = new QHBoxLayout;
    Frame = new QLabel("Frame:", this);
    Frame->setObjectName("FrameLabel");
    Seconds = new QLabel("Seconds:", this);
    Seconds->setObjectName("SecondsLabel");
    row->addWidget(Frame);
    row->addWidget(Seconds);
    row->addStretch();
    for (auto [text, name, slot] : {std::make_tuple("Play", "PlayButton", &TPlayerForm::Play),
                                    std::make_tuple("Fast Forward", "FastForwardButton", &TPlayerForm::FastForward),
                                    std::make_tuple("Pause", "PauseButton", &TPlayerForm::Pause),
                                    std::make_tuple("Stop", "StopButton", &TPlayerForm::Stop)}) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
    }
    layout->addLayout(row);
    // The track bar shows the frame; moving it by hand moves the player.
    connect(TrackBar, &QSlider::valueChanged, this, [this](int position) {
        Frame->setText(QString::number(position));
        // Moving is set while ShowPosition writes the slider, so only a user's move seeks; with no
        // video open the slider only relabels.
        if (Moving || !Video->IsOpen()) return;
        Video->SeekMs(TVideoPosition::MsOfTrackFrame(position, Video->FrameRate()));
    });
    // Ending synchronisation first erases the Score window's cursor and stops the player before
    // the video is closed.
    Target.OnReset = [this] {
        EndSynchronisation();
        Video->Close();
        // Its video is gone: an empty window kept on top would only cover
        // the next window's questions.
        hide();
    };
    // The 200 ms poll keeps the track bar, seconds label and Score window cursor following
    // playback; timerEvent ignores it while the window is hidden.
    Poll = startTimer(200);
}

TPlayerForm::~TPlayerForm() = default;

bool TPlayerForm::VideoOn() {
    TScoringSession* s = Target.Session();
    // No session or no recording returns false without any message.
    if (!s || !s->HasRecording()) return false;
    if (!s->VideoAvailable()) {
        // The marker's path and the system's reason when the recording names one.
        const std::string text = s->MarkerPath().empty()
                                     ? std::string(kCannotOpenVmkFileText)
                                     : FileMessage(kCannotOpenVmkFileText, s->MarkerPath(), s->MarkerStream().Error());
        Prompt.Ask(kErrorTitleLower, text, TPromptButtons::OkCancel);
        return false;
    }
    if (!Video->Open(s->VideoPath())) {
        // A failed open clears Playing so the poll and cursor stop following.
        Playing = false;
        Prompt.Ask(kErrorTitleLower, TVideoPosition::CannotPlayText(s->VideoPath(), Video->Error()), TPromptButtons::OkCancel);
        return false;
    }
    // The track bar spans the video's frames.
    const double fps = Video->FrameRate();
    // The +1 counts frame 0 as well, e.g. a FrameAt of 299 gives a maximum of 300; the clamp keeps
    // the value within int and at least 1.
    const std::int64_t frames = TVideoPosition::FrameAt(Video->DurationMs(), fps) + 1;
    TrackBar->setMaximum(static_cast<int>(std::clamp<std::int64_t>(frames, 1, 1 << 30)));
    show();
    raise();
    Playing = true;
    // The seek to the epoch waits 50 ms, after the window is shown; PositionVideo checks Playing
    // and the session again since either may change meanwhile.
    QTimer::singleShot(50, this, [this] { PositionVideo(); });
    return true;
}

void TPlayerForm::PositionVideo() {
    TScoringSession* s = Target.Session();
    if (!Playing || !s || !Video->IsOpen()) return;
    TVideoPosition::SeekToEpoch(*Video, s->CurrentSegment(), s->RecordSeconds());
    ShowPosition();
}

void TPlayerForm::ShowPosition() {
    if (!Video->IsOpen()) return;
    const std::int64_t ms = Video->PositionMs();
    // Moving brackets the slider write so the valueChanged handler does not seek the player to the
    // frame it already shows.
    Moving = true;
    // The frame is clamped into 1..maximum so the slider always shows a position inside its range.
    TrackBar->setValue(static_cast<int>(std::clamp<std::int64_t>(TVideoPosition::TrackFrameAt(ms, Video->FrameRate()), 1,
                                                                 TrackBar->maximum())));
    Moving = false;
    // Whole seconds, truncated: 2999 ms shows 2.
    Seconds->setText(QString("Seconds: %1").arg(ms / 1000));
    ShowCursor();
}

void TPlayerForm::ShowCursor() {
    TScoringSession* s = Target.Session();
    TScoringForm* form = Target.Form();
    if (!Playing || !s || !form || !Video->IsOpen()) {
        EraseCursor();
        return;
    }
    // When the newest Score window has changed, the cursor is erased from the old one before being
    // drawn on the new one.
    if (CursorForm && CursorForm != form) CursorForm->EraseVideoCursor();
    CursorForm = form;
    // The video starts with the recording: its time is the recording's time.
    form->DrawVideoCursor(Video->PositionMs() - TVideoPosition::EpochMs(s->CurrentSegment(), s->RecordSeconds()));
}

void TPlayerForm::EraseCursor() {
    // CursorForm is a QPointer, so a Score window already destroyed reads as null here.
    if (CursorForm) CursorForm->EraseVideoCursor();
    CursorForm = nullptr;
}

void TPlayerForm::timerEvent(QTimerEvent* event) {
    if (event->timerId() == Poll && isVisible()) ShowPosition();
}

void TPlayerForm::Play() {
    // Rate 1.0 restores normal speed after Fast Forward's 2.0.
    Video->SetSpeedRatio(1.0);
    Video->Run();
}

void TPlayerForm::FastForward() {
    Video->SetSpeedRatio(2.0);
    Video->Run();
}

void TPlayerForm::Pause() { Video->Pause(); }
void TPlayerForm::Stop() { Video->Stop(); }

// Segment changes of any other session are ignored; the previous segment is not used.
void TPlayerForm::CurrentSegmentChanged(TScoringSession& session, std::int64_t) {
    if (&session == Target.Session()) PositionVideo();
}

void TPlayerForm::EndSynchronisation() {
    // Clearing Playing first makes ShowCursor and PositionVideo return early until VideoOn runs
    // again.
    Playing = false;
    EraseCursor();
    Video->Stop();
}

void TPlayerForm::closeEvent(QCloseEvent* event) {
    // Closing the window ends synchronisation but leaves the video open; only OnReset closes it.
    EndSynchronisation();
    QWidget::closeEvent(event);
}
