#include "analyses/VideoPosition.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvalin {
namespace {

class TFakePlayer : public IVideoPlayer {
public:
    bool Open(const std::string&) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    std::string Error() const override { return {}; }
    void SetSpeedRatio(double) override {}
    void Run() override {}
    void Pause() override {}
    void Stop() override {}
    double FrameRate() const override { return Fps; }
    std::int64_t DurationMs() const override { return Duration; }
    std::int64_t PositionMs() const override { return Position; }
    void SeekMs(std::int64_t ms) override { Position = ms; }
    double Fps = 25;
    std::int64_t Duration = 0;
    std::int64_t Position = -1;
};

// Over a day of 10-s epochs the player is sought by time: the frame shown
// is the frame of the epoch's start within one frame, at 25 and at 29.97
// fps (frames counted at a truncated 29 fps would be 0.97 x 3600 = 3492
// frames, about two minutes, behind after an hour).
TEST(VideoPosition, ADayAt25And2997Fps) {
    for (double fps : {25.0, 30000.0 / 1001.0}) {
        TFakePlayer p;
        p.Fps = fps;
        for (std::int64_t epoch = 0; epoch <= 8640; epoch += 7) {
            const std::int64_t ms = TVideoPosition::SeekToEpoch(p, epoch, 10);
            EXPECT_EQ(ms, epoch * 10000);
            EXPECT_EQ(p.Position, epoch * 10000);
            // The frame at that time, worked out as seconds x fps.
            const double exact = epoch * 10.0 * fps;
            const std::int64_t frame = TVideoPosition::FrameAt(ms, fps);
            EXPECT_LE(std::fabs(static_cast<double>(frame) - exact), 1.0) << fps << " fps, epoch " << epoch;
            EXPECT_LE(std::llabs(TVideoPosition::MsOfTrackFrame(frame + 1, fps) - ms), 1000.0 / fps + 1);
        }
        const std::int64_t hour = 3600 * 1000;
        const double drift = std::fabs(TVideoPosition::FrameAt(hour, fps) / fps - 3600.0);
        EXPECT_LT(drift, 1.0 / fps);
    }
    // 25 fps: exact frames.
    EXPECT_EQ(TVideoPosition::FrameAt(8640LL * 10000, 25), 2160000);
    EXPECT_EQ(TVideoPosition::TrackFrameAt(0, 25), 1);
    // 29.97 fps after a day: 86400 x 30000 / 1001 = 2589410.589...
    EXPECT_EQ(TVideoPosition::FrameAt(86400LL * 1000, 30000.0 / 1001.0), 2589410);
}

TEST(VideoPosition, SeekIsBoundedByTheVideo) {
    TFakePlayer p;
    p.Duration = 60000;
    EXPECT_EQ(TVideoPosition::SeekToEpoch(p, 100, 10), 60000);
    EXPECT_EQ(TVideoPosition::SeekToEpoch(p, -4, 10), 0);
    EXPECT_EQ(TVideoPosition::FrameAt(1000, 0), 0);
    EXPECT_EQ(TVideoPosition::CannotPlayText("a.avi", "no codec"), "Cannot play video file a.avi: no codec");
}

}  // namespace
}  // namespace korvalin
