#include "signal/Conversion.h"

#include <algorithm>
#include <cstring>

#include "signal/SampleRounding.h"

namespace korvalin {

namespace {

// The single-precision constants of one channel's calibration.
struct TCalibration {
    float Gain;
    float Zero;
    float InLow;
};

TCalibration CalibrationOf(const TADChannelConfig& c, std::int32_t range) {
    // 2 x range / 65536 microvolts per count; the scaling by 2^-16 is exact.
    const float scale = static_cast<float>(2 * static_cast<std::int64_t>(range)) * 0x1p-16f;
    // Each constant is the double quotient stored as a float.
    return {static_cast<float>(static_cast<double>(scale) / c.Slope),
            static_cast<float>(c.OutLow / static_cast<double>(scale)), static_cast<float>(c.InLow)};
}

inline float Convert(const TCalibration& k, std::uint16_t raw) {
    const float centred = static_cast<float>(raw) - 32768.0f;
    const float offset = centred - k.Zero;
    const float scaled = offset * k.Gain;
    return scaled + k.InLow;
}

// Sizes that a block of n new values per history of h values needs.
bool Fits(const TADChannelConfig& c, std::int64_t start, std::int64_t n, std::int64_t h, bool raw) {
    if (start < 0 || n < 0 || h < 0) return false;
    if (static_cast<std::int64_t>(c.History.size()) < h || static_cast<std::int64_t>(c.History16.size()) < h)
        return false;
    if (static_cast<std::int64_t>(c.Work.size()) < start + n) return false;
    return !raw || static_cast<std::int64_t>(c.Raw.size()) >= start + n;
}

// First difference of a piezo channel's block, in place.
void PiezoDifference(TADChannelConfig& c, float* v, std::int64_t n) {
    if (n < 1) return;
    if (c.SegmentReady) {
        // The difference restarts with this block.
        float p = v[0];
        v[0] = 0.0f;
        c.LastValue = v[n - 1];
        for (std::int64_t i = 1; i < n; ++i) {
            const float current = v[i];
            v[i] = current - p;
            p = current;
        }
    } else {
        // The difference runs on from the previous block.
        float p = c.LastValue;
        c.LastValue = v[n - 1];
        for (std::int64_t i = 0; i < n; ++i) {
            const float current = v[i];
            v[i] = current - p;
            p = current;
        }
    }
}

// Shifts both histories left by n, appends the block and rounds the new
// values into History16.
void AppendBlock(TADChannelConfig& c, const float* block, std::int64_t n, std::int64_t h) {
    if (h <= 0) return;
    float* history = c.History.data();
    std::int16_t* history16 = c.History16.data();
    const std::int64_t kept = std::max<std::int64_t>(h - n, 0);
    if (kept > 0 && n > 0) {
        std::memmove(history, history + n, static_cast<std::size_t>(kept) * sizeof(float));
        std::memmove(history16, history16 + n, static_cast<std::size_t>(kept) * sizeof(std::int16_t));
    }
    // A block longer than the history leaves only its newest h values.
    const std::int64_t skip = n - (h - kept);
    for (std::int64_t j = kept; j < h; ++j) {
        history[j] = block[skip + j - kept];
        history16[j] = RoundToInt16(history[j]);
    }
}

}  // namespace

float ConvertCount(const TADChannelConfig& channel, std::uint16_t raw, std::int32_t range) {
    return Convert(CalibrationOf(channel, range), raw);
}

bool ConvertBlock(TADChannelConfig& c, std::int32_t start, std::int32_t seconds, std::int32_t range, bool convert) {
    if (c.Rate <= 0 || seconds < 0) return false;
    const std::int64_t n = static_cast<std::int64_t>(seconds) * c.Rate;
    const std::int64_t h = static_cast<std::int64_t>(kHistorySeconds) * c.Rate;
    if (!Fits(c, start, n, h, convert)) return false;

    float* block = c.Work.data() + start;
    if (convert) {
        const TCalibration k = CalibrationOf(c, range);
        const std::uint16_t* raw = c.Raw.data() + start;
        for (std::int64_t i = 0; i < n; ++i) block[i] = Convert(k, raw[i]);
    }
    if (c.ChannelType == ctPZA) PiezoDifference(c, block, n);
    if (c.Invert)
        for (std::int64_t i = 0; i < n; ++i) block[i] = block[i] * -1.0f;
    AppendBlock(c, block, n, h);
    return true;
}

bool ConvertCalibrationBlock(TADChannelConfig& c, std::int32_t start, std::int32_t seconds, std::int32_t perSecond,
                             std::int32_t range) {
    if (perSecond <= 0 || seconds < 0 || range <= 0) return false;
    const std::int64_t n = static_cast<std::int64_t>(seconds) * perSecond;
    const std::int64_t h = static_cast<std::int64_t>(kHistorySeconds) * perSecond;
    if (!Fits(c, start, n, h, true)) return false;

    float* block = c.Work.data() + start;
    const std::uint16_t* raw = c.Raw.data() + start;
    // One count is 2 x range / 65536 µV (152.587890625 at the ±5 V range).
    const float perCount = static_cast<float>(2.0 * range / 65536.0);
    for (std::int64_t i = 0; i < n; ++i) block[i] = (static_cast<float>(raw[i]) - 32768.0f) * perCount;
    AppendBlock(c, block, n, h);
    return true;
}

}  // namespace korvalin
