/*
 * Builds the samples export line by line: a header naming each channel, then for each k the number
 * k and every channel's sample k - 1. SampleFloatText and AppendWhole write numbers with
 * std::to_chars, which does not depend on the locale.
 */
#include "analyses/EpochSamplesText.h"

#include <algorithm>
#include <charconv>

#include "analyses/EpochAnalysis.h"

namespace korvalin {

std::string SampleFloatText(float value) {
    // Minus zero compares equal to zero, so this stores plus zero and the text is "0".
    if (value == 0.0f) value = 0.0f;  // no "-0"
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
}

namespace {

// "%5d," and "%4d," without the C library's formatting (which follows the
// locale): right-aligned in `width`, at least one digit.
void AppendWhole(std::string& out, long long value, std::size_t width) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    const auto length = static_cast<std::size_t>(r.ptr - buffer);
    // Only pads: 7 in width 4 gives "   7,", and a number wider than the field is written whole.
    if (length < width) out.append(width - length, ' ');
    out.append(buffer, length);
    out += ',';
}

}  // namespace

std::string EpochSamplesText(const TFileConfig& file, std::int32_t firstSlot, std::int32_t recordSeconds,
                             std::int32_t endSlot) {
    std::string out = "Num, ";
    std::vector<TEpochAnalysis::TSamples> samples;
    std::int64_t lines = 0;
    const std::int64_t seconds = std::max(recordSeconds, 0);
    // Each channel's span runs from the page's first slot up to endSlot, so a channel with fewer
    // samples per epoch still has samples for later lines.
    const std::int64_t slots = std::max<std::int64_t>(static_cast<std::int64_t>(endSlot) - std::max(firstSlot, 0), 0);
    for (std::size_t ch = 0; ch < file.ADChannels.size(); ++ch) {
        const TADChannelConfig& c = file.ADChannels[ch];
        out += c.TypeName.Str() + ",  ";
        const std::int64_t n = static_cast<std::int64_t>(std::max(c.Rate, 0)) * seconds;
        // From the page's first epoch to the end of the range's data.
        samples.push_back(TEpochAnalysis::SamplesOf(file, ch, std::max(firstSlot, 0) * n, slots * n));
        lines = std::max(lines, n);
    }
    out += "\n";
    for (std::int64_t k = 0; k < lines; ++k) {
        AppendWhole(out, k + 1, 4);
        for (const auto& s : samples) {
            const auto i = static_cast<std::size_t>(k);
            // At most one span of a channel is nonempty; past its end the cell is five spaces.
            if (i < s.Short.size()) AppendWhole(out, s.Short[i], 5);
            else if (i < s.Float.size()) out += SampleFloatText(s.Float[i]) + ",";
            else out += "     ,";
        }
        out += "\n";
    }
    return out;
}

}  // namespace korvalin
