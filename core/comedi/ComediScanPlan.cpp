/*
 * Turns the acquisition engine's scan lists into a Comedi channel list plus, for each scan entry,
 * a rule for rescaling board samples to 16-bit offset binary. PlanScan runs in three passes. First
 * it sorts entries into port, unused and analog ones and records the widest range asked of each
 * analog input. Then, in ascending input order, it picks one board range, one channel-list element
 * and the calibration for each input. Finally it gives each analog entry its element and a
 * TSampleMap built for the entry's own gain. ToOffsetBinary later applies that map through a
 * calibration polynomial, an integer rescale, or a linear scale and offset.
 */
#include "comedi/ComediScanPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "common/CNumberFormat.h"

namespace korvalin {

namespace {

// Used both for deciding whether a range covers a request (NearestRange) and for judging a range
// exact (MakeSampleMap).
constexpr double kRangeTolerance = 1e-9;  // relative: board ranges equal to a nominal one

}  // namespace

// Ground is preferred over common, and common over differential, when a subdevice offers several.
// reference is untouched when false is returned.
bool ChooseReference(std::uint32_t flags, TComediReference& reference) {
    if (flags & kComediGround) reference = TComediReference::Ground;
    else if (flags & kComediCommon) reference = TComediReference::Common;
    else if (flags & kComediDiff) reference = TComediReference::Differential;
    else return false;
    return true;
}

std::string ReferenceText(TComediReference reference) {
    switch (reference) {
        case TComediReference::Ground: return "against ground";
        case TComediReference::Common: return "against analog common";
        case TComediReference::Differential: return "differentially, against its paired input";
    }
    return "against ground";
}

std::string VoltsText(double volts) {
    // cNumbers must stay alive until snprintf has run. %g drops trailing zeros, so 10 prints as
    // "10".
    const TCNumberFormat cNumbers;  // "0.5" whatever the locale
    char text[32];
    std::snprintf(text, sizeof text, "%g", volts);
    return text;
}

// Codes not listed give 0, which PlanScan rejects as naming no range.
double GainRangeVolts(std::int16_t gain) {
    switch (gain) {
        case 1: return 10.0;
        case 0: return 5.0;
        case 14: return 2.0;
        case 4: return 1.0;
        case 6: return 0.5;
        case 13: return 0.2;
        case 7: return 0.1;
        default: return 0.0;
    }
}

int NearestRange(const std::vector<TComediRange>& ranges, double volts) {
    // need sits a hair below volts, so a board range whose limit differs from the nominal value
    // only by rounding still covers it. Example: ranges ±10, ±5 and 0..5 with volts 5 choose ±5,
    // because 0..5 fails the lower limit and ±10 is wider. Among ranges of equal width, the first
    // is kept.
    const double need = volts * (1.0 - kRangeTolerance);
    int best = -1;
    for (int r = 0; r < static_cast<int>(ranges.size()); ++r) {
        const TComediRange& x = ranges[static_cast<std::size_t>(r)];
        if (!x.Volts || x.External || !(x.Max > x.Min)) continue;
        if (x.Max < need || x.Min > -need) continue;
        if (best < 0 || x.Max - x.Min < ranges[static_cast<std::size_t>(best)].Max - ranges[static_cast<std::size_t>(best)].Min)
            best = r;
    }
    return best;
}

TSampleMap MakeSampleMap(std::uint32_t maxData, const TComediRange& range, double volts) {
    TSampleMap m;
    // Example: a 12-bit board (maxData 4095, Levels 4096) at ±10 V for an entry of ±5 V gives
    // perVolt 6553.6, Scale 32 and Offset -32768. Sample 2048 (0 V) then maps to 32768, and sample
    // 4095 maps to 98272, which ToOffsetBinary clips to 65535.
    m.Levels = static_cast<std::uint64_t>(maxData) + 1;
    const double tolerance = volts * kRangeTolerance;
    // Exact only when both limits lie within volts x 1e-9 of ±volts; only then does ToOffsetBinary
    // use its integer path.
    m.Exact = std::fabs(range.Min + volts) <= tolerance && std::fabs(range.Max - volts) <= tolerance;
    // A sample s stands for Min + s x (Max - Min) / Levels volts; the point
    // for v volts is 32768 + v x 32768 / volts.
    const double perVolt = 32768.0 / volts;
    m.Scale = (range.Max - range.Min) / static_cast<double>(m.Levels) * perVolt;
    m.Offset = 32768.0 + range.Min * perVolt;
    return m;
}

double PolynomialValue(const TComediPolynomial& p, double sample) {
    // Horner's scheme over (sample - origin).
    const double x = sample - p.Origin;
    // Order is capped to the coefficient array, so a large Order never indexes past it.
    const unsigned order = std::min<unsigned>(p.Order, static_cast<unsigned>(p.Coefficients.size()) - 1);
    double value = 0;
    // Starts at the highest coefficient; for order 1 this yields c1 times x plus c0.
    for (unsigned i = order + 1; i-- > 0;) value = value * x + p.Coefficients[i];
    return value;
}

TSampleMap MakeCalibratedMap(const TComediPolynomial& toVolts, double volts) {
    TSampleMap m;
    // Levels, Scale and Offset keep their defaults and go unused, since ToOffsetBinary checks
    // Calibrated first.
    m.Exact = false;
    m.Calibrated = true;
    m.Polynomial = toVolts;
    m.PerVolt = 32768.0 / volts;
    return m;
}

std::uint16_t ToOffsetBinary(std::uint32_t sample, const TSampleMap& map) {
    if (map.Calibrated) {
        const double point =
            std::floor(32768.0 + map.PerVolt * PolynomialValue(map.Polynomial, static_cast<double>(sample)) + 0.5);
        return static_cast<std::uint16_t>(std::clamp(point, 0.0, 65535.0));
    }
    if (map.Exact) {
        // Scales the Levels board steps onto 65536 points, rounding halves up. Example: with
        // Levels 4096, sample 2048 gives (2048 x 65536 + 2048) / 4096 = 32768, and sample 4095
        // gives 65520. The min clips a sample above maxData.
        const std::uint64_t point = (static_cast<std::uint64_t>(sample) * 65536 + map.Levels / 2) / map.Levels;
        return static_cast<std::uint16_t>(std::min<std::uint64_t>(point, 65535));
    }
    // Adding 0.5 before floor rounds halves up, and the clamp keeps out-of-range values within 0
    // ... 65535 before the cast.
    const double point = std::floor(map.Offset + map.Scale * static_cast<double>(sample) + 0.5);
    return static_cast<std::uint16_t>(std::clamp(point, 0.0, 65535.0));
}

TResult PlanScan(const TScanList& channels, const TScanList& types, const TScanList& gains, int count,
                 std::uint64_t inputsInUse, IComediDevice& device, int subdevice, TComediScanPlan& plan,
                 TCalibration calibration, TComediReference reference) {
    // The plan is reset first; on failure it may still hold what was built before the failing
    // step.
    plan = TComediScanPlan{};
    if (count < 1 || count > kScanEntries) return TResult::Failure("a scan of " + std::to_string(count) + " entries");
    const int inputs = device.Subdevice(subdevice).Channels;
    // Only 64 inputs fit in the mask. Any set bit at or past the board's input count fails the
    // whole plan.
    for (int input = 0; input < 64; ++input)
        if ((inputsInUse >> input & 1u) && input >= inputs)
            return TResult::Failure("it has " + std::to_string(inputs) + " analog inputs; the set-up reads input " +
                                    std::to_string(input));

    // The inputs read, each with the widest range its entries ask for.
    std::map<int, double> widest;
    plan.Entries.assign(static_cast<std::size_t>(count), TEntryPlan{});
    for (int e = 0; e < count; ++e) {
        const auto i = static_cast<std::size_t>(e);
        auto& entry = plan.Entries[i];
        if (types[i] != 0) {
            // Non-zero types are port entries. Channel kPortA or kPortB picks a port, and any
            // other channel gives a zero entry that does not set ReadsPorts.
            entry.Element = channels[i] == kPortA ? kEntryPortA : channels[i] == kPortB ? kEntryPortB : kEntryZero;
            plan.ReadsPorts = plan.ReadsPorts || entry.Element != kEntryZero;
            continue;
        }
        const int input = channels[i];
        // With a mask, only inputs whose bit is set are read; without one, every input the board
        // has is read. Entries not read stay kEntryZero and carry 0 V.
        const bool used = inputsInUse != 0 ? input >= 0 && input < 64 && (inputsInUse >> input & 1u)
                                           : input >= 0 && input < inputs;
        if (!used) continue;
        const double volts = GainRangeVolts(gains[i]);
        if (volts <= 0)
            return TResult::Failure("the scan list gives input " + std::to_string(input) + " the gain code " +
                                    std::to_string(gains[i]) + ", which names no input range");
        double& w = widest[input];
        // Example: input 2, asked for at ±5 V and at ±10 V, is read once at a range covering ±10
        // V. Each entry still maps to its own nominal range in the last pass.
        w = std::max(w, volts);
        entry.Element = input;  // the input for now; its list element below
    }

    std::map<int, int> element;  // input -> element
    std::map<int, std::pair<std::uint32_t, TComediRange>> chosen;
    std::map<int, TComediPolynomial> converters;  // input -> samples to volts, where calibrated
    std::map<std::pair<int, int>, std::uint32_t> dacs;  // (subdevice, channel) -> value, the first input's
    // std::map walks inputs in ascending order, so Channels follow input order and element indices
    // follow it too.
    for (const auto& [input, volts] : widest) {
        const auto ranges = device.Ranges(subdevice, input);
        const int r = NearestRange(ranges, volts);
        if (r < 0)
            return TResult::Failure("it has no input range covering ±" + VoltsText(volts) + " V on input " +
                                    std::to_string(input));
        const std::uint32_t maxData = device.MaxData(subdevice, input);
        if (maxData == 0) return TResult::Failure("input " + std::to_string(input) + " reports no resolution");
        element[input] = static_cast<int>(plan.Channels.size());
        plan.Channels.push_back({input, r, reference});
        const TComediRange& range = ranges[static_cast<std::size_t>(r)];
        // The larger of the two limits, recorded for inputs left uncalibrated.
        const double halfWidth = std::max(range.Max, -range.Min);
        chosen[input] = {maxData, range};
        TComediPolynomial p;
        if (calibration == TCalibration::Software) {
            if (device.SoftConverter(subdevice, input, r, p)) converters[input] = p;
            else plan.Uncalibrated.push_back({input, halfWidth, false});
        } else if (calibration == TCalibration::Dacs) {
            // A DAC keeps one value: the first input that sets it decides it.
            const auto settings = device.CalibrationSettings(subdevice, input, r, reference);
            bool agrees = true;
            for (const TComediCaldac& c : settings) {
                // emplace keeps the first value stored for a DAC. A later input disagrees when
                // that stored value differs from its own.
                const auto [at, fresh] = dacs.emplace(std::make_pair(c.Subdevice, c.Channel), c.Value);
                agrees = agrees && (fresh || at->second == c.Value);
            }
            // An input with no settings is listed with Shared false. An input whose settings
            // conflict is listed with Shared true, and its settings are still queued for applying.
            if (settings.empty() || !agrees) plan.Uncalibrated.push_back({input, halfWidth, !settings.empty()});
            // Each input's element goes to the front, so ApplyOrder runs from the last input back
            // to the first and the first input's values are written last. Example: inputs 0 and 3
            // give ApplyOrder {1, 0}.
            if (!settings.empty()) plan.ApplyOrder.insert(plan.ApplyOrder.begin(), plan.Channels.size() - 1);
        } else if (device.HardConverter(subdevice, input, r, p) && p.Order > 1) {
            // A hardware-calibrated board's converter is linear over its
            // range (end points apart by maxdata where offset binary counts
            // maxdata + 1 levels): the range's exact map stands for it. Only
            // a converter that corrects more is applied.
            converters[input] = p;
        }
    }
    for (int e = 0; e < count; ++e) {
        auto& entry = plan.Entries[static_cast<std::size_t>(e)];
        // Only the analog entries read in the first pass hold a non-negative input here; port and
        // zero entries keep their negative codes.
        if (entry.Element < 0) continue;
        const int input = entry.Element;
        // Every such input went into widest, and so into chosen and element, in the second pass.
        const auto& [maxData, range] = chosen[input];
        entry.Element = element[input];
        const double volts = GainRangeVolts(gains[static_cast<std::size_t>(e)]);
        // A kept converter takes precedence over the range's linear map. Either map is built for
        // this entry's own gain, not for the input's widest one.
        const auto converter = converters.find(input);
        entry.Map = converter != converters.end() ? MakeCalibratedMap(converter->second, volts)
                                                  : MakeSampleMap(maxData, range, volts);
    }
    return TResult::Success();
}

}  // namespace korvalin
