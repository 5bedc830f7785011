// The respiration search's pages read from a recording: the last AD
// channel of the respiration type, paged through the recording's page
// buffers, with the states of a score.
#pragma once

#include <cstdint>
#include <vector>

#include "recording/FileConfig.h"
#include "scoring/PageData.h"
#include "scoring/RespirationSearch.h"
#include "scoring/ScoreFile.h"

namespace korvalin {

class TRecordingRespirationPages : public IRespirationPages {
public:
    // The last AD channel of the respiration type with 16-bit samples
    // (its page buffer is the one searched); -1 when there is none.
    static std::int32_t LastRespirationChannel(const TFileConfig& file);

    TRecordingRespirationPages(TFileConfig& file, TPageData& pages, const std::vector<TScoreSegment>& score,
                               std::int32_t channel, std::int64_t endSegment)
        : File(&file), Pages(&pages), Score(&score), Channel(channel), End(endSegment) {}

    bool LoadPage(std::int32_t page) override;
    std::span<const std::int16_t> Samples() const override;
    std::uint8_t State(std::int64_t epoch) const override;

private:
    TFileConfig* File;
    TPageData* Pages;
    const std::vector<TScoreSegment>* Score;
    std::int32_t Channel;
    std::int64_t End;
};

}  // namespace korvalin
