/*
 * Produces the bout sequence on demand, keeping only the current bout and a running wake debt.
 * Restart reseeds from the stored seed and opens a wake bout at second 0. NextBout folds the
 * finished bout into the debt and picks the next state, then DrawLength sizes the new bout from
 * its state and the debt. BoutAt steps forward with NextBout, or replays from Restart for an
 * earlier second.
 */
#include "simulation/SimulatedSleepScript.h"

#include <algorithm>
#include <cmath>

namespace korvalin {

namespace {
constexpr double kWakeMinimum = 60.0;       // s
constexpr double kWakeExtraMean = 210.0;    // s
constexpr double kNREMMinimum = 60.0;       // s
constexpr double kNREMExtraMean = 180.0;    // s
constexpr double kREMShortest = 60.0;       // s
constexpr double kREMLongest = 120.0;       // s
constexpr double kNREMToREM = 0.45;
constexpr double kREMToWake = 0.7;
constexpr double kWakeTarget = 0.45;        // share of time awake the homeostat aims at
constexpr double kDebtTimeConstant = 6.0 * 3600.0;  // s
constexpr double kDebtScale = 3600.0;       // s of debt that change bout lengths by a factor e
}  // namespace

void TSimulatedSleepScript::Reset(std::uint64_t seed) {
    SeedValue = seed;
    Restart();
}

void TSimulatedSleepScript::Restart() {
    Random.Seed(TSimulatedRandom::Derive(SeedValue, 0x5C41F7));
    WakeDebt = 0.0;
    Current = TSleepBout{};
    Current.State = kStateWake;
    DrawLength();
}

void TSimulatedSleepScript::DrawLength() {
    // Positive debt shrinks the factor: a debt of 1000 s gives exp(-0.28) ≈ 0.76, so wake's extra
    // part is scaled by 0.76 and NREM's divided by it; the clamp limits both effects to a factor
    // of 2.
    const double factor = std::clamp(std::exp(-WakeDebt / kDebtScale), 0.5, 2.0);
    double seconds = 0.0;
    switch (Current.State) {
        case kStateWake: seconds = kWakeMinimum + Random.Exponential(kWakeExtraMean) * factor; break;
        case kStateNREM: seconds = kNREMMinimum + Random.Exponential(kNREMExtraMean) / factor; break;
        default: seconds = Random.Uniform(kREMShortest, kREMLongest + 1.0); break;
    }
    // Truncated to whole seconds and at least 1, so Start always advances and BoutAt's loop ends.
    Current.Length = std::max<std::int64_t>(1, static_cast<std::int64_t>(seconds));
}

const TSleepBout& TSimulatedSleepScript::NextBout() {
    const double length = static_cast<double>(Current.Length);
    // The debt decays over the finished bout's length, then a wake bout adds 0.55 of its length
    // and any other bout subtracts 0.45: from zero, 300 s of wake leaves 165 s.
    WakeDebt = WakeDebt * std::exp(-length / kDebtTimeConstant) +
               length * ((Current.State == kStateWake ? 1.0 : 0.0) - kWakeTarget);
    int next = kStateNREM;
    if (Current.State == kStateNREM)
        next = Random.Uniform() < kNREMToREM ? kStateREM : kStateWake;
    else if (Current.State == kStateREM)
        next = Random.Uniform() < kREMToWake ? kStateWake : kStateNREM;
    Current.Start += Current.Length;
    Current.State = next;
    DrawLength();
    return Current;
}

const TSleepBout& TSimulatedSleepScript::BoutAt(std::int64_t second) {
    second = std::max<std::int64_t>(second, 0);
    if (second < Current.Start) Restart();
    while (second >= Current.Start + Current.Length) NextBout();
    return Current;
}

}  // namespace korvalin
