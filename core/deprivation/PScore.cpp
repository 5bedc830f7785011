/*
 * Keeps one state's recent wins in a fixed-length window, oldest first, and sums it either plainly
 * or with weights that rise linearly towards the newest second. Changing the window length
 * rebuilds both the weights and a zeroed history.
 */
#include "deprivation/PScore.h"

#include <algorithm>

namespace korvalin {

void TPScore::SetWindowLength(std::int32_t n) {
    // A length below 1 becomes 1, so WeightStep never divides by zero; for example, n = 5 gives
    // the weights 0.2, 0.4, 0.6, 0.8 and 1.0.
    WindowLength = std::max(n, 1);
    WeightStep = 1.0f / static_cast<float>(WindowLength);
    Weights.assign(static_cast<std::size_t>(WindowLength), 0.0f);
    History.assign(static_cast<std::size_t>(WindowLength), 0.0f);
    InitWeights();
}

void TPScore::InitWeights() {
    for (std::size_t k = 0; k < Weights.size(); ++k) Weights[k] = static_cast<float>(k + 1) * WeightStep;
}

void TPScore::ShiftHistory() {
    for (std::size_t k = 0; k + 1 < History.size(); ++k) History[k] = History[k + 1];
}

void TPScore::Push(float v) {
    ShiftHistory();
    if (!History.empty()) History.back() = v;
}

float TPScore::SumWeighted() const {
    float sum = 0.0f;
    for (std::size_t k = 0; k < History.size() && k < Weights.size(); ++k) sum += History[k] * Weights[k];
    return sum;
}

float TPScore::SumPlain() const {
    float sum = 0.0f;
    for (float h : History) sum += h;
    return sum;
}

}  // namespace korvalin
