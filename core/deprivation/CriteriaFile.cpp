/*
 * Reads and writes the criteria file as one byte image: a header, then for each subject and
 * parameter a parameter head followed by StateCount state blocks. Save builds the whole image in
 * memory and writes it through a temporary file committed over the path. Load checks the header
 * counts and the exact file length before decoding, decodes into copies, and hands them to the
 * subjects only once all are decoded. TakeHead keeps the in-memory history fields, so loading
 * criteria does not disturb running parameter histories.
 */
#include "deprivation/CriteriaFile.h"

#include <cstdio>

#include "common/BinaryFile.h"
#include "common/TemporaryFile.h"

namespace korvalin {

namespace {

// Highest parameter and state count Load accepts; it matches the eight columns per subject that
// Load decodes into.
constexpr std::int32_t kMaxCount = 8;

// The parameter head as read, with the history layout of memory kept.
void TakeHead(TAutoScore& column, const TAutoScoreHead& read) {
    // Saves the whole head, takes the file's head, then puts back the history layout fields. The
    // name's last byte is zeroed even if the file did not terminate it.
    const TAutoScoreHead kept = column;
    static_cast<TAutoScoreHead&>(column) = read;
    column.PointCount = kept.PointCount;
    column.SecPerPoint = kept.SecPerPoint;
    column.HistoryLength = kept.HistoryLength;
    column.HistoryCount = kept.HistoryCount;
    column.HistoryIndex = kept.HistoryIndex;
    column.HistoryStart = kept.HistoryStart;
    column.Sum = kept.Sum;
    column.SumCount = kept.SumCount;
    column.ParameterName.Bytes.back() = '\0';  // always terminated
}

}  // namespace

// SubjectCount comes from the vector, with the default 6 parameters and 5 states. Two subjects
// give 208 + 2 × 6 × (104 + 5 × 96) = 7216 bytes, reserved in one step.
TResult TCriteriaFile::Save(const std::string& path, const std::vector<TFileConfig>& subjects) {
    TScoreConfig head;
    head.SubjectCount = static_cast<std::int32_t>(subjects.size());
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(FileSize(head.SubjectCount, head.ParameterCount, head.StateCount)));
    const auto h = EncodeRecord(head);
    bytes.insert(bytes.end(), h.begin(), h.end());
    for (const auto& s : subjects)
        for (int j = 0; j < head.ParameterCount; ++j) {
            const TAutoScore& column = s.AutoScores[static_cast<std::size_t>(j)];
            const auto p = EncodeRecord(static_cast<const TAutoScoreHead&>(column));
            bytes.insert(bytes.end(), p.begin(), p.end());
            for (int k = 0; k < head.StateCount; ++k) {
                const auto st = EncodeRecord(static_cast<const TAutoScoreStateHead&>(column.States[static_cast<std::size_t>(k)]));
                bytes.insert(bytes.end(), st.begin(), st.end());
            }
        }
    // Written under a short name of its own beside the final one and
    // renamed over it when complete.
    TTemporaryFile part;
    if (TResult r = part.Create(path, "Cannot open score criteria file"); !r) return r;
    if (!part.Stream().Write(bytes.data(), bytes.size()))
        return TResult::Failure(FileMessage("Cannot write score criteria file", path, part.Stream().Error()));
    return part.Commit("Cannot write score criteria file");
}

// Checks run in order: header read, each count in range, then the file length equal to FileSize.
// For example, a header with 2, 6 and 5 expects 7216 bytes, so a 7215-byte file is reported
// damaged and no subject changes.
TResult TCriteriaFile::Load(const std::string& path, std::vector<TFileConfig>& subjects) {
    TBinaryFile file;
    if (!file.Open(path, "rb")) return TResult::Failure(FileMessage("Cannot open score criteria file", path, file.Error()));
    auto damaged = [&](const std::string& why) {
        return TResult::Failure("Damaged score criteria file " + path + ": " + why + ".");
    };
    std::array<std::uint8_t, TScoreConfig::Size> h{};
    if (!file.ReadExact(h.data(), h.size())) return damaged("the file ends inside its header");
    TScoreConfig head;
    DecodeRecord(h.data(), head);
    auto count = [&](const char* what, std::int32_t v) -> std::string {
        const std::int32_t most = std::string(what) == "subject" ? kMaxSubjects : kMaxCount;
        if (v < 1 || v > most)
            return std::string(what) + " count " + std::to_string(v) + " is not 1 to " + std::to_string(most);
        return {};
    };
    for (auto [what, v] : {std::pair{"subject", head.SubjectCount}, std::pair{"parameter", head.ParameterCount},
                           std::pair{"state", head.StateCount}})
        if (std::string fault = count(what, v); !fault.empty()) return damaged(fault);
    const std::int64_t expected = FileSize(head.SubjectCount, head.ParameterCount, head.StateCount);
    const std::int64_t length = file.Length();
    if (length != expected)
        return damaged("it holds " + std::to_string(length) + " bytes where its header announces " +
                       std::to_string(expected));
    // Each subject's share of the body, 3504 bytes in the example above; this is exact because the
    // length check matched FileSize.
    const std::int64_t perSubject = (expected - TScoreConfig::Size) / head.SubjectCount;
    std::vector<std::uint8_t> body(static_cast<std::size_t>(expected - TScoreConfig::Size));
    if (!file.ReadExact(body.data(), body.size())) return damaged("the file could not be read whole");

    // Every subject is decoded into a copy first; the copies are taken over together.
    const std::size_t read = std::min<std::size_t>(subjects.size(), static_cast<std::size_t>(head.SubjectCount));
    std::vector<std::array<TAutoScore, 8>> fresh(read);
    for (std::size_t i = 0; i < read; ++i) {
        // Each copy starts from the subject's current columns, so parameters and states past the
        // file's counts and all history fields keep their values.
        fresh[i] = subjects[i].AutoScores;
        const std::uint8_t* p = body.data() + static_cast<std::int64_t>(i) * perSubject;
        for (int j = 0; j < head.ParameterCount; ++j) {
            TAutoScoreHead column;
            DecodeRecord(p, column);
            p += kParameterBytes;
            TakeHead(fresh[i][static_cast<std::size_t>(j)], column);
            for (int k = 0; k < head.StateCount; ++k) {
                DecodeRecord(p, static_cast<TAutoScoreStateHead&>(fresh[i][static_cast<std::size_t>(j)].States[static_cast<std::size_t>(k)]));
                p += kStateBytes;
            }
        }
    }
    // Assignment happens only after every subject decoded. Subjects beyond the file's count keep
    // theirs, and file subjects beyond the set are ignored.
    for (std::size_t i = 0; i < read; ++i) subjects[i].AutoScores = std::move(fresh[i]);
    return TResult::Success();
}

}  // namespace korvalin
