#include "simulation/SimulatedSignals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "acquisition/BoardDriver.h"
#include "recording/TypeNameTable.h"

namespace korvalin {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kModelRateLimit = 2048.0;  // model samples per second at most
constexpr std::int32_t kModelRateFloor = 64;   // and at least, where the scan allows

// ---- Amplitudes and rates per state: wake, NREM, REM ----

// EEG components, µV rms.
constexpr float kEEGBackground[3] = {22.0f, 35.0f, 16.0f};  // 1/f background
constexpr float kEEGDelta[3] = {10.0f, 115.0f, 8.0f};       // 0.5-4 Hz
constexpr float kEEGWakeTheta[3] = {16.0f, 45.0f, 0.0f};    // irregular 6-9 Hz
constexpr float kEEGRemTheta[3] = {0.0f, 0.0f, 47.0f};      // regular theta near 7 Hz
constexpr float kEEGGamma[3] = {4.0f, 3.0f, 7.0f};          // 30-50 Hz
constexpr double kDeltaCentre = 1.6, kDeltaWidth = 3.0;    // Hz, two resonators in a row
constexpr double kWakeThetaCentre = 7.5, kWakeThetaWidth = 3.0;
constexpr double kGammaCentre = 40.0, kGammaWidth = 18.0;
constexpr double kPinkCorners[3] = {0.6, 2.5, 10.0};
constexpr float kRemThetaFrequency = 7.0f;  // Hz, wandering by about ±0.35 Hz
// EMG: µV rms of the tonic activity; movements multiply it by up to 1 + kMoveGain.
constexpr float kEMG[3] = {24.0f, 13.5f, 5.5f};
constexpr float kMoveGain = 7.0f;
constexpr float kTwitchGain = 2.5f;
constexpr double kNoiseCorner = 250.0;  // Hz
// EOG: muscle noise plus eye movements (µV of a full-size eye movement).
constexpr float kEOG[3] = {10.0f, 6.0f, 4.0f};
constexpr float kEyeMovement = 120.0f;
// Heart (beats per minute), blood pressure (mmHg).
constexpr float kHeartRate[3] = {420.0f, 330.0f, 380.0f};
constexpr float kMeanPressure[3] = {108.0f, 95.0f, 100.0f};
constexpr float kPulsePressure[3] = {38.0f, 32.0f, 36.0f};
// Breathing (Hz), tidal volume (mL) and their irregularity (relative).
constexpr float kBreathRate[3] = {2.3f, 1.7f, 2.1f};
constexpr float kBreathJitter[3] = {0.18f, 0.03f, 0.15f};
constexpr float kTidalVolume[3] = {1.4f, 1.8f, 1.3f};
constexpr float kTidalJitter[3] = {0.15f, 0.03f, 0.12f};
// The respiration input carries the breathing volume in µL, so that a
// channel calibrated in µL (TSimulatedBoard::CalibrateRespiration, recorded
// as whole units) resolves each breath in hundreds of units.
constexpr float kRespirationUnitsPerMl = 1000.0f;
// Piezo: µV of breathing, of heart beats and of movement.
constexpr float kPiezoBreath = 160.0f, kPiezoPulse = 6.0f, kPiezoMove = 2600.0f;
// Temperature, °C.
constexpr float kTempBase = 36.75f, kTempDaily = 0.25f, kTempWake = 0.7f;
// Activity units per full movement.
constexpr float kActivity = 75.0f;
// Apneas and hypopneas in NREM sleep: events per NREM hour by subject, the
// share of apneas, lengths (s), breathing depth (share of normal), and the
// NREM seconds an event keeps from the start and the end of its bout.
constexpr double kEventsPerHourLow = 6.0, kEventsPerHourHigh = 60.0;
constexpr double kApneaShare = 0.4;
constexpr double kApneaShortest = 1.5, kApneaLongest = 6.0;
constexpr double kHypopneaShortest = 2.0, kHypopneaLongest = 10.0;
constexpr double kApneaDepthLow = 0.01, kApneaDepthHigh = 0.05;
constexpr double kHypopneaDepthLow = 0.25, kHypopneaDepthHigh = 0.31;
constexpr double kEventAfterStart = 5.0, kEventBeforeEnd = 3.0;
constexpr double kEventRecovery = 10.0;  // s of normal breathing at least between two events
constexpr double kDepthTimeConstant = 0.1;  // s, how fast the depth changes at an event's edges

// ---- Waveform tables, indexed by the phase of a cycle ----

constexpr int kTableSize = 1024;
using TTable = std::array<float, kTableSize + 1>;

float Bump(double x) {  // smooth bump of half-width 1
    if (x <= -1.0 || x >= 1.0) return 0.0f;
    const double u = 1.0 - x * x;
    return static_cast<float>(u * u);
}

struct TShapes {
    TTable Sine{}, Ecg{}, Pulse{}, Breath{};
};

TShapes MakeShapes() {
    TShapes t;
    double pulseSum = 0.0;
    std::array<double, kTableSize + 1> pulse{};
    for (int i = 0; i <= kTableSize; ++i) {
        const double p = static_cast<double>(i) / kTableSize;
        t.Sine[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2.0 * kPi * p));
        // ECG of one beat, µV: P, Q, R, S, T.
        t.Ecg[static_cast<std::size_t>(i)] = 60.0f * Bump((p - 0.90) / 0.06) - 80.0f * Bump((p - 0.12) / 0.02) +
                                             800.0f * Bump((p - 0.15) / 0.035) - 200.0f * Bump((p - 0.19) / 0.025) +
                                             150.0f * Bump((p - 0.42) / 0.12);
        // Arterial pulse: upstroke, decay to the next beat, dicrotic wave.
        double w;
        if (p < 0.15) {
            const double s = std::sin(0.5 * kPi * p / 0.15);
            w = s * s;
        } else {
            const double k = 3.5, end = std::exp(-k * (1.0 - 0.15));
            w = (std::exp(-k * (p - 0.15)) - end) / (1.0 - end);
        }
        w += 0.08 * Bump((p - 0.40) / 0.05);
        pulse[static_cast<std::size_t>(i)] = w;
        if (i < kTableSize) pulseSum += w;
        // Breath volume: inspiration over 40 % of the cycle, expiration over 60 %.
        const double b = p < 0.4 ? 0.5 - 0.5 * std::cos(kPi * p / 0.4) : 0.5 + 0.5 * std::cos(kPi * (p - 0.4) / 0.6);
        t.Breath[static_cast<std::size_t>(i)] = static_cast<float>(b - 0.5);
    }
    const double pulseMean = pulseSum / kTableSize;
    for (int i = 0; i <= kTableSize; ++i)
        t.Pulse[static_cast<std::size_t>(i)] = static_cast<float>(pulse[static_cast<std::size_t>(i)] - pulseMean);
    return t;
}

const TShapes& Shapes() {
    static const TShapes shapes = MakeShapes();
    return shapes;
}

// Table value at a phase in [0, 1).
inline float Look(const TTable& t, float phase) {
    const float x = phase * static_cast<float>(kTableSize);
    int i = static_cast<int>(x);
    if (i < 0) i = 0;
    if (i >= kTableSize) i = kTableSize - 1;
    const float f = x - static_cast<float>(i);
    return t[static_cast<std::size_t>(i)] + (t[static_cast<std::size_t>(i) + 1] - t[static_cast<std::size_t>(i)]) * f;
}

inline float Wrap(float phase) {
    while (phase >= 1.0f) phase -= 1.0f;
    while (phase < 0.0f) phase += 1.0f;
    return phase;
}

inline float Mixed(const float (&a)[3], float w, float n, float r) { return a[0] * w + a[1] * n + a[2] * r; }

// A value that decays towards 0 is 0 once it is far below anything it can
// show. Left alone it would creep into the subnormal floats and stay there
// (a step of x * alpha under half a unit of the last place changes nothing),
// and arithmetic on subnormals is many times slower on every sample.
inline float Settled(float x) { return std::fabs(x) < 1e-20f ? 0.0f : x; }

// Evoked potential, µV, at `age` seconds after the stimulus.
float Evoked(float age) {
    const double a = age;
    return 25.0f * Bump((a - 0.025) / 0.012) - 60.0f * Bump((a - 0.055) / 0.020) + 45.0f * Bump((a - 0.120) / 0.045) -
           20.0f * Bump((a - 0.220) / 0.070);
}

// Unit-variance AR(1) coefficients for a correlation time.
void Smoother(double dt, double tau, float& a, float& g) {
    const double e = std::exp(-dt / tau);
    a = static_cast<float>(e);
    g = static_cast<float>(std::sqrt(1.0 - e * e));
}

// Unit-variance resonator y = a1 y1 + a2 y2 + g e around a centre frequency.
void Resonator(double dt, double centre, double width, float& a1, float& a2, float& g) {
    const double r = std::exp(-kPi * width * dt);
    const double c1 = 2.0 * r * std::cos(2.0 * kPi * centre * dt), c2 = -r * r;
    a1 = static_cast<float>(c1);
    a2 = static_cast<float>(c2);
    g = static_cast<float>(std::sqrt((1.0 + c2) * ((1.0 - c2) * (1.0 - c2) - c1 * c1) / (1.0 - c2)));
}

inline std::uint16_t ToCount(float c) {
    c = c > 0.0f ? c : 0.0f;  // also NaN
    c = c < 65535.0f ? c : 65535.0f;
    return static_cast<std::uint16_t>(c + 0.5f);
}

}  // namespace

void TSimulatedSignals::TFrame::Resize(std::size_t n) {
    for (auto* v : {&W, &N, &R, &Move, &Twitch, &Eye, &Heart, &Breath, &Tidal, &Depth, &WakeSlow, &Day, &Temp, &HeartVar, &Evoked})
        v->assign(n, 0.0f);
}

TSimulatedSignals::TSimulatedSignals(std::uint64_t seed) : Seed(seed) {
    Shapes();
    for (int s = 0; s < kSimulatedSubjects; ++s) {
        const std::uint64_t subjectSeed = TSimulatedRandom::Derive(Seed, 1000 + static_cast<std::uint64_t>(s));
        Subjects[static_cast<std::size_t>(s)].Script.Reset(subjectSeed);
        Subjects[static_cast<std::size_t>(s)].Query.Reset(subjectSeed);
    }
}

bool TSimulatedSignals::Connect(int port, const TSimulatedInput& input) {
    if (port < 0 || port >= kSimulatedInputs) return false;
    if (input.Subject < 0 || input.Subject >= kSimulatedSubjects) return false;
    if (input.ChannelType < ctEEG || input.ChannelType > ctPZA) return false;
    if (input.Range <= 0 || !std::isfinite(input.Slope) || !std::isfinite(input.InLow) || !std::isfinite(input.OutLow))
        return false;
    if (input.Constant && !std::isfinite(input.ConstantValue)) return false;
    if (input.Rate < 0) return false;
    Inputs[static_cast<std::size_t>(port)] = input;
    IsWired[static_cast<std::size_t>(port)] = true;
    return true;
}

void TSimulatedSignals::Disconnect(int port) {
    if (port >= 0 && port < kSimulatedInputs) IsWired[static_cast<std::size_t>(port)] = false;
}

bool TSimulatedSignals::Wired(int port) const {
    return port >= 0 && port < kSimulatedInputs && IsWired[static_cast<std::size_t>(port)];
}

bool TSimulatedSignals::HoldState(int subject, int state) {
    if (subject < 0 || subject >= kSimulatedSubjects || state < 0 || state > kStateREM) return false;
    Subjects[static_cast<std::size_t>(subject)].Held = state;
    return true;
}

int TSimulatedSignals::StateAt(int subject, std::int64_t second) {
    if (subject < 0 || subject >= kSimulatedSubjects) return 0;
    TSubject& s = Subjects[static_cast<std::size_t>(subject)];
    if (s.Held != 0) return s.Held;
    const auto after = std::upper_bound(s.Arousals.begin(), s.Arousals.end(), second,
                                        [](std::int64_t t, const TArousal& a) { return t < a.Start; });
    if (after != s.Arousals.begin()) {
        const TArousal& a = *(after - 1);
        if (a.End < 0 || second < a.End) return kStateWake;
    }
    return s.Query.StateAt(second);
}

void TSimulatedSignals::MotorChanged(int subject, bool running) {
    if (subject < 0 || subject >= kSimulatedSubjects) return;
    TSubject& s = Subjects[static_cast<std::size_t>(subject)];
    if (running == s.MotorRunning) return;
    s.MotorRunning = running;
    const TModel& m = s.Model;
    const std::int64_t next = (Scans + m.Decimation - 1) / m.Decimation;  // the next model sample
    const double perSecond = 1.0 / m.Dt;
    if (running) {
        s.AwakeUntil = INT64_MAX;
        const auto start = static_cast<std::int64_t>(std::floor(static_cast<double>(next) * m.Dt));
        if (!s.Arousals.empty() && (s.Arousals.back().End < 0 || s.Arousals.back().End >= start))
            s.Arousals.back().End = -1;  // still awake from the last turn: one arousal
        else
            s.Arousals.push_back({start, -1});
        return;
    }
    const double extra = std::min(10.0 + s.ArousalRandom.Exponential(20.0), 120.0);
    s.AwakeUntil = next + static_cast<std::int64_t>(extra * perSecond);
    if (!s.Arousals.empty())
        s.Arousals.back().End = static_cast<std::int64_t>(std::ceil(static_cast<double>(s.AwakeUntil) * m.Dt));
}

std::uint16_t TSimulatedSignals::CountOf(double value, double inLow, double outLow, double slope, std::int32_t range) {
    const double microvolts = outLow + (value - inLow) * slope;
    double c = static_cast<double>(kZeroVoltCount) + microvolts / (2.0 * static_cast<double>(range) / 65536.0);
    if (!(c >= 0.0)) c = 0.0;
    if (c > 65535.0) c = 65535.0;
    return static_cast<std::uint16_t>(c + 0.5);
}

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
    for (int i = 0; i < 3; ++i) Smoother(dt, 1.0 / (2.0 * kPi * kPinkCorners[i]), K.PinkA[i], K.PinkG[i]);
    Resonator(dt, kDeltaCentre, kDeltaWidth, K.DeltaA1, K.DeltaA2, K.DeltaG);
    {
        // The second delta resonator steepens the flanks; scale it to unit
        // variance from the impulse response of the pair (over 60 s).
        const double a1 = K.DeltaA1, a2 = K.DeltaA2, g = K.DeltaG;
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

void TSimulatedSignals::Start(std::int32_t rate) {
    Rate = std::max<std::int32_t>(rate, 1);
    Scans = 0;
    Row.assign(kScanEntries, kZeroVoltCount);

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
    // Subjects without inputs still keep time (their motors' arousals) at the fastest model rate.
    const int fastest = static_cast<int>(std::ceil(static_cast<double>(Rate) / kModelRateLimit));
    int finest = 0;  // the smallest D of the subjects started, for the buffers below
    for (int i = 0; i < kSimulatedSubjects; ++i) {
        TSubject& s = Subjects[static_cast<std::size_t>(i)];
        if (s.Used) {
            UsedSubjects.push_back(i);
            StartSubject(i);
            finest = finest == 0 ? s.Model.Decimation : std::min(finest, s.Model.Decimation);
        } else {
            s.Model = TModel{};
            s.Model.Decimation = fastest;
            s.Model.Dt = static_cast<double>(fastest) / static_cast<double>(Rate);
        }
    }
    const std::size_t most = static_cast<std::size_t>(kBlockScans / std::max(finest, 1) + 3);
    Values.assign(most + 2, 0.0f);
    Frame.Resize(most);
    for (int port = 0; port < kSimulatedInputs; ++port) {
        TInputState& st = States[static_cast<std::size_t>(port)];
        st = TInputState{};
        st.Random.Seed(TSimulatedRandom::Derive(Seed, 2000 + static_cast<std::uint64_t>(port)));
        if (!IsWired[static_cast<std::size_t>(port)]) continue;
        const TSimulatedInput& in = Inputs[static_cast<std::size_t>(port)];
        const double unit = 2.0 * static_cast<double>(in.Range) / 65536.0;  // µV per count
        st.C1 = static_cast<float>(in.Slope / unit);
        st.C0 = static_cast<float>(static_cast<double>(kZeroVoltCount) + (in.OutLow - in.InLow * in.Slope) / unit);
        st.ThetaPhase = static_cast<float>(st.Random.Uniform());
    }
}

void TSimulatedSignals::StartSubject(int subject) {
    TSubject& s = Subjects[static_cast<std::size_t>(subject)];
    const int held = s.Held;
    std::vector<int> ports = std::move(s.Ports);
    const std::uint64_t seed = TSimulatedRandom::Derive(Seed, 1000 + static_cast<std::uint64_t>(subject));
    TSimulatedSleepScript query = s.Query;
    s = TSubject{};
    s.Used = true;
    s.Held = held;
    s.Ports = std::move(ports);
    s.Query = query;
    s.Script.Reset(seed);
    s.ArousalRandom.Seed(TSimulatedRandom::Derive(seed, 991));
    TModel& m = s.Model;
    m.Decimation = ModelDecimation(s);
    m.Dt = static_cast<double>(m.Decimation) / static_cast<double>(Rate);
    m.Made = 0;
    m.Fractions.assign(static_cast<std::size_t>(m.Decimation), 0.0f);
    for (int j = 0; j < m.Decimation; ++j)
        m.Fractions[static_cast<std::size_t>(j)] = static_cast<float>(j) / static_cast<float>(m.Decimation);
    m.K = CoefficientsFor(m.Dt);
    TBody& b = s.Body;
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
    b.BoutEnd = ((bout.Start + bout.Length) * Rate + m.Decimation - 1) / m.Decimation;
    b.W = b.State == kStateWake ? 1.0f : 0.0f;
    b.N = b.State == kStateNREM ? 1.0f : 0.0f;
    b.R = b.State == kStateREM ? 1.0f : 0.0f;
    b.BreathRandom.Seed(TSimulatedRandom::Derive(seed, 4242));
    b.EventMeanGap = 3600.0 / b.BreathRandom.Uniform(kEventsPerHourLow, kEventsPerHourHigh);
    b.EventGap = std::max<std::int64_t>(1, static_cast<std::int64_t>(b.BreathRandom.Exponential(b.EventMeanGap) / m.Dt));
    b.HeartEpochEnd = HeartEpochEnd(m, 0);
    // What the lists need for a day is taken here, not while rendering.
    s.BreathingEvents.reserve(1024);
    s.HeartRates.reserve(86400 / kHeartEpochSeconds);
}

int TSimulatedSignals::ModelDecimation(const TSubject& s) const {
    // The strides' common divisor: every recorded sample falls on a model sample.
    std::int32_t common = 0;
    for (const int port : s.Ports) {
        const std::int32_t recorded = Inputs[static_cast<std::size_t>(port)].Rate;
        const std::int32_t stride = recorded > 0 && recorded <= Rate && Rate % recorded == 0 ? Rate / recorded : 1;
        common = std::gcd(common, stride);
    }
    // Its largest divisor that keeps the model at the floor rate or above.
    int d = 1;
    for (std::int32_t c = std::min(common, Rate / kModelRateFloor); c > 1; --c)
        if (common % c == 0) {
            d = static_cast<int>(c);
            break;
        }
    const int fastest = static_cast<int>(std::ceil(static_cast<double>(Rate) / kModelRateLimit));
    return std::max(d, fastest);
}

std::int64_t TSimulatedSignals::HeartEpochEnd(const TModel& m, std::int64_t e) const {
    const std::int64_t scans = (e + 1) * kHeartEpochSeconds * static_cast<std::int64_t>(Rate);
    return (scans + m.Decimation - 1) / m.Decimation;
}

void TSimulatedSignals::Breathing(TSubject& s, TBody& b, std::int64_t k, int state) {
    const double modelDt = s.Model.Dt;
    const bool nrem = state == kStateNREM;
    if (!nrem) b.NremSince = -1;
    else if (b.NremSince < 0) b.NremSince = k;
    if (b.EventKind != 0) {
        if (nrem && k < b.EventEnd) return;
        if (k < b.EventEnd) s.BreathingEvents.back().End = static_cast<double>(k) * modelDt;  // cut short
        b.EventKind = 0;
        b.DepthTarget = 1.0f;
        b.EventGap = static_cast<std::int64_t>((kEventRecovery + b.BreathRandom.Exponential(b.EventMeanGap)) / modelDt) + 1;
        return;
    }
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

void TSimulatedSignals::Trigger(int subject) {
    if (subject < 0 || subject >= kSimulatedSubjects) return;
    Subjects[static_cast<std::size_t>(subject)].Body.EvokedOnset = Scans + 1;
}

void TSimulatedSignals::MakeSubject(TSubject& s, std::int64_t first, int count) {
    const TModel& m = s.Model;
    const TCoefficients& K = m.K;
    const int decimation = m.Decimation;
    const double modelDt = m.Dt;
    const double scanDt = 1.0 / static_cast<double>(Rate);
    const float dt = static_cast<float>(modelDt);
    const auto samples = [modelDt](double seconds) {
        return std::max<std::int64_t>(1, static_cast<std::int64_t>(seconds / modelDt + 0.5));
    };
    TFrame& f = Frame;
    const TShapes& shapes = Shapes();
    const double dayStep = modelDt / 86400.0;
    TBody b = s.Body;
    for (int i = 0; i < count; ++i) {
        const std::int64_t k = first + i;
        if (s.Held != 0) {
            b.State = s.Held;
        } else {
            while (k >= b.BoutEnd) {
                const TSleepBout& bout = s.Script.NextBout();
                b.State = bout.State;
                b.BoutEnd = ((bout.Start + bout.Length) * Rate + decimation - 1) / decimation;
            }
        }
        const int state = k < s.AwakeUntil ? kStateWake : b.State;  // the motor keeps it awake
        Breathing(s, b, k, state);
        b.Depth += (b.DepthTarget - b.Depth) * K.DepthAlpha;
        const float depth = b.Depth;
        const float iw = state == kStateWake ? 1.0f : 0.0f;
        const float in = state == kStateNREM ? 1.0f : 0.0f;
        const float ir = state == kStateREM ? 1.0f : 0.0f;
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
            const float size = 0.4f * w + r * (b.RemBurst ? 1.2f : 0.15f);
            b.EyeTarget = std::clamp(b.EyeTarget + size * static_cast<float>(b.Random.Uniform(-1.0, 1.0)), -1.5f, 1.5f);
        }
        b.Eye += (b.EyeTarget - b.Eye) * K.EyeAlpha;
        b.EyeBase += (b.Eye - b.EyeBase) * K.EyeBaseAlpha;
        // Heart and breathing.
        b.HeartVar = b.HeartVar * K.HeartVarA + K.HeartVarG * b.Random.Gauss();
        b.BreathJitter = b.BreathJitter * K.BreathJitterA + K.BreathJitterG * b.Random.Gauss();
        b.TidalVar = b.TidalVar * K.TidalVarA + K.TidalVarG * b.Random.Gauss();
        b.TempNoise = b.TempNoise * K.TempNoiseA + K.TempNoiseG * b.Random.Gauss();
        const float breathWave = Look(shapes.Sine, b.BreathPhase);
        const float heartRate =
            Mixed(kHeartRate, w, n, r) * b.HeartFactor * (1.0f + 0.035f * b.HeartVar) * (1.0f + 0.02f * depth * breathWave);
        const float heartStep = heartRate * (1.0f / 60.0f) * dt;
        b.HeartPhase = Wrap(b.HeartPhase + heartStep);
        b.HeartCycles += heartStep;
        if (k + 1 == b.HeartEpochEnd) {
            const double seconds = static_cast<double>(b.HeartEpochEnd - b.HeartEpochStart) * modelDt;
            s.HeartRates.push_back(static_cast<float>(b.HeartCycles / seconds * 60.0));
            b.HeartCycles = 0.0;
            b.HeartEpochStart = b.HeartEpochEnd;
            b.HeartEpochEnd = HeartEpochEnd(m, ++b.HeartEpochs);
        }
        const float breathRate = Mixed(kBreathRate, w, n, r) * b.BreathFactor * (1.0f + Mixed(kBreathJitter, w, n, r) * b.BreathJitter);
        b.BreathPhase = Wrap(b.BreathPhase + breathRate * dt);

        float age = -1.0f;
        if (b.EvokedOnset >= 0 && k * decimation >= b.EvokedOnset) {
            age = static_cast<float>(static_cast<double>(k * decimation - b.EvokedOnset) * scanDt);
            if (age > 0.5f) {
                b.EvokedOnset = -1;
                age = -1.0f;
            }
        }
        b.DayPhase += dayStep;
        if (b.DayPhase >= 1.0) b.DayPhase -= 1.0;
        const std::size_t at = static_cast<std::size_t>(i);
        f.W[at] = w;
        f.N[at] = n;
        f.R[at] = r;
        f.Move[at] = b.Move;
        f.Twitch[at] = b.Twitch;
        f.Eye[at] = b.Eye - b.EyeBase;
        f.Heart[at] = b.HeartPhase;
        f.Breath[at] = b.BreathPhase;
        f.Tidal[at] = depth * Mixed(kTidalVolume, w, n, r) * (1.0f + Mixed(kTidalJitter, w, n, r) * b.TidalVar);
        f.Depth[at] = depth;
        f.WakeSlow[at] = b.WakeSlow;
        f.Day[at] = Look(shapes.Sine, static_cast<float>(b.DayPhase));
        f.Temp[at] = b.TempOffset + 0.03f * b.TempNoise;
        f.HeartVar[at] = b.HeartVar;
        f.Evoked[at] = age;
    }
    s.Body = b;
}

void TSimulatedSignals::MakeInput(int port, const TModel& m, int count, float* out) {
    if (count <= 0) return;
    const TSimulatedInput& in = Inputs[static_cast<std::size_t>(port)];
    TInputState st = States[static_cast<std::size_t>(port)];  // a local copy the compiler can keep in registers
    TSimulatedRandom& rnd = st.Random;
    const TSubject& subject = Subjects[static_cast<std::size_t>(in.Subject)];
    const TFrame& f = Frame;
    const TShapes& shapes = Shapes();
    const TCoefficients& K = m.K;
    const float dt = static_cast<float>(m.Dt);
    const float c0 = st.C0, c1 = st.C1;
    const float factor = subject.Body.EEGFactor;

    switch (in.ChannelType) {
        case ctEEG:
        case ctERP:
            for (int i = 0; i < count; ++i) {
                const float w = f.W[static_cast<std::size_t>(i)], n = f.N[static_cast<std::size_t>(i)], r = f.R[static_cast<std::size_t>(i)];
                float pink = 0.0f;
                for (int j = 0; j < 3; ++j) {
                    st.Pink[j] = st.Pink[j] * K.PinkA[j] + K.PinkG[j] * rnd.Gauss();
                    pink += st.Pink[j];
                }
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
                const float v = Look(shapes.Ecg, f.Heart[at]) + 25.0f * f.Depth[at] * Look(shapes.Sine, f.Breath[at]) +
                                6.0f * rnd.Gauss();
                out[i] = c0 + c1 * v;
            }
            break;
        case ctBLP:
            for (int i = 0; i < count; ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
                const float w = f.W[at], n = f.N[at], r = f.R[at];
                const float pulse = Look(shapes.Pulse, Wrap(f.Heart[at] - 0.18f));
                const float v = Mixed(kMeanPressure, w, n, r) + 3.0f * f.HeartVar[at] + Mixed(kPulsePressure, w, n, r) * pulse +
                                2.5f * f.Depth[at] * Look(shapes.Sine, f.Breath[at]) + 0.3f * rnd.Gauss();
                out[i] = c0 + c1 * v;
            }
            break;
        case ctRSP:
            for (int i = 0; i < count; ++i) {
                const std::size_t at = static_cast<std::size_t>(i);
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
            for (int i = 0; i < count; ++i) out[i] = c0;
            break;
    }
    if (count >= 2) {
        st.Tail[0] = out[count - 2];
        st.Tail[1] = out[count - 1];
    } else {
        st.Tail[0] = st.Tail[1];
        st.Tail[1] = out[0];
    }
    States[static_cast<std::size_t>(port)] = st;
}

void TSimulatedSignals::Stage(int port, const TModel& model, std::int64_t firstScan, int scans, std::int64_t firstModel,
                              const float* values, std::uint16_t* stage) {
    const int d = model.Decimation;
    const std::vector<float>& fractions = model.Fractions;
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
        const float step = j + m > 1 ? v[1] - a : 0.0f;  // v[1] is made whenever a scan past k is due
        for (int t = 0; t < m; ++t, p += kScanEntries) *p = ToCount(a + step * fractions[static_cast<std::size_t>(j + t)]);
        s += m;
        j = 0;
    }
}

void TSimulatedSignals::Render(int scans, std::uint16_t* stage, std::uint16_t portA, std::uint16_t portB) {
    if (scans <= 0) return;
    scans = std::min(scans, kBlockScans);
    const std::int64_t n0 = Scans, n1 = Scans + scans;

    if (stage != nullptr) {
        // The points no input writes: unwired inputs and the two port entries.
        Row[64] = portA;
        Row[65] = portB;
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
        TModel& m = subject.Model;
        const int d = m.Decimation;
        const std::int64_t firstModel = n0 / d;
        const std::int64_t lastModel = (n1 - 1 + d - 1) / d;
        const int fresh = static_cast<int>(std::max<std::int64_t>(0, lastModel + 1 - m.Made));
        const int kept = static_cast<int>(m.Made - firstModel);  // model samples made before, still needed: 0, 1 or 2
        MakeSubject(subject, m.Made, fresh);
        for (const int port : subject.Ports) {
            const TInputState& st = States[static_cast<std::size_t>(port)];
            const TSimulatedInput& in = Inputs[static_cast<std::size_t>(port)];
            if (in.Constant) {
                // A test signal carries its value at every scan from the first one rendered after it was set.
                if (stage != nullptr) {
                    const std::uint16_t count = ToCount(st.C0 + st.C1 * static_cast<float>(in.ConstantValue));
                    std::uint16_t* p = stage + port;
                    for (int t = 0; t < scans; ++t, p += kScanEntries) *p = count;
                }
                continue;
            }
            for (int t = 0; t < kept; ++t) Values[static_cast<std::size_t>(t)] = st.Tail[2 - kept + t];
            MakeInput(port, m, fresh, Values.data() + kept);
            if (stage != nullptr) Stage(port, m, n0, scans, firstModel, Values.data(), stage);
        }
        m.Made += fresh;
    }
    Scans = n1;
}

}  // namespace korvalin
