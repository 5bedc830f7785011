// Feeds arbitrary bytes to the score-file (".slp") readers: the read-only
// reader of the command line, the Score window's open for update with a
// save of the scored extent, a change of the epoch length (the file
// rewritten at the new length), and the hourly summary over what was read.
// Both readers take the same files; a file they refuse (one no score header
// can begin) is left as it was.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzScratch.h"
#include "scoring/HourlySummary.h"
#include "scoring/ScoreFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvalin;
    const std::string path = fuzz::Scratch().Put("rec.slp", data, size);

    TScoreFile readOnly;
    const bool read = readOnly.Read(path).Ok;
    if (read) {
        if (readOnly.EpochsInFile() != static_cast<std::int64_t>(readOnly.Score.size())) std::abort();
        THourlySummary summary;
        summary.Count(readOnly.Score, readOnly.Header.RecordCount, static_cast<std::int32_t>(readOnly.Header.RecordSeconds));
        (void)summary.GridText(true);
    }

    fuzz::TOkPrompt prompt;
    TScoreFile file;
    const bool opened = file.Open(path, prompt).Ok;
    if (opened != read) std::abort();
    if (!opened) {
        const std::vector<std::uint8_t> after = fuzz::Scratch().Contents(path);
        if (after.size() != size || !std::equal(after.begin(), after.end(), data)) std::abort();
    }
    if (opened) {
        const std::int64_t epochs = file.EpochsInFile();
        file.EnsureEpochs(epochs + 3);
        if (!file.Score.empty()) file.Score.back().Byte = 0x21;
        if (!file.Save(epochs + 3)) std::abort();  // a file we could open for update takes a save
        (void)file.HandScoredEpochs(-1, epochs + 10);
        (void)file.HeldLengthText();
        // A new epoch length chosen by the input; the file then holds
        // exactly the epochs asked for.
        static constexpr std::uint32_t kLengths[] = {4, 5, 6, 10, 12, 15, 20, 30};
        const std::uint32_t seconds = kLengths[size > 0 ? data[size - 1] % 8 : 0];
        const std::int64_t wanted = (epochs + 3) * file.Header.RecordSeconds / seconds;
        if (!file.ChangeEpochLength(seconds, wanted)) std::abort();
        file.Close();
        TScoreFile again;
        if (!again.Read(path) || again.EpochsInFile() != wanted || again.Header.RecordSeconds != seconds) std::abort();
    }
    return 0;
}
