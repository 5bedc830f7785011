// The signals of the simulated board: for every wired analog input, a
// physiologically plausible signal of its channel type that follows its
// subject's vigilance-state script, converted to board counts through the
// input's calibration and range, and written scan by scan in the board's
// interleaved order (66 entries per scan: 64 inputs and the two digital
// port entries).
//
// Every generator advances one internal sample at a time from a seeded
// start, so the samples depend only on the seed, the wiring and the scan
// number: never on how the scans are split into calls.
//
// A subject's body (its state, movements, eyes, heart, breathing and
// temperature) runs at a pace set by the scan rate alone: a body sample
// every floor(rate / 128) scans (every scan below 256 scans a second), so
// 128 samples a second or more, where its quickest events (twitches,
// saccades) keep their shape. Each input's own signal runs at a pace set by
// its own recorded rate alone: a model sample every D scans, D the largest
// divisor of its stride (scans per recorded sample) that keeps 64 model
// samples a second or more, so that every recorded sample is a model sample
// at any scan rate; an input wired without a recorded rate, or with one that
// is no stride of the scan rate, is taken at every scan. A model sample
// between two body samples takes the body's values interpolated linearly;
// the scans between two model samples are interpolated linearly. An input's
// samples thus depend on the seed, its port, type, calibration and recorded
// rate and the scan rate, never on the other inputs of its subject.
//
// Breathing: during NREM sleep a subject has seeded apneas (breathing almost
// gone: the tidal amplitude falls to 1-5 % of normal for 1.5-6 s) and
// hypopneas (25-31 % of normal for 2-10 s), 6 to 60 per NREM hour by
// subject, each within one NREM bout, at least 5 s after its start and 3 s
// before its end. They act on the breathing itself, so the respiration, the
// breath parts of the piezo, blood-pressure and ECG signals and the heart's
// respiratory modulation all show them; BreathingEvents lists them. The
// respiration input carries the breathing volume in µL (a rat's breath of
// 1.3-1.8 mL reads 1300-1800), so that a channel calibrated in µL
// (TSimulatedBoard::CalibrateRespiration) records each breath in hundreds
// of units.
//
// Heart: 420 beats per minute awake, 330 in NREM and 380 in REM sleep (x 0.97
// to 1.03 by subject), wandering by about 3.5 % over tens of seconds and
// modulated by 2 % with each breath. HeartRates gives the mean rate of every
// whole 10-s stretch from the scan start, from the cycles the heart went
// through in it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "simulation/SimulatedRandom.h"
#include "simulation/SimulatedSleepScript.h"

namespace korvalin {

inline constexpr int kSimulatedInputs = 64;    // analog inputs of the board
inline constexpr int kSimulatedSubjects = 64;  // subject numbers an input may belong to

// What is plugged into one analog input.
struct TSimulatedInput {
    int Subject = 0;        // 0 .. kSimulatedSubjects - 1
    int ChannelType = 0;    // ctEEG .. ctPZA
    double InLow = 0.0;     // calibration: board µV = OutLow + (value - InLow) x Slope
    double OutLow = 0.0;
    double Slope = 1.0;
    std::int32_t Range = 5000000;  // input range in ±µV
    bool Constant = false;  // test signal: the physical value ConstantValue at every scan
    double ConstantValue = 0.0;
    std::int32_t Rate = 0;  // samples per second the input is recorded at; 0: every scan
};

class TSimulatedSignals {
public:
    static constexpr int kBlockScans = 512;  // most scans rendered by one call

    explicit TSimulatedSignals(std::uint64_t seed);

    // Wiring; false for a port, subject, channel type, range, slope or recorded rate out of bounds.
    bool Connect(int port, const TSimulatedInput& input);
    void Disconnect(int port);
    bool Wired(int port) const;
    const TSimulatedInput& Input(int port) const { return Inputs[static_cast<std::size_t>(port)]; }

    // Keeps a subject in one state (1, 2 or 3) instead of its script; 0 follows the script again.
    bool HoldState(int subject, int state);
    // The state (1 wake, 2 NREM, 3 REM) a subject had at a second from the
    // scan start: its script, or wake while its cage's motor turned it.
    int StateAt(int subject, std::int64_t second);
    // The motor of the subject's cage starts or stops at the next model
    // sample. A turning motor wakes the subject; after it stops the subject
    // stays awake a seeded while (10 s plus an exponential part of mean
    // 20 s, at most 120 s), then follows its script again.
    void MotorChanged(int subject, bool running);
    // Seconds [start, end) the subject was kept awake by its motor (end -1 while it turns).
    struct TArousal {
        std::int64_t Start = 0, End = -1;
    };
    const std::vector<TArousal>& Arousals(int subject) const { return Subjects[static_cast<std::size_t>(subject)].Arousals; }

    // An apnea or a hypopnea: seconds of model time from the scan start. An
    // event is listed when it starts, with its planned end; the end moves
    // earlier when the subject leaves NREM sleep first (a motor arousal, a
    // held state).
    enum TBreathingKind : int { bkApnea = 1, bkHypopnea = 2 };
    struct TBreathingEvent {
        double Start = 0.0, End = 0.0;
        int Kind = bkApnea;
    };
    const std::vector<TBreathingEvent>& BreathingEvents(int subject) const {
        return Subjects[static_cast<std::size_t>(subject)].BreathingEvents;
    }
    static constexpr int kHeartEpochSeconds = 10;
    // Beats per minute of each whole 10-s stretch rendered: heart cycles in it / its length x 60.
    const std::vector<float>& HeartRates(int subject) const { return Subjects[static_cast<std::size_t>(subject)].HeartRates; }

    // Starts the signals at scan 0 for `rate` scans per second. Allocates
    // what rendering needs for a simulated day; past that, only the lists of
    // breathing events and heart rates grow now and then while rendering.
    void Start(std::int32_t rate);
    // Renders the next `scans` scans (at most kBlockScans) into `stage`
    // (scans x 66 points), or, with a null stage, only advances the signals
    // over them (data lost by the board).
    void Render(int scans, std::uint16_t* stage, std::uint16_t portA, std::uint16_t portB);
    std::int64_t ScansRendered() const { return Scans; }
    // An evoked response of the subject's ERP inputs begins one scan after
    // the scans rendered so far (a model sample already made, fewer than D
    // scans ahead, keeps what it was made with).
    void Trigger(int subject);
    // Scans per body sample of a subject, and per model sample of an input
    // (D above), in the scan started last.
    int Decimation(int subject) const {
        return subject >= 0 && subject < kSimulatedSubjects ? Subjects[static_cast<std::size_t>(subject)].Body.Clock.Decimation
                                                            : 0;
    }
    int InputDecimation(int port) const {
        return Wired(port) ? States[static_cast<std::size_t>(port)].Clock.Decimation : 0;
    }

    // Counts of a physical value (exact conversion, double precision).
    static std::uint16_t CountOf(double value, double inLow, double outLow, double slope, std::int32_t range);

private:
    // Filter and smoothing coefficients for a sample interval.
    struct TCoefficients {
        float StateAlpha = 0, SlowAlpha = 0, MoveAlpha = 0, TwitchDecay = 0, EyeAlpha = 0, EyeBaseAlpha = 0;
        float HeartVarA = 0, HeartVarG = 0, BreathJitterA = 0, BreathJitterG = 0, TidalVarA = 0, TidalVarG = 0;
        float DepthAlpha = 0;
        float TempNoiseA = 0, TempNoiseG = 0, ThetaFreqA = 0, ThetaFreqG = 0, ThetaAmpA = 0, ThetaAmpG = 0;
        float PinkA[3]{}, PinkG[3]{};
        float DeltaA1 = 0, DeltaA2 = 0, DeltaG = 0, DeltaScale = 1;
        float ThetaA1 = 0, ThetaA2 = 0, ThetaG = 0;
        float GammaA1 = 0, GammaA2 = 0, GammaG = 0;
        float NoiseA = 0, NoiseG = 0;  // EMG-like noise
        float MoveNoiseA = 0, MoveNoiseG = 0;
    };

    // A sample clock: D scans per sample, the coefficients for that
    // interval, and the samples made since the start.
    struct TPace {
        int Decimation = 1;
        double Dt = 1.0 / 1024.0;       // seconds per sample
        std::vector<float> Fractions;   // j / D for j < D
        TCoefficients K;
    };
    struct TClock {
        int Decimation = 1;
        double Dt = 1.0 / 1024.0;
        std::int64_t Made = 0;
        const TPace* Pace = nullptr;
    };

    // The body's values at one body sample, which its inputs read.
    struct TBodySample {
        float W = 0, N = 0, R = 0, Move = 0, Twitch = 0, Eye = 0, Heart = 0, Breath = 0, Tidal = 0, Depth = 0,
              WakeSlow = 0, Day = 0, Temp = 0, HeartVar = 0;
    };

    // The running physiology of one subject (plain values, copied into
    // locals while samples are made).
    struct TBody {
        TClock Clock;
        TSimulatedRandom Random;
        // traits
        float EEGFactor = 1, HeartFactor = 1, BreathFactor = 1, TempOffset = 0;
        // state
        int State = kStateWake;
        std::int64_t BoutEnd = 0;      // first model sample after the current bout
        float W = 1, N = 0, R = 0, WakeSlow = 0.45f;
        bool Moving = false;
        std::int64_t MoveLeft = 1;
        float Intensity = 0, Move = 0;
        std::int64_t TwitchLeft = 1;
        float Twitch = 0;
        bool RemBurst = false;
        std::int64_t RemBurstLeft = 1, SaccadeLeft = 1;
        float EyeTarget = 0, Eye = 0, EyeBase = 0;
        float HeartVar = 0, HeartPhase = 0;
        float BreathJitter = 0, BreathPhase = 0, TidalVar = 0;
        float TempNoise = 0;
        double DayPhase = 0;           // phase of the daily temperature cycle
        std::int64_t EvokedOnset = -1;  // scan at which the evoked response begins
        // Apneas and hypopneas (own random stream, so the other signals stay as they were).
        TSimulatedRandom BreathRandom;
        double EventMeanGap = 300;     // mean NREM seconds between events
        std::int64_t EventGap = 1;     // NREM model samples until the next event is due
        std::int64_t NremSince = -1;   // first model sample of the present NREM stretch
        int EventKind = 0;             // 0, bkApnea or bkHypopnea
        std::int64_t EventEnd = 0;     // first model sample after the event
        float DepthTarget = 1, Depth = 1;  // breathing depth, 1 = normal
        // Heart cycles of the present 10-s stretch.
        double HeartCycles = 0;
        std::int64_t HeartEpochStart = 0, HeartEpochEnd = 1;  // model samples
        std::int64_t HeartEpochs = 0;
    };

    struct TSubject {
        bool Used = false;
        int Held = 0;
        TSimulatedSleepScript Script;  // read by the signals, forward only
        TSimulatedSleepScript Query;   // read by StateAt
        std::vector<int> Ports;        // wired ports of this subject, ascending
        TBody Body;
        std::vector<TBodySample> History;  // body sample k at k & HistoryMask
        std::int64_t HistoryMask = 0;
        // Arousal by the motor: model samples before AwakeUntil are awake.
        bool MotorRunning = false;
        std::int64_t AwakeUntil = 0;
        std::vector<TArousal> Arousals;  // in time order, never overlapping
        TSimulatedRandom ArousalRandom;
        std::vector<TBreathingEvent> BreathingEvents;  // in time order, never overlapping
        std::vector<float> HeartRates;
    };

    // The body's values at the model samples of the input being made.
    struct TFrame {
        std::vector<float> W, N, R, Move, Twitch, Eye, Heart, Breath, Tidal, Depth, WakeSlow, Day, Temp, HeartVar, Evoked;
        void Resize(std::size_t n);
    };

    // The body values an input reads (FieldsOf).
    static constexpr std::uint32_t kFieldState = 1, kFieldMove = 2, kFieldEye = 4, kFieldHeart = 8, kFieldBreath = 16,
                                   kFieldTidal = 32, kFieldDepth = 64, kFieldTemp = 128, kFieldHeartVar = 256,
                                   kFieldEvoked = 512;
    static std::uint32_t FieldsOf(int channelType);

    struct TInputState {
        TClock Clock;
        std::uint32_t Fields = 0;  // the values Frame holds for it and its subject's inputs of its pace
        TSimulatedRandom Random;
        float Pink[3]{};
        float Delta[4]{}, WakeTheta[2]{}, Gamma[2]{};
        float ThetaPhase = 0, ThetaFreq = 0, ThetaAmp = 0;
        float Noise = 0, MoveNoise = 0;
        float Tail[2]{};     // count values of the last two model samples
        float C0 = 32768, C1 = 0;  // count = C0 + C1 x value
    };

    static TCoefficients CoefficientsFor(double dt);
    // The pace of D scans a sample at the present scan rate (made once per start).
    const TPace& PaceOf(int decimation);
    // D of an input (model) and of a body at the present scan rate.
    int InputDecimationFor(const TSimulatedInput& input) const;
    int BodyDecimation() const;
    void StartSubject(int subject);
    void MakeBody(TSubject& s, std::int64_t first, int count);
    // Starts, ends or schedules an apnea or hypopnea at body sample k (state: the subject's present state).
    static void Breathing(TSubject& s, TBody& b, std::int64_t k, int state);
    // The first body sample at or after the end of 10-s stretch e.
    std::int64_t HeartEpochEnd(const TClock& c, std::int64_t e) const;
    // The body's values `fields` at the next `count` samples of clock `c` into Frame.
    void FillFrame(const TSubject& s, const TClock& c, int count, std::uint32_t fields);
    void MakeInput(int port, int count, float* out);
    static void Stage(int port, const TClock& c, std::int64_t firstScan, int scans, std::int64_t firstModel,
                      const float* values, std::uint16_t* stage);

    std::uint64_t Seed;
    std::array<TSimulatedInput, kSimulatedInputs> Inputs{};
    std::array<bool, kSimulatedInputs> IsWired{};
    std::array<TInputState, kSimulatedInputs> States{};
    std::array<TSubject, kSimulatedSubjects> Subjects{};

    std::int32_t Rate = 1024;
    std::int64_t Scans = 0;      // scans rendered since the start
    std::vector<std::unique_ptr<TPace>> Paces;  // one per D in use
    std::vector<float> Values;     // count values of one input over a block
    TFrame Frame;
    std::vector<std::size_t> Below, Above;  // the body samples around each model sample of a block
    std::vector<float> Part;                // and how far past the first it falls
    std::vector<std::uint16_t> Row;  // the 66 points of a scan before the inputs are written
    std::vector<int> UsedSubjects;
    std::vector<int> Unwired;
};

}  // namespace korvalin
