// One subject's file-information block (1496 bytes), the first part of the
// subject's header in configuration, original-data and spectral files.
#pragma once

#include <array>
#include <cstdint>

#include "common/ByteImage.h"

namespace korvalin {

// Describes the subject's file-information block as a fixed 1496-byte image, with Fields() binding
// each member to a byte offset inside it. Byte ranges that no entry lists belong to no member. The
// four 64-bit sizes are stored through a 32-bit store, and the sleep allowances form a strided run
// at the end of the block. The static asserts tie this layout to the block size.
inline constexpr int kSleepAllowanceSlots = 24;

struct TFileInfor {
    // The 1496 here is the Size that the final static_assert measures the last allowance against.
    KORVALIN_RECORD_IMAGE(1496);

    // FileName fills offsets 0 to 255, and SubjectName and Treatment follow at 256 and 320, 64
    // bytes each, so StartDate begins at 384.
    TFixedText<256> FileName;
    TFixedText<64> SubjectName;
    TFixedText<64> Treatment;
    double StartDate = 0;     // date-times: days since 1899-12-30
    double StartTime = 0;
    double LightOnTime = 0;
    double LightOffTime = 0;
    std::int32_t StartSecond = 0;
    std::int32_t Days = 0;
    std::int32_t Hours = 0;
    std::int32_t Minutes = 0;
    std::int32_t Seconds = 0;
    // Sizes are 64-bit here; the file's 32-bit fields hold them clamped
    // (readers recompute them from the file length).
    std::int64_t FileSize = 0;
    // HeaderSize stays 32-bit in memory and is stored as it is, unlike the 64-bit sizes around it.
    std::int32_t HeaderSize = 0;
    std::int64_t DataBytes = 0;
    std::int64_t BlockBytes = 0;
    std::int32_t BlockSeconds = 0;
    std::int32_t ADCount = 0;
    std::int32_t DACount = 0;
    std::int32_t DICount = 0;
    std::int32_t DOCount = 0;
    std::int32_t Reserved504 = 0;  // written as 16 with the defaults; nothing reads it
    std::int32_t SDDays = 0;
    std::int32_t SDBlocksPerDay = 0;
    std::int32_t LeadingBytes = 0;
    std::int32_t VersionCode = 0;
    std::uint8_t ExtraByteFlag = 0;
    std::uint8_t AutoScoreFile = 0;
    std::uint8_t ScoreByteFlag = 0;
    std::uint8_t VideoFlag = 0;
    std::uint8_t StimulationFlag = 0;
    // UpdateChannelCount recomputes this from ADCount to DOCount only; the copies ADCount2 to
    // DOCount2 at offsets 596 to 608 are never summed into it.
    std::int32_t ChannelCount = 0;
    std::int32_t ADCount2 = 0;
    std::int32_t DACount2 = 0;
    std::int32_t DICount2 = 0;
    std::int32_t DOCount2 = 0;
    // BlockCount is the fourth of the clamped sizes and is stored at offset 616.
    std::int64_t BlockCount = 0;
    std::int32_t SelectedChannelCount = 0;
    std::int32_t SDRole = 0;
    std::int32_t PairedSubject = 0;
    std::int32_t SleepAllowanceMode = 0;
    std::int32_t SDStartSecond = 0;
    std::int32_t SDEndSecond = 0;
    std::int32_t SDBlockSeconds = 0;
    std::int32_t SDBlockSeconds2 = 0;
    std::int32_t ControlWindowSeconds = 0;
    // Percent of sleep allowed per deprivation history block; one float
    // at the end of each 32-byte slot (28 reserved bytes, then the float).
    std::array<float, kSleepAllowanceSlots> SleepAllowance{};

    // Each entry gives a member's name, a pointer to it and its byte offset. Field<S32> is used
    // for exactly the four 64-bit members: FileSize, DataBytes, BlockBytes and BlockCount. The
    // last entry adds a stride of 32, so allowance i lies at 756 + 32 i.
    static constexpr auto Fields() {
        using R = TFileInfor;
        constexpr auto S32 = TStore::Saturate32;
        return std::make_tuple(
            Field("FileName", &R::FileName, 0), Field("SubjectName", &R::SubjectName, 256),
            Field("Treatment", &R::Treatment, 320), Field("StartDate", &R::StartDate, 384),
            Field("StartTime", &R::StartTime, 392), Field("LightOnTime", &R::LightOnTime, 400),
            Field("LightOffTime", &R::LightOffTime, 408), Field("StartSecond", &R::StartSecond, 420),
            Field("Days", &R::Days, 440), Field("Hours", &R::Hours, 444), Field("Minutes", &R::Minutes, 448),
            Field("Seconds", &R::Seconds, 452), Field<S32>("FileSize", &R::FileSize, 456),
            Field("HeaderSize", &R::HeaderSize, 460), Field<S32>("DataBytes", &R::DataBytes, 464),
            Field<S32>("BlockBytes", &R::BlockBytes, 468), Field("BlockSeconds", &R::BlockSeconds, 472),
            Field("ADCount", &R::ADCount, 488), Field("DACount", &R::DACount, 492),
            Field("DICount", &R::DICount, 496), Field("DOCount", &R::DOCount, 500),
            Field("Reserved504", &R::Reserved504, 504), Field("SDDays", &R::SDDays, 528),
            Field("SDBlocksPerDay", &R::SDBlocksPerDay, 532), Field("LeadingBytes", &R::LeadingBytes, 536),
            Field("VersionCode", &R::VersionCode, 544), Field("ExtraByteFlag", &R::ExtraByteFlag, 585),
            Field("AutoScoreFile", &R::AutoScoreFile, 586), Field("ScoreByteFlag", &R::ScoreByteFlag, 587),
            Field("VideoFlag", &R::VideoFlag, 588), Field("StimulationFlag", &R::StimulationFlag, 590),
            Field("ChannelCount", &R::ChannelCount, 592), Field("ADCount2", &R::ADCount2, 596),
            Field("DACount2", &R::DACount2, 600), Field("DICount2", &R::DICount2, 604),
            Field("DOCount2", &R::DOCount2, 608), Field<S32>("BlockCount", &R::BlockCount, 616),
            Field("SelectedChannelCount", &R::SelectedChannelCount, 624), Field("SDRole", &R::SDRole, 680),
            Field("PairedSubject", &R::PairedSubject, 684), Field("SleepAllowanceMode", &R::SleepAllowanceMode, 688),
            Field("SDStartSecond", &R::SDStartSecond, 696), Field("SDEndSecond", &R::SDEndSecond, 700),
            Field("SDBlockSeconds", &R::SDBlockSeconds, 716), Field("SDBlockSeconds2", &R::SDBlockSeconds2, 720),
            Field("ControlWindowSeconds", &R::ControlWindowSeconds, 724),
            Field("SleepAllowance", &R::SleepAllowance, 756, 32));
    }

    TFileInfor() = default;  // all zero: the four date-times are 0

    // ChannelCount = the sum of the four counts.
    std::int32_t UpdateChannelCount() {
        // For example, 4 AD, 1 DA, 2 DI and 2 DO channels give a ChannelCount of 9, which is also
        // returned to the caller.
        ChannelCount = ADCount + DACount + DICount + DOCount;
        return ChannelCount;
    }
};
static_assert(LayoutIsValid<TFileInfor>());
// Allowance 23, the last of the 24 slots, sits at 756 + 736 = 1492, and its 4 bytes end exactly at
// 1496.
static_assert(756 + 23 * 32 + 4 == TFileInfor::Size, "the last allowance ends the block");

}  // namespace korvalin
