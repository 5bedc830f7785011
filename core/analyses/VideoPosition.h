// The video beside a scored recording: the player the window drives
// (behind an interface, so tests use a fake) and the position of an epoch
// in the video. The position is a time, not a frame count: a frame count
// from a truncated frame rate (29 for 29.97 fps) drifts about two minutes
// an hour.
#pragma once

#include <cstdint>
#include <string>

namespace korvalin {

class IVideoPlayer {
public:
    virtual ~IVideoPlayer() = default;
    // Opens a video; false (with Error()) when it cannot be played.
    virtual bool Open(const std::string& path) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual std::string Error() const = 0;
    virtual void SetSpeedRatio(double ratio) = 0;
    virtual void Run() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    // Frames per second of the open video (0 when unknown).
    virtual double FrameRate() const = 0;
    virtual std::int64_t DurationMs() const = 0;
    virtual std::int64_t PositionMs() const = 0;
    virtual void SeekMs(std::int64_t ms) = 0;
};

class TVideoPosition {
public:
    // Start of epoch `epoch` of `epochSeconds` seconds, in milliseconds.
    static std::int64_t EpochMs(std::int64_t epoch, std::uint32_t epochSeconds) {
        return epoch * static_cast<std::int64_t>(epochSeconds) * 1000;
    }
    // The frame shown at `ms` (0-based) at `fps`; 0 without a frame rate.
    static std::int64_t FrameAt(std::int64_t ms, double fps);
    // The 1-based frame of the track bar for `ms`.
    static std::int64_t TrackFrameAt(std::int64_t ms, double fps) { return FrameAt(ms, fps) + 1; }
    // The time of 1-based track frame `frame`.
    static std::int64_t MsOfTrackFrame(std::int64_t frame, double fps);
    // Seeks `player` to the start of the epoch, bounded by the video's
    // length when it is known. Returns the time sought.
    static std::int64_t SeekToEpoch(IVideoPlayer& player, std::int64_t epoch, std::uint32_t epochSeconds);
    // The message of a video that cannot be played.
    static std::string CannotPlayText(const std::string& path, const std::string& reason);
};

}  // namespace korvalin
