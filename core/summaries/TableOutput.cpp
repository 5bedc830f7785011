/*
 * Formats and parses the numbers of table cells, turns a rectangle of a TTextGrid into comma text,
 * tab text or a worksheet, and saves text through a temporary file. SpreadsheetTable relies on
 * ParseCellNumber to decide which cells become numbers, and the number format it gives a cell
 * repeats the decimals its text had. SaveTextFile runs its checks in a fixed order (name, the
 * inputs guard, the recording lock, folder, not a plain file) before it creates anything, then
 * writes through TTemporaryFile, whose Commit completes the save.
 */
#include "summaries/TableOutput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/TemporaryFile.h"
#include "recording/RecordingLock.h"

namespace korvalin {

std::string FormatFixed(double value, int decimals, int width) {
    // Clamped so a negative or huge count never reaches to_chars; 400 bytes hold any finite double
    // in fixed form with up to 30 decimals, a sign and a point.
    decimals = std::clamp(decimals, 0, 30);
    std::string text;
    if (std::isnan(value)) {
        // A NaN keeps its sign bit, so a negative NaN reads "-nan" as printf would print it.
        text = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else {
        // to_chars ignores the locale and rounds exactly, as printf does.
        char buffer[400];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
        // When conversion fails the text stays empty and is then only padded to `width` spaces.
        text.assign(buffer, r.ec == std::errc() ? r.ptr : buffer);
    }
    // Only pads, never cuts: 0.5 with 2 decimals is "0.50", four characters, so three spaces make
    // "   0.50"; a text longer than `width` is kept whole.
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

bool ParseCellNumber(const std::string& text, double& value, int& decimals) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    // An empty cell or one of spaces alone is not a number.
    if (begin == end) return false;
    std::size_t i = begin;
    if (text[i] == '-') ++i;
    const std::size_t digitsStart = i;
    while (i < end && text[i] >= '0' && text[i] <= '9') ++i;
    // At least one digit must come before any point, so ".5" and "+1" are refused here.
    if (i == digitsStart) return false;
    int places = 0;
    if (i < end && text[i] == '.') {
        ++i;
        const std::size_t fraction = i;
        while (i < end && text[i] >= '0' && text[i] <= '9') ++i;
        places = static_cast<int>(i - fraction);
        // "5." with no digit after the point is refused.
        if (places == 0) return false;
    }
    // Any other character left, as in "1e5" or "1,5", refuses the cell; the scan has fixed the
    // shape, so from_chars below only converts.
    if (i != end) return false;
    double parsed = 0;
    const auto r = std::from_chars(text.data() + begin, text.data() + end, parsed, std::chars_format::fixed);
    // Still checked, because a digit string too large for a double makes from_chars report an
    // error.
    if (r.ec != std::errc() || r.ptr != text.data() + end) return false;
    value = parsed;
    // " -3.250 " gives -3.25 and 3 decimals: trailing zeros count.
    decimals = places;
    return true;
}

std::string CommaText(const TTextGrid& grid, const TGridRange& range) {
    std::string text;
    // An empty range gives an empty string, not a line of commas.
    if (range.Empty()) return text;
    for (int r = range.FirstRow; r <= range.LastRow; ++r) {
        for (int c = range.FirstColumn; c <= range.LastColumn; ++c) {
            text += grid.At(r, c);
            // Every cell, the last of a row included, is followed by a comma, so a row of a, b, c
            // reads "a,b,c,".
            text += ',';
        }
        text += '\n';
    }
    return text;
}

std::string TabText(const TTextGrid& grid, const TGridRange& range) {
    std::string text;
    if (range.Empty()) return text;
    for (int r = range.FirstRow; r <= range.LastRow; ++r) {
        int last = range.LastColumn;
        while (last >= range.FirstColumn && grid.At(r, last).empty()) --last;
        for (int c = range.FirstColumn; c <= last; ++c) {
            if (c > range.FirstColumn) text += '\t';
            text += grid.At(r, c);
        }
        text += '\n';
    }
    return text;
}

TXlsxTable SpreadsheetTable(const TTextGrid& grid, const TGridRange& range, const std::string& sheetName) {
    TXlsxTable table(sheetName);
    if (range.Empty()) return table;
    for (int r = range.FirstRow; r <= range.LastRow; ++r) {
        // Every row of the range gets a worksheet row, even an empty one, so rows keep their
        // places.
        auto& row = table.AddRow();
        int last = range.LastColumn;
        while (last >= range.FirstColumn && grid.At(r, last).empty()) --last;
        for (int c = range.FirstColumn; c <= last; ++c) {
            const std::string& text = grid.At(r, c);
            double value = 0;
            int decimals = 0;
            if (text.empty()) {
                // Empty cells before the row's last non-empty one stay as empty cells so later
                // columns keep their letters.
                row.push_back(TXlsxCell::Empty());
            } else if (ParseCellNumber(text, value, decimals)) {
                // "12.50" becomes 12.5 with format "0.00"; a whole number such as "7" gets an
                // empty format.
                row.push_back(TXlsxCell::FromNumber(value, decimals > 0 ? "0." + std::string(decimals, '0') : ""));
            } else {
                row.push_back(TXlsxCell::FromText(text));
            }
        }
    }
    return table;
}

TResult SaveTextFile(const std::string& path, const std::string& text, const TOutputGuard& inputs) {
    auto failure = [&](const std::string& reason) {
        return TResult::Failure("Cannot save text file " + path + ": " + reason);
    };
    if (path.empty()) return failure("no file name");
    if (TResult r = inputs.Check(path, "Cannot save text file"); !r) return r;
    if (const std::string held = TRecordingLock::HeldFileReason(path); !held.empty()) return failure(held);
    std::error_code ec;
    // The error_code overloads keep a failed check from throwing; a failed status leaves ec set
    // and skips the next test.
    if (std::filesystem::is_directory(path, ec)) return failure("it is a folder");
    // A device, pipe or socket of that name is never replaced by a file.
    const auto status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return failure("it is not a plain file");

    // Written under a short name of its own beside the final one, synced,
    // and renamed over it when complete.
    TTemporaryFile part;
    if (TResult r = part.Create(path, "Cannot save text file", inputs); !r) return r;
    // Commit is reached only after the whole text was written; a write error returns with the
    // stream's message.
    if (!part.Stream().Write(text.data(), text.size())) return failure(part.Stream().Error());
    return part.Commit("Cannot save text file");
}

}  // namespace korvalin
