#include "analyses/EpochSamplesText.h"

#include <algorithm>
#include <cstdio>

#include "analyses/EpochAnalysis.h"
#include "deprivation/FloatText.h"

namespace korvalin {

std::string EpochSamplesText(const TFileConfig& file, std::int32_t slot, std::int32_t recordSeconds) {
    std::string out = "Num, ";
    std::vector<TEpochAnalysis::TSamples> samples;
    std::int64_t lines = 0;
    for (std::size_t ch = 0; ch < file.ADChannels.size(); ++ch) {
        const TADChannelConfig& c = file.ADChannels[ch];
        out += c.TypeName.Str() + ",  ";
        const std::int64_t n = static_cast<std::int64_t>(std::max(c.Rate, 0)) * std::max(recordSeconds, 0);
        samples.push_back(TEpochAnalysis::SamplesOf(file, ch, static_cast<std::int64_t>(std::max(slot, 0)) * n, n));
        lines = std::max(lines, n);
    }
    out += "\n";
    char buffer[64];
    for (std::int64_t k = 0; k < lines; ++k) {
        std::snprintf(buffer, sizeof buffer, "%4lld,", static_cast<long long>(k + 1));
        out += buffer;
        for (const auto& s : samples) {
            const auto i = static_cast<std::size_t>(k);
            if (i < s.Short.size()) {
                std::snprintf(buffer, sizeof buffer, "%5d,", static_cast<int>(s.Short[i]));
                out += buffer;
            } else if (i < s.Float.size()) {
                out += PlainFloatText(s.Float[i]) + ",";
            } else {
                out += "     ,";
            }
        }
        out += "\n";
    }
    return out;
}

}  // namespace korvalin
