// The video player on Qt Multimedia: a QMediaPlayer drawing into a video
// widget, behind the player interface the video window drives.
#pragma once

#include <QObject>
#include <memory>

#include "analyses/VideoPosition.h"

class QMediaPlayer;
class QVideoWidget;
class QWidget;

class TQtVideoPlayer : public korvalin::IVideoPlayer {
public:
    TQtVideoPlayer();
    ~TQtVideoPlayer() override;

    // The widget the video is drawn in (owned by the player until placed).
    QWidget* View() const;
    QMediaPlayer* Media() const { return Player.get(); }

    // Waits up to OpenTimeoutMs for the video to load; false when it cannot be played.
    bool Open(const std::string& path) override;
    void Close() override;
    bool IsOpen() const override { return Loaded; }
    std::string Error() const override { return LastError; }
    void SetSpeedRatio(double ratio) override;
    void Run() override;
    void Pause() override;
    void Stop() override;
    double FrameRate() const override;
    std::int64_t DurationMs() const override;
    std::int64_t PositionMs() const override;
    void SeekMs(std::int64_t ms) override;

    int OpenTimeoutMs = 5000;

private:
    void MakePlayer();

    std::unique_ptr<QMediaPlayer> Player;
    std::unique_ptr<QVideoWidget> Video;
    bool Loaded = false;
    std::string LastError;
};
