/*
 * Keeps the summary window's tables as editable text and converts them for the engine. AddFiles
 * and Match fill the file columns, and DeleteRow and Clear empty rows while keeping the row count.
 * Update copies each treatment's Baseline, channels and delays into the rows whose Index names it,
 * and recounts subjects. Prepare parses Options, Bands and every row that holds a file, reading
 * the cells Update fills, and stops at the first bad one; the outputs are written only when every
 * check passes.
 */
#include "summaries/FFTFileTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "common/BinaryFile.h"
#include "summaries/SummaryPaths.h"

namespace korvalin {

namespace {
std::string Num(long long v) { return std::to_string(v); }
}  // namespace

TFFTFileTable::TFFTFileTable() {
    // Starts with 99 blank grid rows; AddFiles grows the table by ten when no cell is free.
    Rows.resize(99);
    Treatments.resize(static_cast<std::size_t>(Options.Groups));
    BuildBands();
}

// Trims spaces only, then needs the whole rest to be a base-10 number that fits a long long: " 12
// " gives 12, while "12a", a blank cell or an out-of-range number give false.
bool TFFTFileTable::ParseCell(const std::string& text, long long& value) {
    std::size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
    if (a == std::string::npos) return false;
    const std::string t = text.substr(a, b - a + 1);
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(t.c_str(), &end, 10);
    return errno == 0 && end == t.c_str() + t.size() && !t.empty();
}

std::string TFFTFileTable::JoinPath(const std::string& folder, const std::string& name) {
    // An empty folder or a name starting with '/' leaves the name as it is; otherwise one '/'
    // joins them: "data" and "a.PDD" give "data/a.PDD".
    if (folder.empty() || name.empty() || name[0] == '/') return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void TFFTFileTable::BuildBands() {
    TFFTSummaryOptions& o = Options;
    // Span counts the bins LowBin..HighBin. With the defaults (2..101, span 100), 10 bands of 8
    // fit, giving 2-9 up to 74-81. With HighBin 50 (span 49) the width drops to 4, giving 2-5 up
    // to 38-41. The changed counts stay in Options.
    const int span = o.HighBin - (o.LowBin - 1);
    if (span > 0 && span < o.BandCount * o.BinsPerBand) {
        if (span < o.BandCount) o.BandCount = span;
        o.BinsPerBand = std::max(span / o.BandCount, 1);
    }
    Bands.assign(static_cast<std::size_t>(std::max(o.BandCount, 0)), {});
    for (int i = 1; i <= o.BandCount; ++i)
        Bands[static_cast<std::size_t>(i - 1)] = {Num(o.LowBin + (i - 1) * o.BinsPerBand), Num(o.LowBin + i * o.BinsPerBand - 1)};
}

std::vector<std::string> TFFTFileTable::Update() {
    if (Options.EqualBands) BuildBands();
    // The block may not exceed the analysis: 1 hour with 120-minute blocks becomes 60-minute
    // blocks.
    if (Options.TotalHours * 60 < Options.BlockMinutes) Options.BlockMinutes = Options.TotalHours * 60;
    const int g = std::clamp(Options.Groups, 1, kFFTMaxGroups);
    Options.Groups = g;
    Treatments.resize(static_cast<std::size_t>(g));  // rows beyond G go; new rows get defaults
    for (auto& t : Treatments) t.SubjectCount = "0";
    std::vector<std::string> messages;
    std::vector<int> counts(static_cast<std::size_t>(g), 0);
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        TFFTFileTableRow& row = Rows[r];
        // Rows with no Index keep whatever an earlier Update copied into them.
        if (row.Index.empty()) continue;
        long long q = 0;
        // A bad Index yields one message per row, all with the same text, and is emptied so the
        // next Update skips the row.
        if (!ParseCell(row.Index, q) || q <= 0 || q > g) {
            messages.push_back(kGroupViolationText);
            row.Index.clear();
            continue;
        }
        const TFFTTreatmentRow& t = Treatments[static_cast<std::size_t>(q - 1)];
        // A row with an Index but no file still gets the treatment's cells but is not counted.
        if (!row.Empty()) ++counts[static_cast<std::size_t>(q - 1)];
        row.Baseline = t.Baseline ? "Yes" : "No";
        row.TotalCh = t.TotalCh;
        row.SelectedCh = t.SelectedCh;
        // With individual delays, each row keeps its own delay cells.
        if (!Options.IndividualDelay) {
            row.DelayHours = t.DelayHours;
            row.DelayMinutes = t.DelayMinutes;
        }
    }
    for (int i = 0; i < g; ++i) Treatments[static_cast<std::size_t>(i)].SubjectCount = Num(counts[static_cast<std::size_t>(i)]);
    return messages;
}

int TFFTFileTable::FileCount() const {
    int n = 0;
    for (const auto& r : Rows) n += r.SpectrumFile.empty() ? 0 : 1;
    return n;
}

int TFFTFileTable::ScoreFileCount() const {
    int n = 0;
    for (const auto& r : Rows) n += r.ScoreFile.empty() ? 0 : 1;
    return n;
}

std::string TFFTFileTable::Heading() const {
    return "Selected FFT Files (n=" + Num(FileCount()) + ") and Selected Score Files (n=" + Num(ScoreFileCount()) + ")";
}

void TFFTFileTable::AddFiles(bool spectral, const std::string& folder, const std::vector<std::string>& names,
                             std::vector<std::string>& unreadable) {
    // at is kept across names, so each name lands in the next empty cell of its kind and is paired
    // by position with whatever the other columns of that row hold.
    std::size_t at = 0;
    auto nameOf = [&](std::size_t r) -> std::string& { return spectral ? Rows[r].SpectrumFile : Rows[r].ScoreFile; };
    for (const std::string& name : names) {
        while (at < Rows.size() && !nameOf(at).empty()) ++at;
        if (at >= Rows.size()) Rows.resize(Rows.size() + 10);
        const std::int64_t size = FileLength(JoinPath(folder, name));
        // An unreadable file is still added, with an empty size.
        if (size < 0) unreadable.push_back(JoinPath(folder, name));
        const std::string sizeText = size < 0 ? std::string() : Num(size);
        TFFTFileTableRow& row = Rows[at];
        (spectral ? row.SpectrumFile : row.ScoreFile) = name;
        (spectral ? row.SpectrumDir : row.ScoreDir) = folder;
        (spectral ? row.SpectrumSize : row.ScoreSize) = sizeText;
    }
}

int TFFTFileTable::Match() {
    const int spectra = FileCount(), scores = ScoreFileCount();
    // Equal counts end here without any search, even when rows hold unpaired names.
    if (spectra == scores) return 0;
    // The side with more names is the source: 5 FFT files and 3 score files search for .slp
    // partners.
    const bool fromSpectra = spectra > scores;
    int matched = 0;
    for (auto& row : Rows) {
        const std::string& source = fromSpectra ? row.SpectrumFile : row.ScoreFile;
        const std::string& dir = fromSpectra ? row.SpectrumDir : row.ScoreDir;
        std::string& partner = fromSpectra ? row.ScoreFile : row.SpectrumFile;
        if (source.empty() || !partner.empty()) continue;
        const std::string found = FindBeside(WithoutSuffix(JoinPath(dir, source)), fromSpectra ? ".slp" : ".PDD");
        const std::int64_t size = FileLength(found);
        // A negative length means no readable partner, and the row stays unpaired.
        if (size < 0) continue;
        partner = FileNameOf(found);
        (fromSpectra ? row.ScoreDir : row.SpectrumDir) = dir;
        (fromSpectra ? row.ScoreSize : row.SpectrumSize) = Num(size);
        ++matched;
    }
    return matched;
}

void TFFTFileTable::DeleteRow(std::size_t row) {
    if (row >= Rows.size()) return;
    Rows.erase(Rows.begin() + static_cast<std::ptrdiff_t>(row));
    // A blank row is appended so the table keeps its row count.
    Rows.emplace_back();
}

void TFFTFileTable::Clear() {
    // Only the file rows are blanked; treatments, bands and options stay.
    for (auto& r : Rows) r = {};
}

TResult TFFTFileTable::Prepare(TFFTParameter& parameter, std::vector<TFFTTreatment>& treatments,
                               std::vector<TFFTFileRow>& rows) const {
    // Everything is built in locals, and the output arguments are touched only after all checks
    // pass, so a failure leaves them unchanged.
    TFFTParameter p;
    const TFFTSummaryOptions& o = Options;
    if (o.TotalHours < 1 || o.BlockMinutes < 1) return TResult::Failure("The time length and the block size must be at least 1");
    p.TotalMinutes = o.TotalHours * 60;
    p.BlockMinutes = o.BlockMinutes;
    p.PowerMode = o.PowerMode;
    p.HighBin = p.TotalEndBin = o.HighBin;
    long long dc = 0, dcp = 0, half = 0, halfp = 0;
    if (!ParseCell(o.DC, dc) || !ParseCell(o.DCPercent, dcp) || !ParseCell(o.Half, half) || !ParseCell(o.HalfPercent, halfp))
        return TResult::Failure("The noise limits must be whole numbers");
    p.SetNoiseLimits(static_cast<float>(dc), static_cast<float>(dcp), static_cast<float>(half), static_cast<float>(halfp));
    const std::size_t bandCount = static_cast<std::size_t>(std::max(o.BandCount, 0));
    // A band count of 0 fails here, as does a band table shorter than BandCount.
    if (bandCount == 0 || Bands.size() < bandCount) return TResult::Failure("The band table has fewer rows than the number of bands");
    for (std::size_t i = 0; i < bandCount; ++i) {
        long long lo = 0, hi = 0;
        if (!ParseCell(Bands[i].Low, lo) || !ParseCell(Bands[i].High, hi) || lo < 1 || hi < lo || hi > kFFTMaxBins)
            return TResult::Failure("Band " + Num(static_cast<long long>(i) + 1) + ": the limits must be bins from 1 to " +
                                    Num(kFFTMaxBins) + ", the high limit not below the low one");
        p.Bands.push_back(TFFTBand::FromLimits(static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi)));
    }
    std::vector<TFFTTreatment> ts;
    for (const auto& t : Treatments) ts.push_back({t.Treatment, t.Description, t.Baseline});
    std::vector<TFFTFileRow> out;
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        const TFFTFileTableRow& row = Rows[r];
        if (row.Empty()) continue;  // blank rows may lie anywhere
        const std::string at = "Row " + Num(static_cast<long long>(r) + 1) + ": ";
        if (row.SpectrumFile.empty() || row.ScoreFile.empty())
            return TResult::Failure(at + "both an FFT file and a score file are needed (Match pairs them)");
        long long index = 0, id = 0, channel = 0, dh = 0, dm = 0;
        if (!ParseCell(row.Index, index) || index < 1 || index > static_cast<long long>(ts.size()))
            return TResult::Failure(at + "\"Index\" must name a treatment from 1 to " + Num(static_cast<long long>(ts.size())));
        // The ID must fit a 32-bit int; -2147483648 itself is refused.
        if (!ParseCell(row.SubjectID, id) || id < -2147483647 || id > 2147483647)
            return TResult::Failure(at + "\"Subject ID\" must be a whole number");
        if (!ParseCell(row.SelectedCh, channel) || channel < 1 || channel > 64)
            return TResult::Failure(at + "\"Selected Ch\" must be a channel from 1 to 64");
        if (!ParseCell(row.DelayHours, dh) || !ParseCell(row.DelayMinutes, dm) || dh < 0 || dm < 0 || dh > 10000 || dm > 600000)
            return TResult::Failure(at + "the delays must be whole numbers, 0 or more");
        TFFTFileRow f;
        f.SpectrumPath = JoinPath(row.SpectrumDir, row.SpectrumFile);
        f.ScorePath = JoinPath(row.ScoreDir, row.ScoreFile);
        // Index and channel become 0-based here: Index 1 and Selected Ch 3 give Group 0 and
        // Channel 2.
        f.Group = static_cast<std::int32_t>(index - 1);
        f.SubjectID = static_cast<std::int32_t>(id);
        // Baseline comes from the row's text, which Update sets to "Yes" or "No" from the
        // treatment.
        f.Baseline = row.Baseline == "Yes";
        f.Channel = static_cast<std::int32_t>(channel - 1);
        f.DelayHours = static_cast<std::int32_t>(dh);
        f.DelayMinutes = static_cast<std::int32_t>(dm);
        out.push_back(f);
    }
    parameter = p;
    treatments = std::move(ts);
    rows = std::move(out);
    return TResult::Success();
}

}  // namespace korvalin
