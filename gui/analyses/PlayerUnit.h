// The "Video Player" window: replays the video recorded with the newest
// Score window's recording and, while synchronised, follows that window's
// current epoch (sought by time). A missing or unplayable video is
// reported and the Score window goes on without it; the window stops and
// lets go of the video when the Score window closes or opens another
// recording.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "analyses/ReviewCaption.h"
#include "analyses/ReviewTarget.h"
#include "analyses/VideoPosition.h"

class QLabel;
class QPushButton;
class QSlider;

namespace korvalin {
class IPrompt;
}

class TPlayerForm : public QWidget, private korvalin::IScoringObserver {
    Q_OBJECT
public:
    // Without a player the window plays through Qt Multimedia.
    TPlayerForm(QWidget* parent, korvalin::IPrompt& prompt, korvalin::TSessionRegistry& registry,
                std::unique_ptr<korvalin::IVideoPlayer> player = nullptr);
    ~TPlayerForm() override;

    void Attach(TScoringForm& form) { Target.Attach(form); }
    // The session this window works on (the newest Score window's), or null.
    korvalin::TScoringSession* Followed() const { return Target.Session(); }
    // The Score window's "Video On": opens the recording's video, shows the
    // window and synchronises it. False (after a message) when the video
    // cannot be played.
    bool VideoOn();
    // Moves the player to the Score window's current epoch (while synchronised).
    void PositionVideo();

    void Play();
    void FastForward();
    void Pause();
    void Stop();

    bool VideoPlaying() const { return Playing; }
    korvalin::IVideoPlayer& Player() const { return *Video; }
    QSlider* PlayerTrackBar() const { return TrackBar; }
    QLabel* FrameLabel() const { return Frame; }
    QLabel* SecondsLabel() const { return Seconds; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void CurrentSegmentChanged(korvalin::TScoringSession& session, std::int64_t previous) override;
    void EndSynchronisation();
    void ShowPosition();
    // The Score window's video cursor at the player's position.
    void ShowCursor();
    void EraseCursor();

    korvalin::IPrompt& Prompt;
    TReviewTarget Target;
    std::unique_ptr<korvalin::IVideoPlayer> Video;
    bool Playing = false;
    bool Moving = false;
    QPointer<TScoringForm> CursorForm;
    int Poll = 0;
    QSlider* TrackBar = nullptr;
    QLabel* Frame = nullptr;
    QLabel* Seconds = nullptr;
    std::unique_ptr<TReviewCaption> Named;
};
