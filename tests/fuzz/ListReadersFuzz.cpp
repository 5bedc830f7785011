// Feeds arbitrary bytes to the readers of the lists and the group FFT
// summary: the same bytes stand as an older score file (.SCR), a plain
// spectrum file (.FFT), a spectral file (.PDD), a score file (.slp), an
// event log (.EVE) and a recording (.ODF), reached through names with those
// suffixes that link to one in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "summaries/FFTSummary.h"
#include "summaries/ScoreList.h"
#include "summaries/StimSummary.h"

namespace {

struct TScratch {
    int Fd = -1;
    std::string Dir;
    TScratch() {
        Fd = memfd_create("korvalin-fuzz-lists", 0);
        std::string pattern = (std::filesystem::temp_directory_path() / "korvalin-fuzz-XXXXXX").string();
        if (Fd < 0 || mkdtemp(pattern.data()) == nullptr) std::abort();
        Dir = pattern;
        const std::string target = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(Fd);
        for (const char* suffix : {".SCR", ".FFT", ".PDD", ".slp", ".EVE", ".ODF"})
            std::filesystem::create_symlink(target, Dir + "/x" + suffix);
    }
    ~TScratch() {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    std::string File(const char* suffix) const { return Dir + "/x" + suffix; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TScratch scratch;
    if (ftruncate(scratch.Fd, 0) != 0) std::abort();
    if (size > 0 && pwrite(scratch.Fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

    korvalin::TScoreList list;
    std::string notice;
    (void)list.OpenScoreFile(scratch.File(".SCR"));
    list.Relist(true);
    (void)list.OpenScoreFile(scratch.File(".slp"));
    (void)list.OpenSEFFile(scratch.File(".FFT"), notice);
    (void)list.OpenSEFFile(scratch.File(".PDD"), notice);
    (void)list.ListText();

    korvalin::TStimSummary stim;
    std::vector<std::string> notices;
    if (stim.Open(scratch.File(".slp"), notices)) {
        korvalin::TTextGrid table;
        (void)stim.Summarize(table);
    }

    korvalin::TFFTParameter p;
    p.TotalMinutes = 60;
    p.BlockMinutes = 20;
    p.Bands = {korvalin::TFFTBand::FromLimits(2, 9), korvalin::TFFTBand::FromLimits(10, 81)};
    korvalin::TFFTFileRow row;
    row.SpectrumPath = scratch.File(".PDD");
    row.ScorePath = scratch.File(".slp");
    korvalin::TFFTSummary summary;
    (void)summary.Run(p, {{"A", "", false}}, {row}, nullptr);
    p.PowerMode = 3;
    row.Baseline = true;
    (void)summary.Run(p, {{"A", "", true}}, {row}, nullptr);
    return 0;
}
