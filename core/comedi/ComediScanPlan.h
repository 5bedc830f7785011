// The acquisition engine's scan lists as a Comedi channel list, and the
// conversion of the board's samples into the engine's 16-bit offset binary
// (32768 = 0 V) of each entry's input range, whatever the board's
// resolution and range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/BoardDriver.h"
#include "comedi/ComediDevice.h"
#include "common/Result.h"

namespace korvalin {

// Half-width in volts of the input range a gain code names (±10 V ... ±0.1 V);
// 0 for a code that names none.
double GainRangeVolts(std::int16_t gain);
// Volts as the board's messages write them ("0.5", "10"), "." whatever the locale.
std::string VoltsText(double volts);

// The narrowest range in volts (with a fixed reference) that covers ±volts;
// -1 when none does.
int NearestRange(const std::vector<TComediRange>& ranges, double volts);

// How a board sample becomes a point of the nominal range ±volts.
struct TSampleMap {
    std::uint64_t Levels = 65536;  // the board's maxdata + 1
    bool Exact = true;             // the board's range is the nominal one: an integer rescale
    double Scale = 1.0;            // otherwise point = Offset + Scale x sample
    double Offset = 0.0;
    bool Calibrated = false;       // point = 32768 + PerVolt x the polynomial's volts
    TComediPolynomial Polynomial;
    double PerVolt = 0.0;
};

TSampleMap MakeSampleMap(std::uint32_t maxData, const TComediRange& range, double volts);
// Through a converter of the library (sample to volts).
TSampleMap MakeCalibratedMap(const TComediPolynomial& toVolts, double volts);
// Rounded to the nearest point (halves up), clipped to 0 ... 65535.
std::uint16_t ToOffsetBinary(std::uint32_t sample, const TSampleMap& map);

// What fills each scan entry of the ring.
inline constexpr int kEntryZero = -1;   // no input: 32768 (0 V)
inline constexpr int kEntryPortA = -2;  // the bits of port 10 (lines 0-7)
inline constexpr int kEntryPortB = -3;  // the bits of port 11 (lines 8-15)

struct TEntryPlan {
    int Element = kEntryZero;  // index into the channel list, or one of the kEntry values
    TSampleMap Map;
};

// An input the calibration file does not calibrate: it holds nothing for
// it, or (Shared) the calibration DACs it needs are set otherwise for an
// input read before it.
struct TUncalibratedInput {
    int Input = 0;
    double Volts = 0;  // half-width of its board range
    bool Shared = false;
};

struct TComediScanPlan {
    std::vector<TComediChannel> Channels;  // each board input read once, in input order
    std::vector<TEntryPlan> Entries;       // one per scan entry
    bool ReadsPorts = false;
    std::vector<TUncalibratedInput> Uncalibrated;  // read by their range alone
    // Calibration DACs: the elements of Channels whose file settings are
    // applied, in the order that leaves each DAC as the first of them sets it.
    std::vector<std::size_t> ApplyOrder;
};

// How the plan turns samples into volts: by the library's converter of a
// board calibrated in hardware (linear: the range's own map), by the
// polynomials of the board's calibration file, or by the range once the
// file's values are on the board's calibration DACs.
enum class TCalibration { Hardware, Software, Dacs };

// The reference a subdevice with these flags reads its inputs against:
// ground, else common, else differential; false when it offers none of them.
bool ChooseReference(std::uint32_t flags, TComediReference& reference);
// How an input is read: "against ground", "against analog common",
// "differentially, against its paired input".
std::string ReferenceText(TComediReference reference);

// Builds the plan of `count` entries. Analog entries (type 0) read their
// channel against `reference` at the narrowest board range covering their
// gain's range; an input read by several entries is read once. `inputsInUse` (bit n = input
// n) names the inputs the set-up reads: other analog entries carry 0 V;
// when it is 0, every input the lists name that the board has is read.
// Port entries (channels 10 and 11) carry the digital lines. Fails with the
// reason when the board lacks an input, a range or a resolution. With
// software calibration, an input whose converter the file lacks is read by
// its range and listed in plan.Uncalibrated; with calibration DACs, so is
// one the file holds no values for, or whose values another input's
// contradict.
TResult PlanScan(const TScanList& channels, const TScanList& types, const TScanList& gains, int count,
                 std::uint64_t inputsInUse, IComediDevice& device, int subdevice, TComediScanPlan& plan,
                 TCalibration calibration = TCalibration::Hardware,
                 TComediReference reference = TComediReference::Ground);

}  // namespace korvalin
