/*
 * Adapts a recording's page buffers and a score to IRespirationPages. LoadPage loads the buffers
 * around a page's first epoch, up to End. Samples hands out the chosen channel's int16 buffer, and
 * State reads the score. LoadPage and Samples check the channel index, so a channel of -1 makes
 * LoadPage fail and Samples empty.
 */
#include "scoring/RecordingRespirationPages.h"

#include "recording/TypeNameTable.h"

namespace korvalin {

std::int32_t TRecordingRespirationPages::LastRespirationChannel(const TFileConfig& file) {
    for (std::size_t i = file.ADChannels.size(); i-- > 0;) {
        const auto& c = file.ADChannels[i];
        if (c.ChannelType == ctRSP && c.DataType != kDataFloat32) return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool TRecordingRespirationPages::LoadPage(std::int32_t page) {
    if (Channel < 0 || static_cast<std::size_t>(Channel) >= File->ADChannels.size()) return false;
    const std::int64_t first = static_cast<std::int64_t>(page) * Pages->PageSegments();
    // Load takes 32-bit epochs, so values too large to fit fail here rather than wrap.
    if (first > INT32_MAX || End > INT32_MAX) return false;
    return Pages->Load(static_cast<std::int32_t>(first), static_cast<std::int32_t>(End));
}

std::span<const std::int16_t> TRecordingRespirationPages::Samples() const {
    if (Channel < 0 || static_cast<std::size_t>(Channel) >= File->ADChannels.size()) return {};
    return File->ADChannels[static_cast<std::size_t>(Channel)].History16;
}

std::uint8_t TRecordingRespirationPages::State(std::int64_t epoch) const {
    // Epochs outside the score read as state 0.
    return epoch >= 0 && epoch < static_cast<std::int64_t>(Score->size()) ? (*Score)[static_cast<std::size_t>(epoch)].State()
                                                                          : 0;
}

}  // namespace korvalin
