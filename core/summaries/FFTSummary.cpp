/*
 * Computes per-group band-power summaries from pairs of score and spectral files. Run checks its
 * input and stores the parameter and the derived sizes that ReadSubject, Normalize and
 * CalculateStatistics all read. It then sorts the rows into groups by treatment, reads every
 * subject, normalises to baseline subjects in power mode 3, and computes group statistics.
 * ReadSubject averages each block's accepted epochs per scored state. Every problem is recorded in
 * Notices through Report and, when a prompt is given, shown.
 */
#include "summaries/FFTSummary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/InputLog.h"
#include "scoring/RecordingFit.h"
#include "scoring/ScoreFile.h"
#include "scoring/SpectralFile.h"
#include "summaries/SummaryPaths.h"

namespace korvalin {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
std::string Num(std::int64_t v) { return std::to_string(v); }

// Every state gets BlockCount blocks of zero powers marked invalid, so blocks a subject never
// reaches stay invalid, plus one zero factor per band.
void SizeSubject(TFFTSubject& s, std::int32_t blocks, std::int32_t bands) {
    s.States.assign(kFFTStateCount, {});
    for (auto& st : s.States) {
        st.Factors.assign(static_cast<std::size_t>(bands), 0.0f);
        st.Blocks.assign(static_cast<std::size_t>(blocks), TFFTBlock{0, std::vector<float>(static_cast<std::size_t>(bands), 0.0f)});
    }
}

}  // namespace

// Sample SD with n - 1: {2, 4} gives mean 3 and SD sqrt(2) ≈ 1.41. No values give NaN for both,
// and one value gives an SD of 0.
void FFTMeanAndSD(const std::vector<double>& values, double& mean, double& sd) {
    const std::size_t n = values.size();
    mean = std::numeric_limits<double>::quiet_NaN();
    sd = mean;
    if (n == 0) return;
    double sum = 0;
    for (double v : values) sum += v;
    mean = sum / static_cast<double>(n);
    if (n < 2) {
        sd = 0;
        return;
    }
    double ss = 0;
    for (double v : values) ss += (v - mean) * (v - mean);
    sd = std::sqrt(ss / static_cast<double>(n - 1));
}

TResult TFFTSummary::CheckParameter(const TFFTParameter& p) {
    if (p.Bands.empty()) return TResult::Failure("No frequency band is set");
    for (std::size_t i = 0; i < p.Bands.size(); ++i) {
        const TFFTBand& b = p.Bands[i];
        // Bands are 0-based and half-open but reported 1-based: FirstBin 1 and EndBin 8 are shown
        // as 2-8. An empty band fails.
        if (b.FirstBin < 0 || b.EndBin <= b.FirstBin || b.EndBin > kFFTMaxBins)
            return TResult::Failure("Band " + Num(static_cast<std::int64_t>(i) + 1) + " (" + Num(b.FirstBin + 1) + "-" +
                                    Num(b.EndBin) + ") must lie within bins 1 to " + Num(kFFTMaxBins) +
                                    " and end at or after its start");
    }
    // Total power must start at bin 1, leaving bin 0 out, and ends where HighBin ends, so it sums
    // bins 1 to HighBin - 1.
    if (p.HighBin < 2 || p.HighBin > kFFTMaxBins + 1 || p.TotalEndBin != p.HighBin || p.TotalFirstBin != 1)
        return TResult::Failure("The number of 0.5 Hz bins must lie between 2 and " + Num(kFFTMaxBins + 1));
    if (p.BlockMinutes <= 0) return TResult::Failure("The block size must be at least 1 minute");
    if (p.TotalMinutes <= 0) return TResult::Failure("The time length must be at least 1 hour");
    if (p.TotalMinutes > kFFTMaxMinutes) return TResult::Failure("The time length must not exceed a year (8,784 hours)");
    if (p.BlockCount() > kFFTMaxBlocks)
        return TResult::Failure("The analysis would hold " + Num(p.BlockCount()) + " blocks; at most " + Num(kFFTMaxBlocks));
    if (p.PowerMode < 1 || p.PowerMode > 3) return TResult::Failure("Unknown power mode");
    for (float v : p.NoiseLimits)
        if (!std::isfinite(v)) return TResult::Failure("A noise limit is not a number");
    return TResult::Success();
}

// The same ranges as FFTFileTable::Prepare, checked again on the rows Run receives.
TResult TFFTSummary::CheckRows(const std::vector<TFFTTreatment>& treatments, const std::vector<TFFTFileRow>& rows) {
    if (treatments.empty() || treatments.size() > static_cast<std::size_t>(kFFTMaxGroups))
        return TResult::Failure("The number of treatments must lie between 1 and " + Num(kFFTMaxGroups));
    if (rows.empty()) return TResult::Failure("No file pair is selected");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TFFTFileRow& row = rows[r];
        const std::string at = "Row " + Num(static_cast<std::int64_t>(r) + 1) + ": ";
        if (row.Group < 0 || row.Group >= static_cast<std::int32_t>(treatments.size()))
            return TResult::Failure(at + "the treatment Index must lie between 1 and " + Num(static_cast<std::int64_t>(treatments.size())));
        if (row.Channel < 0 || row.Channel >= 64) return TResult::Failure(at + "the selected channel must lie between 1 and 64");
        if (row.DelayHours < 0 || row.DelayMinutes < 0 || row.DelayHours > 10000 || row.DelayMinutes > 600000)
            return TResult::Failure(at + "the delay must not be negative");
        if (row.SpectrumPath.empty() || row.ScorePath.empty())
            return TResult::Failure(at + "both the FFT file and the score file are needed");
    }
    return TResult::Success();
}

std::int32_t TFFTSummary::SubjectTotal() const {
    std::int32_t n = 0;
    for (const auto& g : Groups) n += static_cast<std::int32_t>(g.Subjects.size());
    return n;
}

// Every message is kept in Notices; the prompt, when given, only shows it.
void TFFTSummary::Report(IPrompt* prompt, const std::string& text) {
    Notices.push_back(text);
    if (prompt != nullptr) prompt->Ask(kMessageTitle, text, TPromptButtons::Ok);
}

TResult TFFTSummary::Run(const TFFTParameter& parameter, const std::vector<TFFTTreatment>& treatments,
                         const std::vector<TFFTFileRow>& rows, IPrompt* prompt) {
    if (TResult r = CheckParameter(parameter); !r) return r;
    if (TResult r = CheckRows(treatments, rows); !r) return r;
    TInputLog read;
    Parameter = parameter;
    BlockMinutes = parameter.BlockMinutes;
    BlockCount = parameter.BlockCount();
    BandCount = parameter.BandCount();
    TotalHours = parameter.TotalMinutes / 60;
    // Notices is cleared only after both checks pass, so a failed Run leaves the previous ones.
    Notices.clear();
    // Group g is treatment g; rows join the group their 0-based Group names, in row order.
    Groups.assign(treatments.size(), {});
    for (std::size_t g = 0; g < treatments.size(); ++g) {
        Groups[g].Index = static_cast<std::int32_t>(g);
        Groups[g].Treatment = treatments[g].Name;
        Groups[g].Description = treatments[g].Description;
    }
    for (const TFFTFileRow& row : rows) {
        TFFTSubject s;
        s.SpectrumPath = row.SpectrumPath;
        s.ScorePath = row.ScorePath;
        s.SubjectID = row.SubjectID;
        s.Baseline = row.Baseline ? 1 : 0;
        s.Channel = row.Channel;
        s.DelayHours = row.DelayHours;
        s.DelayMinutes = row.DelayMinutes;
        SizeSubject(s, BlockCount, BandCount);
        Groups[static_cast<std::size_t>(row.Group)].Subjects.push_back(std::move(s));
    }
    for (auto& g : Groups)
        for (auto& s : g.Subjects) ReadSubject(s, prompt);
    // Only mode 3 normalises; the statistics then run on normalised powers.
    if (Parameter.PowerMode == 3) Normalize(prompt);
    for (auto& g : Groups) CalculateStatistics(g);
    // Inputs is rebuilt only after the read pass, listing every row's two paths whether or not its
    // subject was read.
    Inputs = TOutputGuard();
    for (const TFFTFileRow& row : rows) Inputs.Add(row.SpectrumPath).Add(row.ScorePath);
    Inputs.Add(read);
    return TResult::Success();
}

void TFFTSummary::ReadSubject(TFFTSubject& subject, IPrompt* prompt) {
    // The subject counts as unread and excluded until the very end, so every early return below
    // leaves it out of the statistics after one report.
    subject.Read = false;
    subject.Excluded = true;
    if (!HasSuffix(subject.ScorePath, ".slp")) {
        Report(prompt, std::string(kCannotOpenScoreText) + "\n" + subject.ScorePath +
                           ": the FFT summary reads score files (.slp) only");
        return;
    }
    TScoreFile score;
    if (TResult r = score.Read(subject.ScorePath); !r) {
        Report(prompt, std::string(kCannotOpenScoreText) + "\n" + subject.ScorePath + ": " + r.Message);
        return;
    }
    if (!HasSuffix(subject.SpectrumPath, ".PDD")) {
        Report(prompt, std::string(kCannotOpenSpectraText) + "\n" + subject.SpectrumPath +
                           ": the FFT summary reads spectral files (.PDD) only");
        return;
    }
    TSpectralFile spectra;
    if (TResult r = spectra.Open(subject.SpectrumPath); !r) {
        Report(prompt, std::string(kCannotOpenSpectraText) + "\n" + subject.SpectrumPath + ": " + r.Message);
        return;
    }
    const std::int32_t ci = spectra.ChannelIndexOf(subject.Channel);
    if (ci < 0) {
        Report(prompt, std::string(kCannotOpenSpectraText) + "\n" + subject.SpectrumPath + ": channel " +
                           Num(subject.Channel + 1) + " has no spectra");
        return;
    }
    const TSpectralChannel channel = spectra.Channels()[static_cast<std::size_t>(ci)];
    if (channel.High > kFFTMaxBins) {
        Report(prompt, std::string(kCannotOpenSpectraText) + "\n" + subject.SpectrumPath + ": channel " +
                           Num(subject.Channel + 1) + " holds more than " + Num(kFFTMaxBins) + " values per spectrum");
        return;
    }
    const std::int32_t rs = static_cast<std::int32_t>(score.Header.RecordSeconds);
    // One epoch index addresses both files, so their epoch lengths must agree.
    if (spectra.EpochSeconds() != rs) {
        Report(prompt, std::string(kCannotOpenSpectraText) + "\n" + subject.SpectrumPath + ": its epochs are " +
                           Num(spectra.EpochSeconds()) + " s, those of " + subject.ScorePath + " " + Num(rs) + " s");
        return;
    }
    // Scores and spectra of different recordings, or either beside a
    // recording it does not fit, are left out, and said so.
    std::string misfit = ScoreSpectraMisfitText(subject.ScorePath, score.EpochsInFile(), rs, subject.SpectrumPath,
                                                spectra.EpochCount(), spectra.EpochSeconds());
    // The check beside the recordings runs only when the first check finds nothing.
    if (misfit.empty())
        misfit = CheckScoreAndSpectraBeside(subject.ScorePath, score.EpochsInFile(), subject.SpectrumPath,
                                            spectra.EpochCount(), rs)
                     .Message;
    if (!misfit.empty()) {
        Report(prompt, std::string(kCannotOpenSpectraText) + "\n" + misfit);
        return;
    }

    // The delay and the sizes are in epochs, truncated: with 10 s epochs, 1 h 30 min skips 540
    // epochs, 120-minute blocks hold 720, and 24 hours hold 8640.
    const std::int64_t skipped = (static_cast<std::int64_t>(subject.DelayHours) * 3600 + subject.DelayMinutes * 60LL) / rs;
    const std::int64_t blockEpochs = static_cast<std::int64_t>(Parameter.BlockMinutes) * 60 / rs;
    const std::int64_t analysis = static_cast<std::int64_t>(Parameter.TotalMinutes) * 60 / rs;
    subject.BlockEpochs = static_cast<std::int32_t>(blockEpochs);
    const std::int64_t available = std::min<std::int64_t>(score.EpochsInFile(), spectra.EpochCount());
    // Epochs past the delay, capped at the analysis and never negative: 8000 available with 540
    // skipped gives 7460.
    const std::int64_t last = std::min(analysis, std::max<std::int64_t>(available - skipped, 0));

    // Bins from 0 Hz; those outside the stored band count as 0.
    std::int32_t size = std::max(channel.High, Parameter.HighBin);
    for (const TFFTBand& b : Parameter.Bands) size = std::max(size, b.EndBin);
    // bins is never cleared; every epoch overwrites the stored range, so the bins outside it stay
    // 0.
    std::vector<double> bins(static_cast<std::size_t>(size), 0.0);
    std::vector<float> values;
    const auto& noise = Parameter.NoiseLimits;
    std::vector<std::vector<double>> sums(kFFTStateCount, std::vector<double>(static_cast<std::size_t>(BandCount)));
    std::array<std::int64_t, kFFTStateCount> counts{};
    subject.EpochsRead = 0;
    subject.Rejected.fill(0);
    subject.Accepted.fill(0);
    for (std::int32_t b = 0; b < BlockCount; ++b) {
        for (auto& s : sums) std::fill(s.begin(), s.end(), 0.0);
        counts.fill(0);
        const std::int64_t from = static_cast<std::int64_t>(b) * blockEpochs;
        // Blocks that start at or after last read nothing and stay invalid.
        const std::int64_t to = std::min(from + blockEpochs, last);
        for (std::int64_t j = from; j < to; ++j) {
            const std::int64_t epoch = skipped + j;
            if (!spectra.ReadEpoch(epoch, values)) {
                Report(prompt, std::string(kCannotOpenSpectraText) + "\n" + subject.SpectrumPath + ": epoch " +
                                   Num(epoch + 1) + " could not be read");
                // A read failure abandons the subject with Read still false and Excluded true.
                return;
            }
            // EpochsRead counts every epoch read, including those whose state is not 1 to 3, which
            // count as neither rejected nor accepted.
            ++subject.EpochsRead;
            const int s = score.Score[static_cast<std::size_t>(epoch)].State();
            if (s < 1 || s > 3) continue;
            for (std::int32_t v = 0; v < channel.Bins; ++v)
                bins[static_cast<std::size_t>(channel.Low + v)] = values[static_cast<std::size_t>(channel.Offset / 4 + v)];
            double total = 0;
            for (std::int32_t k = Parameter.TotalFirstBin; k < Parameter.TotalEndBin; ++k) total += bins[static_cast<std::size_t>(k)];
            // An epoch without power (or with a damaged one) cannot be judged: rejected.
            const double dc = bins[0], half = bins[1];
            // Limits are looked up per state s at s, s + 5, s + 10 and s + 15: DC (bin 0) power,
            // DC percent of total, bin-1 power and bin-1 percent. With a DC percent limit of 10,
            // DC 5000 in a total of 40000 is 12.5 % and rejects the epoch; !(total > 0) also
            // rejects zero or NaN totals.
            if (!(total > 0) || !std::isfinite(total) || dc >= noise[s] || half >= noise[s + 10] ||
                dc / total * 100 >= noise[s + 5] || half / total * 100 >= noise[s + 15]) {
                ++subject.Rejected[static_cast<std::size_t>(s)];
                continue;
            }
            ++subject.Accepted[static_cast<std::size_t>(s)];
            for (std::int32_t i = 0; i < BandCount; ++i) {
                const TFFTBand& band = Parameter.Bands[static_cast<std::size_t>(i)];
                double v = 0;
                for (std::int32_t k = band.FirstBin; k < band.EndBin; ++k) v += bins[static_cast<std::size_t>(k)];
                // Mode 2 stores the band's percent of total power, and the other modes store half
                // the band sum: a band of 200 in a total of 1000 gives 20 or 100.
                sums[s][static_cast<std::size_t>(i)] += Parameter.PowerMode == 2 ? v * 100 / total : v * 0.5;
            }
            ++counts[s];
        }
        for (int s = 1; s <= 3; ++s) {
            TFFTBlock& block = subject.States[s].Blocks[static_cast<std::size_t>(b)];
            // A block is valid for a state when it holds an accepted epoch of that state; its
            // powers are the mean over those epochs, so sums of 300 over 3 epochs give 100.
            block.Valid = counts[s] > 0 ? 1 : 0;
            for (std::int32_t i = 0; i < BandCount; ++i)
                block.Powers[static_cast<std::size_t>(i)] =
                    counts[s] > 0 ? static_cast<float>(sums[s][static_cast<std::size_t>(i)] / static_cast<double>(counts[s])) : 0.0f;
        }
    }
    subject.Read = true;
    subject.Excluded = false;
    // Read subjects whose data end before the analysis does still count, with a notice: a last of
    // 7460 epochs of 10 s is 1243 minutes, reported as 20 h 43 min.
    if (last < analysis) {
        // Named after the file that ends first (both when they end together).
        const std::int64_t scores = score.EpochsInFile(), spectraEpochs = spectra.EpochCount();
        const std::string ended = scores < spectraEpochs   ? subject.ScorePath
                                  : spectraEpochs < scores ? subject.SpectrumPath
                                                           : subject.ScorePath + " and " + subject.SpectrumPath;
        const std::int64_t minutes = last * rs / 60;
        Notices.push_back(ended + ": the data end after " + Num(minutes / 60) + " h " + Num(minutes % 60) +
                          " min of the analysis; later blocks hold no data");
    }
}

void TFFTSummary::Normalize(IPrompt* prompt) {
    // Baseline factors: a block's normalised value is its power as a
    // percentage of the mean over the valid blocks of the baseline subject.
    for (auto& g : Groups)
        for (auto& s : g.Subjects) {
            // valid * 100 / sum is 100 over the mean of the valid blocks: powers 40 and 60 give a
            // factor of 2, so a block of 60 becomes 120. No valid block, or a zero sum, gives NaN.
            if (s.Baseline != 1 || !s.Read) continue;
            for (int st = 1; st <= 3; ++st)
                for (std::int32_t i = 0; i < BandCount; ++i) {
                    double sum = 0;
                    std::int32_t valid = 0;
                    for (const TFFTBlock& b : s.States[st].Blocks)
                        if (b.Valid) {
                            sum += b.Powers[static_cast<std::size_t>(i)];
                            ++valid;
                        }
                    s.States[st].Factors[static_cast<std::size_t>(i)] =
                        valid > 0 && sum > 0 ? static_cast<float>(valid * 100.0 / sum) : kNaN;
                }
        }
    // Non-baseline subjects take the factors of a read baseline subject with the same ID from any
    // group; without one they are excluded.
    for (auto& g : Groups)
        for (auto& s : g.Subjects) {
            // Baseline subjects are skipped here and keep their own factors, so their valid blocks
            // average 100 per band and state.
            if (s.Baseline == 1 || !s.Read) continue;
            const TFFTSubject* partner = nullptr;
            for (const auto& pg : Groups)
                for (const auto& p : pg.Subjects)
                    if (p.Baseline == 1 && p.Read && p.SubjectID == s.SubjectID) partner = &p;  // the last one wins
            if (partner == nullptr) {
                s.Excluded = true;
                Report(prompt, s.SpectrumPath + ": no baseline subject has Subject ID " + Num(s.SubjectID) +
                                   "; the subject is left out of the statistics");
                continue;
            }
            for (int st = 1; st <= 3; ++st) s.States[st].Factors = partner->States[st].Factors;
        }
    for (auto& g : Groups)
        for (auto& s : g.Subjects) {
            // Excluded subjects, unread or without a partner, are left unscaled.
            if (s.Excluded) continue;
            for (int st = 1; st <= 3; ++st) {
                TFFTState& state = s.States[st];
                // Without a baseline for a band of this state, the state's
                // blocks cannot be normalised: none of them is valid.
                const bool usable = std::all_of(state.Factors.begin(), state.Factors.end(),
                                                [](float f) { return std::isfinite(f); });
                for (TFFTBlock& b : state.Blocks) {
                    // One missing factor invalidates every block of that state, for all bands.
                    if (!usable) b.Valid = 0;
                    for (std::int32_t i = 0; i < BandCount; ++i)
                        b.Powers[static_cast<std::size_t>(i)] =
                            b.Valid ? b.Powers[static_cast<std::size_t>(i)] * state.Factors[static_cast<std::size_t>(i)] : 0.0f;
                }
            }
        }
}

// Each state, block and band starts as NaN with a count of 0; only the valid blocks of
// non-excluded subjects enter the mean, SD and SEM.
void TFFTSummary::CalculateStatistics(TFFTGroup& group) const {
    TFFTStatistics& st = group.Stats;
    auto shape = [&](std::vector<std::vector<std::vector<float>>>& v) {
        v.assign(kFFTStateCount, std::vector<std::vector<float>>(static_cast<std::size_t>(BlockCount),
                                                                 std::vector<float>(static_cast<std::size_t>(BandCount), kNaN)));
    };
    shape(st.Mean);
    shape(st.SD);
    shape(st.SEM);
    st.Count.assign(kFFTStateCount, std::vector<std::int32_t>(static_cast<std::size_t>(BlockCount), 0));
    std::vector<double> values;
    for (int s = 1; s <= 3; ++s)
        for (std::int32_t b = 0; b < BlockCount; ++b) {
            const auto bi = static_cast<std::size_t>(b);
            for (std::int32_t i = 0; i < BandCount; ++i) {
                const auto ii = static_cast<std::size_t>(i);
                values.clear();
                for (const TFFTSubject& sub : group.Subjects)
                    if (!sub.Excluded && sub.States[s].Blocks[bi].Valid) values.push_back(sub.States[s].Blocks[bi].Powers[ii]);
                // Validity is per block, so the count is the same for every band of a block.
                st.Count[s][bi] = static_cast<std::int32_t>(values.size());
                if (values.empty()) continue;
                double mean = 0, sd = 0;
                FFTMeanAndSD(values, mean, sd);
                st.Mean[s][bi][ii] = static_cast<float>(mean);
                st.SD[s][bi][ii] = static_cast<float>(sd);
                // SEM is SD over the square root of n: an SD of 1.41 from 2 values gives about
                // 1.0, and a single value gives 0.
                st.SEM[s][bi][ii] = static_cast<float>(sd / std::sqrt(static_cast<double>(values.size())));
            }
        }
}

}  // namespace korvalin
