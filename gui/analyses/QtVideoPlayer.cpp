/*
 * Wraps a QMediaPlayer that draws into a QVideoWidget. The widget exists from construction so a
 * window can place it, while the media player is made only when a file is first opened. Open
 * blocks in a local event loop until the media loads, fails or OpenTimeoutMs passes, and sets
 * Loaded. The run, pause, stop, seek and query calls do nothing or return 0 unless Loaded.
 */
#include "analyses/QtVideoPlayer.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

TQtVideoPlayer::TQtVideoPlayer() {
    // Qt 6.4's GStreamer backend crashes when the GStreamer base plugins are
    // missing; the FFmpeg backend needs nothing beyond Qt Multimedia. A
    // backend the user chose is kept.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    Video = std::make_unique<QVideoWidget>();
    Video->setObjectName("VideoGrabber");
}

void TQtVideoPlayer::MakePlayer() {
    // Made on the first video only: a window that never plays a video
    // never loads a media backend.
    if (Player) return;
    Player = std::make_unique<QMediaPlayer>();
    Player->setVideoOutput(Video.get());
}

TQtVideoPlayer::~TQtVideoPlayer() {
    if (Player) Player->stop();
    // A widget placed in a window belongs to that window now.
    if (Video && Video->parent()) (void)Video.release();
}

QWidget* TQtVideoPlayer::View() const { return Video.get(); }

bool TQtVideoPlayer::Open(const std::string& path) {
    // Any video already loaded is closed first, so a failed open leaves nothing loaded.
    Close();
    const QString file = QString::fromStdString(path);
    if (!QFileInfo(file).isFile()) {
        LastError = "the file does not exist";
        return false;
    }
    MakePlayer();
    // The loop ends on the first of a final media status, an error, or the timeout.
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(Player.get(), &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::InvalidMedia || s == QMediaPlayer::BufferedMedia)
            loop.quit();
    });
    QObject::connect(Player.get(), &QMediaPlayer::errorOccurred, &loop, [&] { loop.quit(); });
    Player->setSource(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
    const auto status = Player->mediaStatus();
    // setSource may settle at once; the wait runs only while the status is not yet final and no
    // error is set.
    if (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferedMedia &&
        Player->error() == QMediaPlayer::NoError && status != QMediaPlayer::InvalidMedia) {
        timeout.start(OpenTimeoutMs);
        loop.exec();
    }
    const auto now = Player->mediaStatus();
    // A timeout leaves the status still loading, which counts as failure too.
    if (Player->error() != QMediaPlayer::NoError || now == QMediaPlayer::InvalidMedia ||
        (now != QMediaPlayer::LoadedMedia && now != QMediaPlayer::BufferedMedia)) {
        LastError = Player->errorString().isEmpty() ? std::string("the video cannot be played")
                                                    : Player->errorString().toStdString();
        // Clearing the source drops the half-loaded media.
        Player->setSource(QUrl());
        return false;
    }
    Loaded = true;
    LastError.clear();
    return true;
}

void TQtVideoPlayer::Close() {
    if (!Loaded) return;
    Player->stop();
    Player->setSource(QUrl());
    Loaded = false;
}

void TQtVideoPlayer::SetSpeedRatio(double ratio) {
    // The rate is applied whenever the player exists, even with no video loaded.
    if (Player) Player->setPlaybackRate(ratio);
}
void TQtVideoPlayer::Run() {
    if (Loaded) Player->play();
}
void TQtVideoPlayer::Pause() {
    if (Loaded) Player->pause();
}
void TQtVideoPlayer::Stop() {
    if (Loaded) Player->stop();
}

double TQtVideoPlayer::FrameRate() const {
    // Metadata lacking a frame rate also gives 0.0.
    return Loaded ? Player->metaData().value(QMediaMetaData::VideoFrameRate).toDouble() : 0.0;
}

std::int64_t TQtVideoPlayer::DurationMs() const { return Loaded ? Player->duration() : 0; }
std::int64_t TQtVideoPlayer::PositionMs() const { return Loaded ? Player->position() : 0; }
void TQtVideoPlayer::SeekMs(std::int64_t ms) {
    if (Loaded) Player->setPosition(ms);
}
