// Reads stretches of a recording into the sample buffers of a TFileConfig:
// the analog channels' int16 (History16) or float (History) buffers by
// their data type, the digital inputs' Samples and the digital outputs'
// History. Buffer positions are measured in seconds from the buffer start
// (sample Rate x second of each channel).
//
// Any stretch can be read, whatever the recording's block length: blocks
// that lie wholly inside it are read in place, the parts of blocks cut by
// its ends through a one-block staging area. Everything no block reached
// (before the recording starts, past the end of its data) is set to zero,
// in every buffer type, so that no stale samples remain.
//
// The Score window's page buffers use this through TPageData; the spectra
// and the automatic scorer give it their own TFileConfig (opened with
// OpenRecording and given the window's channel set-up with
// CopyChannelSetup), so they never disturb the window's page.
#pragma once

#include <cstdint>
#include <vector>

#include "recording/FileConfig.h"

namespace korvalin {

class TRecordingReader {
public:
    // Sizes every buffer of `file` to hold `seconds` seconds and clears it:
    // the int16 or float buffer of each recorded analog channel by its data
    // type, the int16 buffer of each derived analog channel (those past the
    // file's analog count), the digital inputs' and outputs' byte buffers.
    static void SizeBuffers(TFileConfig& file, std::int64_t seconds);

    // True when every buffer reading needs holds `seconds` seconds.
    static bool BuffersHold(const TFileConfig& file, std::int64_t seconds);

    // Sets the buffer seconds [from, to) of every buffer type to zero
    // (clipped to each buffer).
    static void ZeroSeconds(TFileConfig& file, std::int64_t from, std::int64_t to);

    // Reads recording seconds [second, second + seconds) into buffer
    // seconds [position, position + seconds); seconds before 0 and past the
    // end of the data become zero. Returns how many seconds from the start
    // of the stretch hold data. Reads nothing (and returns -1) when a
    // buffer is too small for the stretch.
    std::int64_t ReadSpan(TFileConfig& file, std::int64_t second, std::int64_t seconds, std::int64_t position);

    // Gives `to` (another reader of the same recording) the derived
    // channels and the operation lists of `from`, and the display flags of
    // every channel. Buffers are not copied.
    static void CopyChannelSetup(const TFileConfig& from, TFileConfig& to);

private:
    // Reads one block into the staging area and copies its recording
    // seconds [from, to) to buffer position `at`.
    bool ReadPartialBlock(TFileConfig& file, std::int64_t block, std::int64_t from, std::int64_t to,
                          std::int64_t at);
    void SwapStaging(TFileConfig& file);

    std::vector<std::vector<std::int16_t>> Staging16;
    std::vector<std::vector<float>> StagingFloat;
    std::vector<std::vector<std::uint8_t>> StagingDI;
    std::vector<std::vector<std::uint8_t>> StagingDO;
};

}  // namespace korvalin
