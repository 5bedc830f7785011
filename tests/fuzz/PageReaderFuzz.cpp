// Feeds arbitrary bytes, as a recording (".ODF"), to the path the
// command line's spectra and autoscore take and the Score window's paging:
// the recording is opened with its companions (a score file is created
// beside it), scoring starts over the whole recording, pages are loaded
// around a few epochs, the automatic scorer runs on the EMG channels, the
// respiration evaluation runs, the heart-rate window's stretch of the first
// ECG channel is read and analysed at a few epochs, and the epoch spectra
// are computed into a spectral file that is then read.
//
// Recordings whose channels sample more than kMostSamplesPerSecond samples
// per second in all are skipped: their page buffers (an hour of every
// channel) are sized by the recording's own records, and inputs of tens of
// megabytes per run would only slow the search.
#include <cstdint>
#include <cstdlib>

#include "FuzzScratch.h"
#include "analyses/HrvBeats.h"
#include "analyses/HrvStretch.h"
#include "analyses/RespirationRun.h"
#include "recording/TypeNameTable.h"
#include "scoring/AutoScorer.h"
#include "scoring/EpochSpectra.h"
#include "scoring/ScoringSession.h"
#include "scoring/SpectralFile.h"
#include "scoring/SpectraSettings.h"

namespace {

constexpr std::int64_t kMostSamplesPerSecond = 1024;
constexpr std::int32_t kNarrowScreen = 1024;  // 120-epoch pages

bool Affordable(const korvalin::TFileConfig& file) {
    std::int64_t perSecond = 0;
    for (const auto& c : file.ADChannels) perSecond += std::max(c.Rate, 0);
    for (const auto& c : file.DIChannels) perSecond += std::max(c.Rate, 0);
    for (const auto& c : file.DOChannels) perSecond += std::max(c.Rate, 0);
    return perSecond <= kMostSamplesPerSecond;
}

void Spectra(const std::string& path) {
    using namespace korvalin;
    TRecordingConfig config;
    TFileConfig reader;
    if (!OpenRecording(path, config, reader)) return;
    TSpectraSettings settings;
    settings.FillChannelGrid(reader, 10);
    for (TSpectraRow& row : settings.Rows)
        row.Apply = reader.ADChannels[static_cast<std::size_t>(row.Channel)].OnlineAnalysis != 0;
    settings.ApplyWindowRule();
    settings.ApplyToChannels(reader);
    TEpochSpectra spectra;
    const std::string pdd = path.substr(0, path.size() - 4) + ".PDD";
    const TSpectraOutcome out = spectra.Compute(reader, config, 10, pdd, {}, 6);
    if (!out.Complete()) return;
    TSpectralFile file;
    if (!file.Open(pdd, reader, 10)) std::abort();  // what was just written must read back
    if (file.EpochCount() != out.Epochs) std::abort();
    file.ReadPage(0, 6);
    file.ReadPage(out.Epochs, 6);
}

// The heart-rate window's analysis of the first ECG channel at a few epochs.
void HeartRate(korvalin::TScoringSession& session) {
    using namespace korvalin;
    const std::int32_t channel = THrvStretch::FirstEcgChannel(session.FileConfig);
    if (channel < 0) return;
    const std::int64_t end = session.EndSegment();
    for (std::int64_t e : {std::int64_t{0}, end / 2, end - 1}) {
        session.GoToSegment(e);
        const auto x = THrvStretch::Read(session.FileConfig, static_cast<std::size_t>(channel), session.PageSegments(),
                                         static_cast<std::int32_t>(session.RecordSeconds()), session.PagePosition(),
                                         THrvStretch::kDefaultSeconds,
                                         THrvStretch::HeldSeconds(session.Pages(), session.EndSegment()));
        THrvBeats beats;
        beats.Detect(x, session.FileConfig.ADChannels[static_cast<std::size_t>(channel)].Rate);
        (void)beats.TableRows();
        std::vector<double> seconds, rr;
        beats.ResampledTachogram(seconds, rr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvalin;
    const std::string path = fuzz::Scratch().Put("rec.ODF", data, size);
    {
        TRecordingConfig config;
        TFileConfig probe;
        if (!OpenRecording(path, config, probe) || !Affordable(probe)) return 0;
    }

    fuzz::TOkPrompt prompt;
    {
        TScoringSession session(prompt, kNarrowScreen);
        if (session.OpenRecording(path) && session.CanScore()) {
            const std::int64_t seconds = session.RecordingSeconds();
            if (session.StartScoring(0, seconds)) {
                const std::int64_t end = session.EndSegment();
                for (std::int64_t e : {end - 1, end / 2, std::int64_t{0}, end + 5}) session.GoToSegment(e);
                for (std::int32_t slot : {0, session.PageSegments(), 3 * session.PageSegments() - 1})
                    for (std::size_t c = 0; c < session.FileConfig.ADChannels.size(); ++c) {
                        (void)session.Samples16(c, slot);
                        (void)session.SamplesFloat(c, slot);
                    }
            }
            TAutoScorer scorer;
            (void)scorer.Start(session, ctEMG, 0, seconds, prompt);
            TRespirationResults results;
            (void)TRespirationRun::Start(session, ctEMG, 0, seconds, TRespirationThresholds{}, prompt, results);
            if (session.ScoringActive()) HeartRate(session);
        }
    }
    Spectra(path);
    return 0;
}
