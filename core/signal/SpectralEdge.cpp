/*
 * Finds, for a power spectrum, the frequencies at which the running power of bins 1 .. last first
 * reaches each listed percentage of their total, and copies the edges that were reached into a
 * TSEF.
 */
#include "signal/SpectralEdge.h"

#include <cmath>

#include "recording/ChannelParts.h"

namespace korvalin {

TSpectralEdges FindSpectralEdges(const double* spectrum, std::int32_t last, float binWidth) {
    TSpectralEdges edges;
    // A null spectrum or fewer than one bin leaves HasPower false and every edge unreached.
    if (spectrum == nullptr || last < 1) return edges;
    float total = 0.0f;
    for (std::int32_t k = 1; k <= last; ++k) total = static_cast<float>(static_cast<double>(total) + spectrum[k]);
    // Without power there are no percentages.
    if (!(total > 0.0f) || !std::isfinite(total)) return edges;
    edges.HasPower = true;
    float cum = 0.0f;
    // Bins 1 .. 4 holding 1 each give a total of 4: k = 2 reaches 50 percent, k = 3 reaches 75,
    // and k = 4 reaches 90 and 95 at once, which ends the loop.
    for (std::int32_t k = 1; k <= last && !edges.Reached[3]; ++k) {
        cum = static_cast<float>(static_cast<double>(cum) + spectrum[k]);
        const auto pct = static_cast<float>(static_cast<double>(cum) / static_cast<double>(total) * 100.0);
        const float f = static_cast<float>(k) * binWidth;
        for (std::size_t e = 0; e < edges.Values.size(); ++e)
            if (!edges.Reached[e] && pct >= TSpectralEdges::Percents[e]) {
                edges.Values[e] = f;
                edges.Reached[e] = true;
            }
    }
    return edges;
}

void TSEF::Calculate() {
    // Edges that were not reached keep whatever Values held before.
    const TSpectralEdges edges = FindSpectralEdges(Spectrum, BinCount - 1, BinWidth);
    for (std::size_t e = 0; e < edges.Values.size(); ++e)
        if (edges.Reached[e]) Values[e] = edges.Values[e];
}

}  // namespace korvalin
