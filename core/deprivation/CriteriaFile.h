// The score-criteria file (".ASC"): a 208-byte header, then for every
// subject and parameter the 104-byte parameter head and one 96-byte block
// per state. Little-endian; 208 + 3504 bytes per subject with 6 parameters
// and 5 states.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/ByteImage.h"
#include "common/Result.h"
#include "recording/FileConfig.h"

namespace korvalin {

inline constexpr const char* kCriteriaFileName = "Score Criteria.ASC";
inline constexpr const char* kCriteriaDialogFileName = "Default Score Creteria.ASC";
inline constexpr const char* kCriteriaDefaultExtension = "*.ASC";
inline constexpr const char* kCriteriaFilter = "score criteria (*.ASC)|*.ASC";

struct TScoreConfig {
    KORVALIN_RECORD_IMAGE(208);
    float Version = 2.0f;
    std::int32_t SubjectCount = 8;
    std::int32_t ParameterCount = 6;
    std::int32_t StateCount = 5;
    static constexpr auto Fields() {
        using R = TScoreConfig;
        return std::make_tuple(Field("Version", &R::Version, 0), Field("SubjectCount", &R::SubjectCount, 4),
                               Field("ParameterCount", &R::ParameterCount, 8), Field("StateCount", &R::StateCount, 12));
    }
    void Reset() { *this = TScoreConfig{}; }
};
static_assert(LayoutIsValid<TScoreConfig>());

class TCriteriaFile {
public:
    static constexpr std::int64_t kParameterBytes = 104;
    static constexpr std::int64_t kStateBytes = 96;
    static std::int64_t FileSize(std::int32_t subjects, std::int32_t parameters, std::int32_t states) {
        return TScoreConfig::Size + static_cast<std::int64_t>(subjects) * parameters * (kParameterBytes + states * kStateBytes);
    }

    // Writes the criteria of every subject (SubjectCount = their number).
    static TResult Save(const std::string& path, const std::vector<TFileConfig>& subjects);
    // Reads the criteria of the first min(file, set-up) subjects. The file
    // is checked whole first (parameters and states 1 to 8, subjects 1 to
    // 32, size = what the header announces); on any
    // fault nothing changes. The subjects' history layout in memory
    // (length, counts, start, accumulators, buffers) is kept.
    static TResult Load(const std::string& path, std::vector<TFileConfig>& subjects);
};

}  // namespace korvalin
