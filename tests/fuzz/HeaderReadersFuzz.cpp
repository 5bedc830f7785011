// Feeds arbitrary bytes to every header reader: as a configuration, as an
// original-data file (with a few block reads and every extraction output),
// as an event log, as a score file read by the group sleep summary and as
// a score-criteria file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "deprivation/CriteriaFile.h"
#include "exports/OriginalDataExport.h"
#include "recording/ConfigurationFile.h"
#include "recording/FileConfig.h"
#include "recording/StimulationData.h"
#include "summaries/SleepSummary.h"

namespace {

// One in-memory file for the whole run, reached through its /proc path.
const std::string& ScratchPath(int& fd) {
    static int scratch = memfd_create("korvalin-fuzz", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(scratch);
    fd = scratch;
    return path;
}

// A second in-memory file that the extractions write.
const std::string& OutputPath() {
    static int scratch = memfd_create("korvalin-fuzz-output", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(scratch);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fd = -1;
    const std::string& path = ScratchPath(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0) std::abort();
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();

    korvalin::TRecordingConfig config;
    std::vector<korvalin::TFileConfig> subjects;
    (void)korvalin::LoadConfiguration(path, config, subjects);

    korvalin::TRecordingConfig recordingConfig;
    korvalin::TFileConfig file;
    if (korvalin::OpenRecording(path, recordingConfig, file)) {
        file.AllocateBlockBuffers();
        file.ReadBlocks(0, file.Info.BlockSeconds);
        file.ReadBlocks(static_cast<std::int64_t>(file.Info.BlockSeconds) * 3, file.Info.BlockSeconds * 2);
        file.ReadBlocksAt(0, file.Info.BlockSeconds * 2, 1);  // buffer too small: must refuse
    }

    korvalin::TOriginalDataExport extraction;
    if (extraction.Open(path)) {
        std::vector<int> all;
        for (std::int32_t i = 0; i < extraction.File().Info.ADCount; ++i) all.push_back(i);
        const korvalin::TExportTime from{}, to = extraction.RecordedLength();
        const std::string& out = OutputPath();
        (void)extraction.ExtractToOdf(out, from, to, all);
        (void)extraction.WriteHeaderOnly(out, all);
        (void)extraction.ExtractToDat(out, from, to, all);
        (void)extraction.ExtractToText(out, from, to, all);
        (void)extraction.ExtractToRsp(out, from, to, {0});
        (void)extraction.ExtractToEdf(out, from, to, all);
    }

    korvalin::TStimulationData events;
    // A log taken is one an output could have written: every event a switch
    // on or off.
    if (events.ReadEventFile(path))
        for (const auto& e : events.Events)
            if (e.State > 1) __builtin_trap();

    std::vector<korvalin::TFileConfig> criteria(2);
    (void)korvalin::TCriteriaFile::Load(path, criteria);
    // The sleep summary: 2 h in blocks of 30 min after a delay of 5 min.
    korvalin::TSleepSummaryParameters sleep;
    sleep.AnalysisMinutes = 120;
    sleep.BlockMinutes = 30;
    sleep.Treatments = {"T"};
    const korvalin::TSubjectRecord record = sleep.MakeRecord("", path, 0, 1, 0, 0, 5);
    korvalin::TSummary::TSubjectBlocks blocks;
    (void)korvalin::TSummary::AnalyseSubject(record, sleep, blocks);
    return 0;
}
