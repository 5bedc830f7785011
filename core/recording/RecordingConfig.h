// The recording-wide configuration at the head of every configuration,
// original-data and spectral file (1224 bytes).
#pragma once

#include <cstdint>

#include "common/ByteImage.h"

namespace korvalin {

inline constexpr float kCurrentVersion = 2.2f;
inline constexpr std::int32_t kCurrentVersionCode = 2200;
inline constexpr int kMaxSubjects = 32;
inline constexpr int kMaxADInputs = 64;

struct TRecordingConfig {
    KORVALIN_RECORD_IMAGE(1224);

    float Version = kCurrentVersion;
    float Version2 = kCurrentVersion;
    std::uint8_t FrequencyBaseIndex = 0;
    std::int32_t SubjectCount = 16;
    std::int16_t CurrentSubject = 0;
    std::int16_t CurrentChannel = 0;
    std::int32_t LengthDays = 0;
    std::int32_t LengthHours = 0;
    std::int32_t LengthMinutes = 0;
    std::int32_t LengthSeconds = 0;
    std::int32_t SaveSegSeconds = 1;
    std::int32_t SaveSegCount = 0;
    std::int32_t MaxADChannels = kMaxADInputs;
    std::int32_t UsedADChannels = 0;
    std::int32_t FreeADChannels = kMaxADInputs;
    std::int32_t FrequencyBase = 1024;
    std::int32_t HistoryBlocksPerDay = 0;
    std::int32_t SDMode = 0;
    std::int32_t SDStartDay = 0;
    std::int32_t SDDurationDays = 0;
    std::int32_t MotorRotationLength = 0;

    static constexpr auto Fields() {
        using R = TRecordingConfig;
        return std::make_tuple(
            Field("Version", &R::Version, 0), Field("Version2", &R::Version2, 4),
            Field("FrequencyBaseIndex", &R::FrequencyBaseIndex, 12), Field("SubjectCount", &R::SubjectCount, 288),
            Field("CurrentSubject", &R::CurrentSubject, 292), Field("CurrentChannel", &R::CurrentChannel, 294),
            Field("LengthDays", &R::LengthDays, 328), Field("LengthHours", &R::LengthHours, 332),
            Field("LengthMinutes", &R::LengthMinutes, 336), Field("LengthSeconds", &R::LengthSeconds, 340),
            Field("SaveSegSeconds", &R::SaveSegSeconds, 344), Field("SaveSegCount", &R::SaveSegCount, 348),
            Field("MaxADChannels", &R::MaxADChannels, 360), Field("UsedADChannels", &R::UsedADChannels, 364),
            Field("FreeADChannels", &R::FreeADChannels, 368), Field("FrequencyBase", &R::FrequencyBase, 372),
            Field("HistoryBlocksPerDay", &R::HistoryBlocksPerDay, 424), Field("SDMode", &R::SDMode, 428),
            Field("SDStartDay", &R::SDStartDay, 432), Field("SDDurationDays", &R::SDDurationDays, 436),
            Field("MotorRotationLength", &R::MotorRotationLength, 444));
    }

    void SetSubjectNumber(int n) { SubjectCount = n; }

    // Checks what a reader takes from a file; empty when the record can be used.
    std::string Validate() const;
};
static_assert(LayoutIsValid<TRecordingConfig>());

// The frequency bases the board offers, in the order of the Record window's list.
inline constexpr std::int32_t kFrequencyBases[] = {1024, 10000, 20000};
// Save-segment lengths run from 1 to 60 seconds (the live history holds 60).
inline constexpr std::int32_t kMaxSaveSegSeconds = 60;

}  // namespace korvalin
