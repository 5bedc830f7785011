/*
 * Converts between milliseconds, 0-based frames and 1-based track-bar frames at a fractional frame
 * rate, and seeks a player to an epoch's start.
 */
#include "analyses/VideoPosition.h"

#include <algorithm>
#include <cmath>

namespace korvalin {

std::int64_t TVideoPosition::FrameAt(std::int64_t ms, double fps) {
    // !(fps > 0) also catches NaN.
    if (!(fps > 0) || ms <= 0) return 0;
    // A small tolerance so that a frame's own start time maps to it.
    return static_cast<std::int64_t>(std::floor(static_cast<double>(ms) * fps / 1000.0 + 1e-6));
}

std::int64_t TVideoPosition::MsOfTrackFrame(std::int64_t frame, double fps) {
    if (!(fps > 0) || frame <= 1) return 0;
    // Rounded to the nearest ms: frame 31 at 29.97 fps is 30 x 1000 / 29.97, giving 1001.
    return static_cast<std::int64_t>(std::llround(static_cast<double>(frame - 1) * 1000.0 / fps));
}

std::int64_t TVideoPosition::SeekToEpoch(IVideoPlayer& player, std::int64_t epoch, std::uint32_t epochSeconds) {
    // Negative epochs seek to 0; an unknown length (0 or less) leaves the time unbounded.
    std::int64_t ms = std::max<std::int64_t>(EpochMs(epoch, epochSeconds), 0);
    const std::int64_t duration = player.DurationMs();
    if (duration > 0) ms = std::min(ms, duration);
    player.SeekMs(ms);
    return ms;
}

std::string TVideoPosition::CannotPlayText(const std::string& path, const std::string& reason) {
    return "Cannot play video file " + path + (reason.empty() ? std::string() : ": " + reason);
}

}  // namespace korvalin
