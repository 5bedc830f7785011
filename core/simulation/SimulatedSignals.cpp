/*
 * Produces the scans of the simulated board. Each used subject has a body model, stepped by
 * MakeBody at the body's pace into the ring buffer History; it holds state weights, movement, eye,
 * heart and breath phases, and breathing events. Each wired input runs its own model at a
 * decimation chosen by InputDecimationFor. Render first brings the body far enough, then FillFrame
 * interpolates the body values into Frame, MakeInput turns them into counts for the input's model
 * samples, and Stage spreads those samples over every scan. Start must run before Render to set
 * Rate, paces, states and buffers. Paces are held through unique_ptr, so the TClock::Pace pointers
 * stay valid while the vector grows.
 */
#include "simulation/SimulatedSignals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "acquisition/BoardDriver.h"
#include "recording/TypeNameTable.h"
#include "simulation/SimulatedShapes.h"

namespace korvalin {

using namespace simulated;

namespace {

// InputDecimationFor keeps D at or below Rate / 64. For example, Rate 1000 allows D up to 15.
constexpr std::int32_t kModelRateFloor = 64;   // an input's model samples per second at least, where the scan allows
// For example, Rate 1000 gives a body decimation of 7, which is about 143 body samples per second.
constexpr std::int32_t kBodyRate = 128;        // a body's samples per second: rate / floor(rate / 128)

}  // namespace

// Every frame vector becomes n zeros. FillFrame later overwrites only the vectors its fields ask
// for.
void TSimulatedSignals::TFrame::Resize(std::size_t n) {
    for (auto* v : {&W, &N, &R, &Move, &Twitch, &Eye, &Heart, &Breath, &Tidal, &Depth, &WakeSlow, &Day, &Temp, &HeartVar, &Evoked})
        v->assign(n, 0.0f);
}

// Calling Shapes here builds the tables before the first Render. Script and Query of a subject get
// the same derived seed (label 1000 + s), which StartSubject derives again later.
TSimulatedSignals::TSimulatedSignals(std::uint64_t seed) : Seed(seed) {
    Shapes();
    for (int s = 0; s < kSimulatedSubjects; ++s) {
        const std::uint64_t subjectSeed = TSimulatedRandom::Derive(Seed, 1000 + static_cast<std::uint64_t>(s));
        Subjects[static_cast<std::size_t>(s)].Script.Reset(subjectSeed);
        Subjects[static_cast<std::size_t>(s)].Query.Reset(subjectSeed);
    }
}

// On any invalid argument it returns false and changes nothing. Subject, pace and conversion
// factors are taken only at the next Start. Render and MakeInput read Constant, ConstantValue and
// ChannelType straight from Inputs, so changes to these show at the next Render.
bool TSimulatedSignals::Connect(int port, const TSimulatedInput& input) {
    if (port < 0 || port >= kSimulatedInputs) return false;
    if (input.Subject < 0 || input.Subject >= kSimulatedSubjects) return false;
    if (input.ChannelType < ctEEG || input.ChannelType > ctPZA) return false;
    if (input.Range <= 0 || !std::isfinite(input.Slope) || !std::isfinite(input.InLow) || !std::isfinite(input.OutLow))
        return false;
    if (input.Constant && !std::isfinite(input.ConstantValue)) return false;
    // A Rate of 0 is accepted; InputDecimationFor then uses a stride of 1.
    if (input.Rate < 0) return false;
    Inputs[static_cast<std::size_t>(port)] = input;
    IsWired[static_cast<std::size_t>(port)] = true;
    return true;
}

// Only the flag is cleared and the old Inputs entry stays. The port stops being written only after
// the next Start rebuilds Unwired and Ports.
void TSimulatedSignals::Disconnect(int port) {
    if (port >= 0 && port < kSimulatedInputs) IsWired[static_cast<std::size_t>(port)] = false;
}

bool TSimulatedSignals::Wired(int port) const {
    return port >= 0 && port < kSimulatedInputs && IsWired[static_cast<std::size_t>(port)];
}

// A state of 0 releases the hold: StateAt, MakeBody and Breathing all treat Held == 0 as following
// the script.
bool TSimulatedSignals::HoldState(int subject, int state) {
    if (subject < 0 || subject >= kSimulatedSubjects || state < 0 || state > kStateREM) return false;
    Subjects[static_cast<std::size_t>(subject)].Held = state;
    return true;
}

// Precedence: a held state, then an arousal covering `second` (an arousal with End < 0 is still
// open), then the script query. An out-of-range subject gives 0.
int TSimulatedSignals::StateAt(int subject, std::int64_t second) {
    if (subject < 0 || subject >= kSimulatedSubjects) return 0;
    TSubject& s = Subjects[static_cast<std::size_t>(subject)];
    if (s.Held != 0) return s.Held;
    // upper_bound needs Arousals sorted by Start, which holds because MotorChanged only appends at
    // later times. The element before `after` is the last arousal that starts at or before
    // `second`.
    const auto after = std::upper_bound(s.Arousals.begin(), s.Arousals.end(), second,
                                        [](std::int64_t t, const TArousal& a) { return t < a.Start; });
    if (after != s.Arousals.begin()) {
        const TArousal& a = *(after - 1);
        if (a.End < 0 || second < a.End) return kStateWake;
    }
    return s.Query.StateAt(second);
}

// Repeated calls with an unchanged `running` do nothing.
void TSimulatedSignals::MotorChanged(int subject, bool running) {
    if (subject < 0 || subject >= kSimulatedSubjects) return;
    TSubject& s = Subjects[static_cast<std::size_t>(subject)];
    if (running == s.MotorRunning) return;
    s.MotorRunning = running;
    const TClock& m = s.Body.Clock;
    // This is the ceiling of Scans / D, the first body sample at or after the next scan. For
    // example, Scans 100 and D 7 give 15, which is scan 105.
    const std::int64_t next = (Scans + m.Decimation - 1) / m.Decimation;  // the next body sample
    const double perSecond = 1.0 / m.Dt;
    if (running) {
        // INT64_MAX keeps k < AwakeUntil true in MakeBody until the motor stops.
        s.AwakeUntil = INT64_MAX;
        const auto start = static_cast<std::int64_t>(std::floor(static_cast<double>(next) * m.Dt));
        // If the last arousal is open or ends at or after this start, it is reopened, so two turns
        // in close succession count as one arousal.
        if (!s.Arousals.empty() && (s.Arousals.back().End < 0 || s.Arousals.back().End >= start))
            s.Arousals.back().End = -1;  // still awake from the last turn: one arousal
        else
            s.Arousals.push_back({start, -1});
        return;
    }
    // The subject stays awake 10 s plus an exponential draw with a 20 s mean, capped at 120 s. For
    // example, 30 s at a body Dt of 1/128 s is 3840 body samples.
    const double extra = std::min(10.0 + s.ArousalRandom.Exponential(20.0), 120.0);
    s.AwakeUntil = next + static_cast<std::int64_t>(extra * perSecond);
    // The arousal closes at the whole second at or after AwakeUntil. With no arousal recorded,
    // only AwakeUntil changes.
    if (!s.Arousals.empty())
        s.Arousals.back().End = static_cast<std::int64_t>(std::ceil(static_cast<double>(s.AwakeUntil) * m.Dt));
}

// Maps the value to µV through the input's line, then to counts: 2·range µV span 65536 counts
// centred on kZeroVoltCount. For example, range 1000 gives about 0.0305 µV per count. NaN fails c
// >= 0 and becomes 0.
std::uint16_t TSimulatedSignals::CountOf(double value, double inLow, double outLow, double slope, std::int32_t range) {
    const double microvolts = outLow + (value - inLow) * slope;
    double c = static_cast<double>(kZeroVoltCount) + microvolts / (2.0 * static_cast<double>(range) / 65536.0);
    if (!(c >= 0.0)) c = 0.0;
    if (c > 65535.0) c = 65535.0;
    return static_cast<std::uint16_t>(c + 0.5);
}

// The alphas 1 − exp(−dt/τ) drive first-order lags with τ of 2 s for the state weights, 600 s for
// the slow wake level, 40 ms for movement, 15 ms for the eye and 0.5 s for the eye baseline. For
// example, dt 1/128 s gives a StateAlpha of about 0.0039.
TSimulatedSignals::TCoefficients TSimulatedSignals::CoefficientsFor(double dt) {
    TCoefficients K;
    K.StateAlpha = static_cast<float>(1.0 - std::exp(-dt / 2.0));
    K.SlowAlpha = static_cast<float>(1.0 - std::exp(-dt / 600.0));
    K.MoveAlpha = static_cast<float>(1.0 - std::exp(-dt / 0.04));
    K.TwitchDecay = static_cast<float>(std::exp(-dt / 0.04));
    K.EyeAlpha = static_cast<float>(1.0 - std::exp(-dt / 0.015));
    K.EyeBaseAlpha = static_cast<float>(1.0 - std::exp(-dt / 0.5));
    K.DepthAlpha = static_cast<float>(1.0 - std::exp(-dt / kDepthTimeConstant));
    Smoother(dt, 20.0, K.HeartVarA, K.HeartVarG);
    Smoother(dt, 0.7, K.BreathJitterA, K.BreathJitterG);
    Smoother(dt, 3.0, K.TidalVarA, K.TidalVarG);
    Smoother(dt, 60.0, K.TempNoiseA, K.TempNoiseG);
    Smoother(dt, 0.5, K.ThetaFreqA, K.ThetaFreqG);
    Smoother(dt, 0.7, K.ThetaAmpA, K.ThetaAmpG);
    // Each pink stage is an AR(1) whose corner frequency f gives τ = 1/(2πf). MakeInput sums the
    // three stages.
    for (int i = 0; i < 3; ++i) Smoother(dt, 1.0 / (2.0 * kPi * kPinkCorners[i]), K.PinkA[i], K.PinkG[i]);
    Resonator(dt, kDeltaCentre, kDeltaWidth, K.DeltaA1, K.DeltaA2, K.DeltaG);
    {
        // The second delta resonator steepens the flanks; scale it to unit
        // variance from the impulse response of the pair (over 60 s).
        const double a1 = K.DeltaA1, a2 = K.DeltaA2, g = K.DeltaG;
        // Feeds a unit impulse through both stages; the first already carries gain g. The sum of
        // the squared response equals the output variance for unit white noise, so 1/√sum restores
        // unit variance. At dt 1/128 s the loop runs 7680 steps.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0, sum = 0;
        const std::int64_t n = static_cast<std::int64_t>(60.0 / dt);
        for (std::int64_t i = 0; i < n; ++i) {
            const double x = a1 * x1 + a2 * x2 + (i == 0 ? g : 0.0);
            x2 = x1;
            x1 = x;
            const double y = a1 * y1 + a2 * y2 + x;
            y2 = y1;
            y1 = y;
            sum += y * y;
        }
        K.DeltaScale = static_cast<float>(1.0 / std::sqrt(sum));
    }
    Resonator(dt, kWakeThetaCentre, kWakeThetaWidth, K.ThetaA1, K.ThetaA2, K.ThetaG);
    Resonator(dt, kGammaCentre, kGammaWidth, K.GammaA1, K.GammaA2, K.GammaG);
    Smoother(dt, 1.0 / (2.0 * kPi * kNoiseCorner), K.NoiseA, K.NoiseG);
    Smoother(dt, 1.0 / (2.0 * kPi * 5.0), K.MoveNoiseA, K.MoveNoiseG);

    return K;
}

// There is one TPace per decimation, made on first request. Its Fractions j/D are the
// interpolation weights Stage uses between model samples.
const TSimulatedSignals::TPace& TSimulatedSignals::PaceOf(int decimation) {
    for (const auto& p : Paces)
        if (p->Decimation == decimation) return *p;
    auto p = std::make_unique<TPace>();
    p->Decimation = decimation;
    p->Dt = static_cast<double>(decimation) / static_cast<double>(Rate);
    p->Fractions.assign(static_cast<std::size_t>(decimation), 0.0f);
    for (int j = 0; j < decimation; ++j)
        p->Fractions[static_cast<std::size_t>(j)] = static_cast<float>(j) / static_cast<float>(decimation);
    p->K = CoefficientsFor(p->Dt);
    Paces.push_back(std::move(p));
    return *Paces.back();
}

// For example, Rate 1000 gives 7, and Rate 100 gives 1.
int TSimulatedSignals::BodyDecimation() const { return std::max<std::int32_t>(1, Rate / kBodyRate); }

// With Rate 1000, a 250/s input has stride 4 and gets D 4. A 50/s input has stride 20; its
// divisors 15 to 11 fail, so it gets D 10, and the model runs at 100/s. A rate that does not
// divide Rate gets D 1.
int TSimulatedSignals::InputDecimationFor(const TSimulatedInput& input) const {
    // Every recorded sample falls on a model sample: D divides the stride.
    const std::int32_t recorded = input.Rate;
    const std::int32_t stride = recorded > 0 && recorded <= Rate && Rate % recorded == 0 ? Rate / recorded : 1;
    // Its largest divisor that keeps the model at the floor rate or above.
    for (std::int32_t c = std::min(stride, Rate / kModelRateFloor); c > 1; --c)
        if (stride % c == 0) return static_cast<int>(c);
    return 1;
}

// The order matters. Paces are cleared before any clock points into them. Every input clock is set
// before the field pass reads it. StartSubject runs after the input clocks because it sizes
// History from them.
void TSimulatedSignals::Start(std::int32_t rate) {
    Rate = std::max<std::int32_t>(rate, 1);
    Scans = 0;
    // Row is the template scan for Render's copying path; every entry starts at the zero-volt
    // count.
    Row.assign(kScanEntries, kZeroVoltCount);
    Paces.clear();

    UsedSubjects.clear();
    Unwired.clear();
    for (int port = 0; port < kSimulatedInputs; ++port)
        if (!IsWired[static_cast<std::size_t>(port)]) Unwired.push_back(port);
    for (auto& s : Subjects) {
        s.Used = false;
        s.Ports.clear();
    }
    for (int port = 0; port < kSimulatedInputs; ++port) {
        if (!IsWired[static_cast<std::size_t>(port)]) continue;
        TSubject& s = Subjects[static_cast<std::size_t>(Inputs[static_cast<std::size_t>(port)].Subject)];
        s.Used = true;
        s.Ports.push_back(port);
    }
    // Each input's model at its own pace.
    int finest = BodyDecimation();  // the smallest D started, for the buffers below
    for (int port = 0; port < kSimulatedInputs; ++port) {
        TInputState& st = States[static_cast<std::size_t>(port)];
        st = TInputState{};
        // Every port is reseeded, wired or not, so a port's noise depends only on Seed and its
        // number.
        st.Random.Seed(TSimulatedRandom::Derive(Seed, 2000 + static_cast<std::uint64_t>(port)));
        if (!IsWired[static_cast<std::size_t>(port)]) continue;
        const TSimulatedInput& in = Inputs[static_cast<std::size_t>(port)];
        const TPace& pace = PaceOf(InputDecimationFor(in));
        st.Clock = TClock{pace.Decimation, pace.Dt, 0, &pace};
        finest = std::min(finest, pace.Decimation);
        // With unit in µV per count, C0 + C1·v gives the same count as CountOf before rounding and
        // clamping.
        const double unit = 2.0 * static_cast<double>(in.Range) / 65536.0;  // µV per count
        st.C1 = static_cast<float>(in.Slope / unit);
        st.C0 = static_cast<float>(static_cast<double>(kZeroVoltCount) + (in.OutLow - in.InLow * in.Slope) / unit);
        st.ThetaPhase = static_cast<float>(st.Random.Uniform());
    }
    // The body values each input reads, with those of its subject's other inputs of its pace.
    for (int port = 0; port < kSimulatedInputs; ++port) {
        if (!IsWired[static_cast<std::size_t>(port)]) continue;
        TInputState& st = States[static_cast<std::size_t>(port)];
        for (const int other : Subjects[static_cast<std::size_t>(Inputs[static_cast<std::size_t>(port)].Subject)].Ports)
            if (States[static_cast<std::size_t>(other)].Clock.Decimation == st.Clock.Decimation)
                st.Fields |= FieldsOf(Inputs[static_cast<std::size_t>(other)].ChannelType);
    }
    // Subjects without inputs still keep time (their motors' arousals) at the body's pace.
    const TPace& body = PaceOf(BodyDecimation());
    for (int i = 0; i < kSimulatedSubjects; ++i) {
        TSubject& s = Subjects[static_cast<std::size_t>(i)];
        if (s.Used) {
            UsedSubjects.push_back(i);
            StartSubject(i);
        } else {
            s.Body.Clock = TClock{body.Decimation, body.Dt, 0, &body};
        }
    }
    // This is the most model samples a block can need at the finest pace, plus slack. Values has
    // room for two more, the tail values carried over from the previous block.
    const std::size_t most = static_cast<std::size_t>(kBlockScans / finest + 3);
    Values.assign(most + 2, 0.0f);
    Frame.Resize(most);
    Below.assign(most, 0);
    Above.assign(most, 0);
    Part.assign(most, 0.0f);
}

// Resets the subject to a fresh TSubject, keeping only Held, Ports, Query and History's
// allocation. Arousals, events and heart rates therefore start empty. Script is reseeded with the
// same seed, so the bouts start again from the first.
void TSimulatedSignals::StartSubject(int subject) {
    TSubject& s = Subjects[static_cast<std::size_t>(subject)];
    const int held = s.Held;
    std::vector<int> ports = std::move(s.Ports);
    std::vector<TBodySample> history = std::move(s.History);
    const std::uint64_t seed = TSimulatedRandom::Derive(Seed, 1000 + static_cast<std::uint64_t>(subject));
    TSimulatedSleepScript query = s.Query;
    s = TSubject{};
    s.Used = true;
    s.Held = held;
    s.Ports = std::move(ports);
    s.Query = query;
    s.Script.Reset(seed);
    s.ArousalRandom.Seed(TSimulatedRandom::Derive(seed, 991));
    const TPace& pace = PaceOf(BodyDecimation());
    TBody& b = s.Body;
    b.Clock = TClock{pace.Decimation, pace.Dt, 0, &pace};
    const TClock& m = b.Clock;
    // The body samples its inputs may still read: a block's and their own model steps' worth.
    int slowest = 1;
    for (const int port : s.Ports) slowest = std::max(slowest, States[static_cast<std::size_t>(port)].Clock.Decimation);
    // This counts the body samples still readable: a block plus two model steps of the slowest
    // input and two body steps, plus a margin of 8. The size is rounded up to a power of two so
    // that k & HistoryMask indexes the ring; for example, a span of 100 gives size 128 and mask
    // 127.
    const std::int64_t span = (kBlockScans + 2 * slowest + 2 * m.Decimation) / m.Decimation + 8;
    std::int64_t size = 1;
    while (size < span) size *= 2;
    history.assign(static_cast<std::size_t>(size), TBodySample{});
    s.History = std::move(history);
    s.HistoryMask = size - 1;
    b.Random.Seed(TSimulatedRandom::Derive(seed, 77));
    b.EEGFactor = static_cast<float>(b.Random.Uniform(0.95, 1.05));
    b.HeartFactor = static_cast<float>(b.Random.Uniform(0.97, 1.03));
    b.BreathFactor = static_cast<float>(b.Random.Uniform(0.93, 1.07));
    b.DayPhase = b.Random.Uniform();
    b.TempOffset = static_cast<float>(b.Random.Uniform(-0.15, 0.15));
    b.HeartPhase = static_cast<float>(b.Random.Uniform());
    b.BreathPhase = static_cast<float>(b.Random.Uniform());
    const TSleepBout& bout = s.Script.BoutAt(0);
    b.State = held != 0 ? held : bout.State;
    // BoutEnd is the first body sample at or after the bout's end scan. For example, a bout ending
    // at 60 s with Rate 1000 and D 7 gives ⌈60000/7⌉ = 8572.
    b.BoutEnd = ((bout.Start + bout.Length) * Rate + m.Decimation - 1) / m.Decimation;
    b.W = b.State == kStateWake ? 1.0f : 0.0f;
    b.N = b.State == kStateNREM ? 1.0f : 0.0f;
    b.R = b.State == kStateREM ? 1.0f : 0.0f;
    b.BreathRandom.Seed(TSimulatedRandom::Derive(seed, 4242));
    // The events per NREM hour are drawn once per subject between 6 and 60. For example, 30 per
    // hour gives a mean gap of 120 s.
    b.EventMeanGap = 3600.0 / b.BreathRandom.Uniform(kEventsPerHourLow, kEventsPerHourHigh);
    // The first countdown is in body samples and is at least 1.
    b.EventGap = std::max<std::int64_t>(1, static_cast<std::int64_t>(b.BreathRandom.Exponential(b.EventMeanGap) / m.Dt));
    b.HeartEpochEnd = HeartEpochEnd(m, 0);
    // What the lists need for a day is taken here, not while rendering.
    s.BreathingEvents.reserve(1024);
    s.HeartRates.reserve(86400 / kHeartEpochSeconds);
}

// Returns the first body sample at or after the end scan of heart epoch e. Epochs start at scan 0
// and are kHeartEpochSeconds long.
std::int64_t TSimulatedSignals::HeartEpochEnd(const TClock& m, std::int64_t e) const {
    const std::int64_t scans = (e + 1) * kHeartEpochSeconds * static_cast<std::int64_t>(Rate);
    return (scans + m.Decimation - 1) / m.Decimation;
}

// Called once per body sample with the effective state. NremSince marks where the current NREM run
// began and is cleared outside NREM.
void TSimulatedSignals::Breathing(TSubject& s, TBody& b, std::int64_t k, int state) {
    const double modelDt = b.Clock.Dt;
    const bool nrem = state == kStateNREM;
    if (!nrem) b.NremSince = -1;
    else if (b.NremSince < 0) b.NremSince = k;
    // An event runs while the state stays NREM and k is before EventEnd. If the state leaves NREM
    // first, the recorded end is cut to k. Either way the next gap includes kEventRecovery of
    // normal breathing.
    if (b.EventKind != 0) {
        if (nrem && k < b.EventEnd) return;
        if (k < b.EventEnd) s.BreathingEvents.back().End = static_cast<double>(k) * modelDt;  // cut short
        b.EventKind = 0;
        b.DepthTarget = 1.0f;
        b.EventGap = static_cast<std::int64_t>((kEventRecovery + b.BreathRandom.Exponential(b.EventMeanGap)) / modelDt) + 1;
        return;
    }
    // The countdown runs only in NREM samples, so wake and REM time does not bring an event
    // closer.
    if (!nrem || --b.EventGap > 0) return;
    // An event is due: it starts here when it fits in this NREM bout.
    const bool apnea = b.BreathRandom.Uniform() < kApneaShare;
    const double seconds = apnea ? b.BreathRandom.Uniform(kApneaShortest, kApneaLongest)
                                 : b.BreathRandom.Uniform(kHypopneaShortest, kHypopneaLongest);
    const double depth = apnea ? b.BreathRandom.Uniform(kApneaDepthLow, kApneaDepthHigh)
                               : b.BreathRandom.Uniform(kHypopneaDepthLow, kHypopneaDepthHigh);
    const std::int64_t length = static_cast<std::int64_t>(seconds / modelDt);
    const std::int64_t after = static_cast<std::int64_t>(kEventAfterStart / modelDt);
    const std::int64_t before = static_cast<std::int64_t>(kEventBeforeEnd / modelDt);
    // The event must start at least 5 s into the NREM run. Unless the state is held, it must also
    // end 3 s before the bout does. Otherwise this event is dropped and a new gap is drawn.
    const bool fits = k - b.NremSince >= after && (s.Held != 0 || k + length + before <= b.BoutEnd);
    if (!fits) {
        b.EventGap = static_cast<std::int64_t>(b.BreathRandom.Exponential(b.EventMeanGap) / modelDt) + 1;
        return;
    }
    b.EventKind = apnea ? bkApnea : bkHypopnea;
    b.EventEnd = k + length;
    b.DepthTarget = static_cast<float>(depth);
    s.BreathingEvents.push_back({static_cast<double>(k) * modelDt, static_cast<double>(b.EventEnd) * modelDt, b.EventKind});
}

// The onset is stamped one scan past the next scan Render produces. FillFrame measures ages from
// it.
void TSimulatedSignals::Trigger(int subject) {
    if (subject < 0 || subject >= kSimulatedSubjects) return;
    Subjects[static_cast<std::size_t>(subject)].Body.EvokedOnset = Scans + 1;
}

// Steps the body from sample `first` for `count` samples on a local copy, which is written back at
// the end. History is written directly.
void TSimulatedSignals::MakeBody(TSubject& s, std::int64_t first, int count) {
    const TClock& m = s.Body.Clock;
    const TCoefficients& K = m.Pace->K;
    const int decimation = m.Decimation;
    const double modelDt = m.Dt;
    const float dt = static_cast<float>(modelDt);
    // Converts seconds to body samples, rounded, with a minimum of 1 so that every countdown
    // moves. For example, 0.3 s at dt 1/128 s is 38 samples.
    const auto samples = [modelDt](double seconds) {
        return std::max<std::int64_t>(1, static_cast<std::int64_t>(seconds / modelDt + 0.5));
    };
    const TShapes& shapes = Shapes();
    const double dayStep = modelDt / 86400.0;
    TBody b = s.Body;
    for (int i = 0; i < count; ++i) {
        const std::int64_t k = first + i;
        if (s.Held != 0) {
            b.State = s.Held;
        } else {
            // A while loop, so several bouts shorter than one body step are all passed over.
            while (k >= b.BoutEnd) {
                const TSleepBout& bout = s.Script.NextBout();
                b.State = bout.State;
                b.BoutEnd = ((bout.Start + bout.Length) * Rate + decimation - 1) / decimation;
            }
        }
        // A running motor or its after-time overrides both the held and the scripted state.
        const int state = k < s.AwakeUntil ? kStateWake : b.State;  // the motor keeps it awake
        Breathing(s, b, k, state);
        b.Depth += (b.DepthTarget - b.Depth) * K.DepthAlpha;
        const float depth = b.Depth;
        const float iw = state == kStateWake ? 1.0f : 0.0f;
        const float in = state == kStateNREM ? 1.0f : 0.0f;
        const float ir = state == kStateREM ? 1.0f : 0.0f;
        // W, N and R follow the 0/1 state indicators with a 2 s lag, so state changes blend over a
        // few seconds.
        b.W = Settled(b.W + (iw - b.W) * K.StateAlpha);
        b.N = Settled(b.N + (in - b.N) * K.StateAlpha);
        b.R = Settled(b.R + (ir - b.R) * K.StateAlpha);
        b.WakeSlow = Settled(b.WakeSlow + (iw - b.WakeSlow) * K.SlowAlpha);
        const float w = b.W, n = b.N, r = b.R;

        // Movements while awake: bouts of 0.3-1.5 s between still spells.
        if (--b.MoveLeft <= 0) {
            b.Moving = !b.Moving;
            if (b.Moving) {
                b.MoveLeft = samples(b.Random.Uniform(0.3, 1.5));
                b.Intensity = static_cast<float>(b.Random.Uniform(0.6, 1.0));
            } else {
                b.MoveLeft = samples(0.2 + b.Random.Exponential(1.0));
            }
        }
        b.Move = Settled(b.Move + ((b.Moving ? b.Intensity : 0.0f) * w - b.Move) * K.MoveAlpha);
        // Muscle twitches in REM sleep, about one every 7 s.
        b.Twitch = Settled(b.Twitch * K.TwitchDecay);
        // Adding r means twitches count only in REM.
        if (--b.TwitchLeft <= 0) {
            b.TwitchLeft = samples(b.Random.Exponential(6.7));
            b.Twitch += r;
        }
        // Eye movements: occasional saccades awake, bursts of rapid ones in REM sleep.
        if (--b.RemBurstLeft <= 0) {
            b.RemBurst = !b.RemBurst;
            b.RemBurstLeft = samples(b.RemBurst ? b.Random.Uniform(1.0, 3.0) : b.Random.Uniform(2.0, 6.0));
        }
        if (--b.SaccadeLeft <= 0) {
            b.SaccadeLeft = samples(b.Random.Exponential(0.3));
            // The step size is 0.4 awake, 1.2 in a REM burst, 0.15 in REM outside bursts, and 0 in
            // NREM.
            const float size = 0.4f * w + r * (b.RemBurst ? 1.2f : 0.15f);
            b.EyeTarget = std::clamp(b.EyeTarget + size * static_cast<float>(b.Random.Uniform(-1.0, 1.0)), -1.5f, 1.5f);
        }
        b.Eye += (b.EyeTarget - b.Eye) * K.EyeAlpha;
        // EyeBase trails Eye by 0.5 s, and the stored Eye − EyeBase drifts back to 0 after each
        // move.
        b.EyeBase += (b.Eye - b.EyeBase) * K.EyeBaseAlpha;
        // Heart and breathing.
        b.HeartVar = b.HeartVar * K.HeartVarA + K.HeartVarG * b.Random.Gauss();
        b.BreathJitter = b.BreathJitter * K.BreathJitterA + K.BreathJitterG * b.Random.Gauss();
        b.TidalVar = b.TidalVar * K.TidalVarA + K.TidalVarG * b.Random.Gauss();
        b.TempNoise = b.TempNoise * K.TempNoiseA + K.TempNoiseG * b.Random.Gauss();
        const float breathWave = Look(shapes.Sine, b.BreathPhase);
        // The state rate is multiplied by the subject factor, by ±3.5 % per unit of the slow
        // variation, and by a 2 % respiratory swing scaled by depth. For example, 420 bpm at dt
        // 1/128 s steps about 0.055 cycle per sample.
        const float heartRate =
            Mixed(kHeartRate, w, n, r) * b.HeartFactor * (1.0f + 0.035f * b.HeartVar) * (1.0f + 0.02f * depth * breathWave);
        const float heartStep = heartRate * (1.0f / 60.0f) * dt;
        b.HeartPhase = Wrap(b.HeartPhase + heartStep);
        b.HeartCycles += heartStep;
        // At the last sample of an epoch, the cycles counted over it give the mean rate in bpm.
        if (k + 1 == b.HeartEpochEnd) {
            const double seconds = static_cast<double>(b.HeartEpochEnd - b.HeartEpochStart) * modelDt;
            s.HeartRates.push_back(static_cast<float>(b.HeartCycles / seconds * 60.0));
            b.HeartCycles = 0.0;
            b.HeartEpochStart = b.HeartEpochEnd;
            b.HeartEpochEnd = HeartEpochEnd(m, ++b.HeartEpochs);
        }
        // The irregularity scale depends on the state: 0.18 awake but 0.03 in NREM.
        const float breathRate = Mixed(kBreathRate, w, n, r) * b.BreathFactor * (1.0f + Mixed(kBreathJitter, w, n, r) * b.BreathJitter);
        b.BreathPhase = Wrap(b.BreathPhase + breathRate * dt);

        b.DayPhase += dayStep;
        if (b.DayPhase >= 1.0) b.DayPhase -= 1.0;
        // The ring overwrites the sample HistoryMask + 1 steps older, which StartSubject sized to
        // stay unread.
        TBodySample& f = s.History[static_cast<std::size_t>(k & s.HistoryMask)];
        f.W = w;
        f.N = n;
        f.R = r;
        f.Move = b.Move;
        f.Twitch = b.Twitch;
        f.Eye = b.Eye - b.EyeBase;
        f.Heart = b.HeartPhase;
        f.Breath = b.BreathPhase;
        // The tidal volume in mL shrinks with breathing depth during events.
        f.Tidal = depth * Mixed(kTidalVolume, w, n, r) * (1.0f + Mixed(kTidalJitter, w, n, r) * b.TidalVar);
        f.Depth = depth;
        f.WakeSlow = b.WakeSlow;
        f.Day = Look(shapes.Sine, static_cast<float>(b.DayPhase));
        f.Temp = b.TempOffset + 0.03f * b.TempNoise;
        f.HeartVar = b.HeartVar;
    }
    s.Body = b;
}

// Lists the body-derived frame vectors each channel type reads. FillFrame fills only these.
std::uint32_t TSimulatedSignals::FieldsOf(int type) {
    switch (type) {
        case ctEEG: return kFieldState;
        case ctERP: return kFieldState | kFieldEvoked;
        case ctEMG: return kFieldState | kFieldMove;
        case ctEOG: return kFieldState | kFieldMove | kFieldEye;
        case ctTMP: return kFieldTemp;
        case ctACT: return kFieldMove;
        case ctECG: return kFieldHeart | kFieldBreath | kFieldDepth;
        case ctBLP: return kFieldState | kFieldHeart | kFieldBreath | kFieldDepth | kFieldHeartVar;
        case ctRSP: return kFieldBreath | kFieldTidal;
        case ctPZA: return kFieldHeart | kFieldBreath | kFieldDepth | kFieldMove;
        default: return 0;
    }
}

// Model sample k of pace d falls at scan k·d, and body sample j at scan j·db. Below, Above and
// Part are stepped by d/db and d % db, with no division per sample. For example, d 4, db 7 and
// Made 5 give scan 20, so j = 2 and Part = 6/7; the next sample is at j = 3 with remainder 3.
void TSimulatedSignals::FillFrame(const TSubject& s, const TClock& c, int count, std::uint32_t fields) {
    const bool state = fields & kFieldState, move = fields & kFieldMove, eye = fields & kFieldEye,
               heart = fields & kFieldHeart, breath = fields & kFieldBreath, tidal = fields & kFieldTidal,
               depth = fields & kFieldDepth, temp = fields & kFieldTemp, heartVar = fields & kFieldHeartVar,
               erp = fields & kFieldEvoked;
    const int d = c.Decimation, db = s.Body.Clock.Decimation;
    const float inverse = 1.0f / static_cast<float>(db);
    // Model sample k falls at scan k x d: between body samples j and j + 1, r scans past j.
    const std::int64_t x = c.Made * d;
    std::int64_t j = x / db;
    int r = static_cast<int>(x - j * db);
    const int wholeSteps = d / db, restSteps = d % db;
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        Below[at] = static_cast<std::size_t>(j & s.HistoryMask);
        // When r is 0 the sample sits on body sample j. Above is then j itself, so body sample j +
        // 1, which may not be made yet, is never read.
        Above[at] = static_cast<std::size_t>((r == 0 ? j : j + 1) & s.HistoryMask);
        Part[at] = static_cast<float>(r) * inverse;
        j += wholeSteps;
        r += restSteps;
        if (r >= db) {
            r -= db;
            ++j;
        }
    }
    const TBodySample* h = s.History.data();
    const auto line = [&](float TBodySample::*field, std::vector<float>& out) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
            const float a = h[Below[i]].*field;
            out[i] = a + (h[Above[i]].*field - a) * Part[i];
        }
    };
    // For example, a = 0.98 with a next phase of 0.03 gives a step of 0.05 instead of −0.95; Part
    // 0.5 then gives Wrap(1.005) = 0.005.
    const auto cycle = [&](float TBodySample::*field, std::vector<float>& out) {  // a phase, the short way round
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
            const float a = h[Below[i]].*field;
            float step = h[Above[i]].*field - a;
            if (step < -0.5f) step += 1.0f;
            else if (step > 0.5f) step -= 1.0f;
            out[i] = Wrap(a + step * Part[i]);
        }
    };
    TFrame& f = Frame;
    if (state) {
        line(&TBodySample::W, f.W);
        line(&TBodySample::N, f.N);
        line(&TBodySample::R, f.R);
    }
    if (move) {
        line(&TBodySample::Move, f.Move);
        line(&TBodySample::Twitch, f.Twitch);
    }
    if (eye) line(&TBodySample::Eye, f.Eye);
    if (heart) cycle(&TBodySample::Heart, f.Heart);
    if (breath) cycle(&TBodySample::Breath, f.Breath);
    if (tidal) line(&TBodySample::Tidal, f.Tidal);
    if (depth) line(&TBodySample::Depth, f.Depth);
    if (temp) {
        line(&TBodySample::Day, f.Day);
        line(&TBodySample::WakeSlow, f.WakeSlow);
        line(&TBodySample::Temp, f.Temp);
    }
    if (heartVar) line(&TBodySample::HeartVar, f.HeartVar);
    if (erp) {
        const std::int64_t onset = s.Body.EvokedOnset;
        const double scanDt = 1.0 / static_cast<double>(Rate);
        for (int i = 0; i < count; ++i) {
            const std::int64_t x = (c.Made + i) * d;
            // The age is in seconds at the model sample's scan. It is −1 without an onset, before
            // it, or after 0.5 s, and MakeInput adds no response then.
            const float age = onset >= 0 && x >= onset ? static_cast<float>(static_cast<double>(x - onset) * scanDt) : -1.0f;
            f.Evoked[static_cast<std::size_t>(i)] = age > 0.5f ? -1.0f : age;
        }
    }
}

// Makes `count` model samples for a port from Frame, which must hold the same samples. Each sample
// gets a value in the channel's unit, converted to counts without clamping; Stage's ToCount
// clamps. The state copy is written back at the end.
void TSimulatedSignals::MakeInput(int port, int count, float* out) {
    if (count <= 0) return;
    const TSimulatedInput& in = Inputs[static_cast<std::size_t>(port)];
    TInputState st = States[static_cast<std::size_t>(port)];  // a local copy the compiler can keep in registers
    TSimulatedRandom& rnd = st.Random;
    const TSubject& subject = Subjects[static_cast<std::size_t>(in.Subject)];
    const TFrame& f = Frame;
    const TShapes& shapes = Shapes();
    const TCoefficients& K = st.Clock.Pace->K;
    const float dt = static_cast<float>(st.Clock.Dt);
    const float c0 = st.C0, c1 = st.C1;
    const float factor = subject.Body.EEGFactor;

    switch (in.ChannelType) {
        case ctEEG:
        case ctERP:
            // Each component has unit variance and is scaled by its state-mixed µV rms. The random
            // draws per sample are fixed in number, so the noise sequence does not depend on the
            // state.
            for (int i = 0; i < count; ++i) {
                const float w = f.W[static_cast<std::size_t>(i)], n = f.N[static_cast<std::size_t>(i)], r = f.R[static_cast<std::size_t>(i)];
                float pink = 0.0f;
                for (int j = 0; j < 3; ++j) {
                    st.Pink[j] = st.Pink[j] * K.PinkA[j] + K.PinkG[j] * rnd.Gauss();
                    pink += st.Pink[j];
                }
                // Dividing by √3 restores unit variance to the sum of three unit-variance stages.
                pink *= 0.57735027f;
                const float delta1 = K.DeltaA1 * st.Delta[0] + K.DeltaA2 * st.Delta[1] + K.DeltaG * rnd.Gauss();
                st.Delta[1] = st.Delta[0];
                st.Delta[0] = delta1;
                const float delta = K.DeltaA1 * st.Delta[2] + K.DeltaA2 * st.Delta[3] + K.DeltaScale * delta1;
                st.Delta[3] = st.Delta[2];
                st.Delta[2] = delta;
                const float theta = K.ThetaA1 * st.WakeTheta[0] + K.ThetaA2 * st.WakeTheta[1] + K.ThetaG * rnd.Gauss();
                st.WakeTheta[1] = st.WakeTheta[0];
                st.WakeTheta[0] = theta;
                const float gamma = K.GammaA1 * st.Gamma[0] + K.GammaA2 * st.Gamma[1] + K.GammaG * rnd.Gauss();
                st.Gamma[1] = st.Gamma[0];
                st.Gamma[0] = gamma;
                st.ThetaFreq = st.ThetaFreq * K.ThetaFreqA + K.ThetaFreqG * rnd.Gauss();
                st.ThetaAmp = st.ThetaAmp * K.ThetaAmpA + K.ThetaAmpG * rnd.Gauss();
                st.ThetaPhase = Wrap(st.ThetaPhase + (kRemThetaFrequency + 0.35f * st.ThetaFreq) * dt);
                // Scaling by √2 gives the sine unit rms, and its amplitude wobbles by 12 % per
                // unit.
                const float rem = 1.41421356f * (1.0f + 0.12f * st.ThetaAmp) * Look(shapes.Sine, st.ThetaPhase);
                float v = pink * Mixed(kEEGBackground, w, n, r) + delta * Mixed(kEEGDelta, w, n, r) +
                          theta * Mixed(kEEGWakeTheta, w, n, r) + rem * Mixed(kEEGRemTheta, w, n, r) +
                          gamma * Mixed(kEEGGamma, w, n, r);
                v *= factor;
                if (in.ChannelType == ctERP && f.Evoked[static_cast<std::size_t>(i)] >= 0.0f)
                    v += Evoked(f.Evoked[static_cast<std::size_t>(i)]);
                out[i] = c0 + c1 * v;
            }
            break;
        case ctEMG:
        case ctEOG: {
            // Broadband noise is scaled by the state's tone and raised by movement and twitches.
            // EOG uses smaller gains and adds the eye position times 120 µV.
            const bool eog = in.ChannelType == ctEOG;
            const float moveGain = eog ? 4.0f : kMoveGain, twitchGain = eog ? 1.5f : kTwitchGain;
            for (int i = 0; i < count; ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
                const float w = f.W[at], n = f.N[at], r = f.R[at];
                st.Noise = st.Noise * K.NoiseA + K.NoiseG * rnd.Gauss();
                const float tone = eog ? Mixed(kEOG, w, n, r) : Mixed(kEMG, w, n, r);
                float v = st.Noise * tone * (1.0f + moveGain * f.Move[at]) * (1.0f + twitchGain * f.Twitch[at]);
                if (eog) v += kEyeMovement * f.Eye[at];
                out[i] = c0 + c1 * v;
            }
            break;
        }
        case ctTMP:
            for (int i = 0; i < count; ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
                const float v = kTempBase + kTempDaily * f.Day[at] + kTempWake * f.WakeSlow[at] + f.Temp[at];
                out[i] = c0 + c1 * v;
            }
            break;
        case ctACT:
            for (int i = 0; i < count; ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
                const float v = kActivity * f.Move[at] + 10.0f * f.Twitch[at] + 0.3f * std::fabs(rnd.Gauss());
                out[i] = c0 + c1 * v;
            }
            break;
        case ctECG:
            for (int i = 0; i < count; ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
                // The beat shape, a respiratory baseline of up to 25 µV with depth, and 6 µV of
                // noise.
                const float v = Look(shapes.Ecg, f.Heart[at]) + 25.0f * f.Depth[at] * Look(shapes.Sine, f.Breath[at]) +
                                6.0f * rnd.Gauss();
                out[i] = c0 + c1 * v;
            }
            break;
        case ctBLP:
            for (int i = 0; i < count; ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
                const float w = f.W[at], n = f.N[at], r = f.R[at];
                // The pulse lags the ECG phase by 0.18 of a beat.
                const float pulse = Look(shapes.Pulse, Wrap(f.Heart[at] - 0.18f));
                const float v = Mixed(kMeanPressure, w, n, r) + 3.0f * f.HeartVar[at] + Mixed(kPulsePressure, w, n, r) * pulse +
                                2.5f * f.Depth[at] * Look(shapes.Sine, f.Breath[at]) + 0.3f * rnd.Gauss();
                out[i] = c0 + c1 * v;
            }
            break;
        case ctRSP:
            for (int i = 0; i < count; ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
                // The breath table runs from −0.5 to 0.5, so each breath spans the tidal volume.
                // For example, 1.8 mL gives 1800 µL from trough to peak.
                const float v = kRespirationUnitsPerMl * (f.Tidal[at] * Look(shapes.Breath, f.Breath[at]) + 0.002f * rnd.Gauss());
                out[i] = c0 + c1 * v;
            }
            break;
        case ctPZA:
            for (int i = 0; i < count; ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
                st.MoveNoise = st.MoveNoise * K.MoveNoiseA + K.MoveNoiseG * rnd.Gauss();
                const float v = 2.0f * kPiezoBreath * f.Depth[at] * Look(shapes.Breath, f.Breath[at]) +
                                kPiezoPulse * Look(shapes.Pulse, f.Heart[at]) + kPiezoMove * f.Move[at] * st.MoveNoise +
                                1.5f * rnd.Gauss();
                out[i] = c0 + c1 * v;
            }
            break;
        default:
            // Any other type gives the zero level c0.
            for (int i = 0; i < count; ++i) out[i] = c0;
            break;
    }
    // The last two samples are kept for the next Render, which may still interpolate from them.
    // With a single sample, the tail shifts by one.
    if (count >= 2) {
        st.Tail[0] = out[count - 2];
        st.Tail[1] = out[count - 1];
    } else {
        st.Tail[0] = st.Tail[1];
        st.Tail[1] = out[0];
    }
    States[static_cast<std::size_t>(port)] = st;
}

// Writes one port's column, stepping kScanEntries per scan; values[0] is model sample firstModel.
// For example, d 4, firstScan 10 and firstModel 2 give scans 10 and 11 between models 2 and 3 at
// weights 0.5 and 0.75.
void TSimulatedSignals::Stage(int port, const TClock& model, std::int64_t firstScan, int scans, std::int64_t firstModel,
                              const float* values, std::uint16_t* stage) {
    const int d = model.Decimation;
    const std::vector<float>& fractions = model.Pace->Fractions;
    std::uint16_t* p = stage + port;
    if (d == 1) {
        for (int s = 0; s < scans; ++s, p += kScanEntries) *p = ToCount(values[s]);
        return;
    }
    // Scans between model samples k and k + 1 are interpolated linearly.
    const float* v = values + (firstScan / d - firstModel);
    int j = static_cast<int>(firstScan % d);
    for (int s = 0; s < scans; ++v) {
        const int m = std::min(d - j, scans - s);
        const float a = v[0];
        // The step is 0 only when a single scan lies exactly on sample k. This happens, for
        // example, when the block's last scan falls on a model sample.
        const float step = j + m > 1 ? v[1] - a : 0.0f;  // v[1] is made whenever a scan past k is due
        for (int t = 0; t < m; ++t, p += kScanEntries) *p = ToCount(a + step * fractions[static_cast<std::size_t>(j + t)]);
        s += m;
        j = 0;
    }
}

// Renders up to kBlockScans scans from Scans on. A null stage still advances every model and its
// random sequence, so later output is unchanged.
void TSimulatedSignals::Render(int scans, std::uint16_t* stage, std::uint16_t portA, std::uint16_t portB) {
    if (scans <= 0) return;
    scans = std::min(scans, kBlockScans);
    const std::int64_t n0 = Scans, n1 = Scans + scans;

    if (stage != nullptr) {
        // The points no input writes: unwired inputs and the two port entries.
        Row[64] = portA;
        Row[65] = portB;
        // With over 16 unwired ports, copying the template row is taken over setting entries one
        // by one. Wired entries are then overwritten by the inputs.
        if (Unwired.size() > 16) {
            for (int s = 0; s < scans; ++s)
                std::memcpy(stage + static_cast<std::ptrdiff_t>(s) * kScanEntries, Row.data(), sizeof(std::uint16_t) * kScanEntries);
        } else {
            for (int s = 0; s < scans; ++s) {
                std::uint16_t* scan = stage + static_cast<std::ptrdiff_t>(s) * kScanEntries;
                for (const int port : Unwired) scan[port] = kZeroVoltCount;
                scan[64] = portA;
                scan[65] = portB;
            }
        }
    }
    for (const int index : UsedSubjects) {
        TSubject& subject = Subjects[static_cast<std::size_t>(index)];
        // The body, up to the block's end and to the last sample any input reads.
        TClock& body = subject.Body.Clock;
        const int db = body.Decimation;
        // Stage interpolates toward the model sample at or after each scan, which may lie past the
        // block. For example, n1 1000, d 4 and db 7 give a last scan of 1000 and body sample 143.
        std::int64_t lastBody = (n1 - 1 + db - 1) / db;
        for (const int port : subject.Ports) {
            const int d = States[static_cast<std::size_t>(port)].Clock.Decimation;
            const std::int64_t lastScan = (n1 - 1 + d - 1) / d * d;
            lastBody = std::max(lastBody, (lastScan + db - 1) / db);
        }
        const int freshBody = static_cast<int>(std::max<std::int64_t>(0, lastBody + 1 - body.Made));
        MakeBody(subject, body.Made, freshBody);
        subject.Body.Clock.Made += freshBody;
        // Decimation 0 never matches a clock, so the first input always fills Frame.
        TClock framed{0, 0.0, -1, nullptr};  // the pace and first sample Frame holds
        for (const int port : subject.Ports) {
            TInputState& st = States[static_cast<std::size_t>(port)];
            const TSimulatedInput& in = Inputs[static_cast<std::size_t>(port)];
            if (in.Constant) {
                // A test signal carries its value at every scan from the first one rendered after it was set.
                if (stage != nullptr) {
                    // The count is computed once and repeated. The input's model and Tail are not
                    // advanced.
                    const std::uint16_t count = ToCount(st.C0 + st.C1 * static_cast<float>(in.ConstantValue));
                    std::uint16_t* p = stage + port;
                    for (int t = 0; t < scans; ++t, p += kScanEntries) *p = count;
                }
                continue;
            }
            const int d = st.Clock.Decimation;
            const std::int64_t firstModel = n0 / d;
            // firstModel is at or before n0, and lastModel at or after n1 − 1. For example, with d
            // 4 a block ending at n1 1000 leaves Made at 251; the next block has firstModel 250,
            // so kept is 1 and Tail[1] supplies it.
            const std::int64_t lastModel = (n1 - 1 + d - 1) / d;
            const int fresh = static_cast<int>(std::max<std::int64_t>(0, lastModel + 1 - st.Clock.Made));
            const int kept = static_cast<int>(st.Clock.Made - firstModel);  // made before, still needed: 0, 1 or 2
            for (int t = 0; t < kept; ++t) Values[static_cast<std::size_t>(t)] = st.Tail[2 - kept + t];
            // Inputs of one pace read the same body values: made once for them all.
            if (d != framed.Decimation || st.Clock.Made != framed.Made) {
                FillFrame(subject, st.Clock, fresh, st.Fields);
                framed = st.Clock;
            }
            MakeInput(port, fresh, Values.data() + kept);
            if (stage != nullptr) Stage(port, st.Clock, n0, scans, firstModel, Values.data(), stage);
            st.Clock.Made += fresh;
        }
    }
    // Advanced once per block, after every subject has been rendered.
    Scans = n1;
}

}  // namespace korvalin
