/*
 * Keeps a grid of text cells in which every row holds Columns cells, grows it on Set, and renders
 * the same cells as saved comma text, tab-separated clipboard text or a worksheet. At returns an
 * empty string outside the grid, so the renderers can read any cell without bounds checks. Numbers
 * are formatted with std::to_chars, so the decimal point is always ".". Files are written through
 * a temporary name.
 */
#include "summaries/ListTable.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace korvalin {

namespace {
const std::string kEmpty;
}

void TListTable::Resize(std::int64_t rows, std::int64_t columns) {
    // Negative sizes are clamped to an empty table.
    rows = std::max<std::int64_t>(rows, 0);
    Columns = std::max<std::int64_t>(columns, 0);
    Cells.assign(static_cast<std::size_t>(rows), std::vector<std::string>(static_cast<std::size_t>(Columns)));
}

void TListTable::Set(std::int64_t row, std::int64_t column, std::string text) {
    // A negative row or column is ignored without notice.
    if (row < 0 || column < 0) return;
    if (column >= Columns) {
        Columns = column + 1;
        // Every existing row is widened first, and new rows are built at the new width. This keeps
        // each row Columns long, which UsedColumns relies on when it indexes r[c].
        for (auto& r : Cells) r.resize(static_cast<std::size_t>(Columns));
    }
    if (row >= RowCount())
        Cells.resize(static_cast<std::size_t>(row + 1), std::vector<std::string>(static_cast<std::size_t>(Columns)));
    Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::move(text);
}

const std::string& TListTable::At(std::int64_t row, std::int64_t column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= Columns) return kEmpty;
    return Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

std::int64_t TListTable::UsedColumns() const {
    std::int64_t used = 0;
    // Each row is scanned from the right only down to the widest column found so far: if row 0
    // ends at column 2 (used 3), row 1 checks only columns 3 and up.
    for (const auto& r : Cells)
        for (std::int64_t c = Columns - 1; c >= used; --c)
            if (!r[static_cast<std::size_t>(c)].empty()) {
                used = c + 1;
                break;
            }
    return used;
}

std::int64_t TListTable::UsedRows() const {
    for (std::int64_t r = RowCount() - 1; r >= 0; --r)
        for (const auto& cell : Cells[static_cast<std::size_t>(r)])
            if (!cell.empty()) return r + 1;
    return 0;
}

std::string TListTable::Text(std::int64_t firstColumn, std::int64_t rows) const {
    const std::int64_t last = UsedColumns();
    // All rows count here, trailing empty ones included, while columns stop at the last used one
    // in the whole table. Every cell, the last one too, is followed by ",": with firstColumn 1 and
    // 3 used columns, a row reads "b,c,".
    const std::int64_t n = rows < 0 ? RowCount() : std::min(rows, RowCount());
    std::string out;
    for (std::int64_t r = 0; r < n; ++r) {
        for (std::int64_t c = firstColumn; c < last; ++c) {
            out += At(r, c);
            out += ',';
        }
        out += '\n';
    }
    return out;
}

std::string TListTable::ClipboardText() const {
    const std::int64_t columns = UsedColumns();
    // Unlike Text, this drops trailing empty rows, and no separator follows a row's last cell.
    const std::int64_t rows = UsedRows();
    std::string out;
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t c = 0; c < columns; ++c) {
            if (c > 0) out += '\t';
            out += At(r, c);
        }
        out += '\n';
    }
    return out;
}

TXlsxTable TListTable::Xlsx(const std::string& sheetName) const {
    TXlsxTable table(sheetName);
    const std::int64_t columns = UsedColumns();
    const std::int64_t rows = UsedRows();
    for (std::int64_t r = 0; r < rows; ++r) {
        auto& row = table.AddRow();
        for (std::int64_t c = 0; c < columns; ++c) {
            const std::string& text = At(r, c);
            // Leading spaces, such as FormatFixed's padding, are skipped. Trailing text or spaces
            // make the parse stop short, and inf or nan fail isfinite, so such cells stay text.
            std::size_t a = text.find_first_not_of(' ');
            double value = 0;
            if (a != std::string::npos) {
                const auto res = std::from_chars(text.data() + a, text.data() + text.size(), value);
                if (res.ec == std::errc() && res.ptr == text.data() + text.size() && std::isfinite(value)) {
                    // A decimal point in the text selects the two-decimal format; whole numbers
                    // get an empty format.
                    row.push_back(TXlsxCell::FromNumber(value, text.find('.') != std::string::npos ? "0.00" : ""));
                    continue;
                }
            }
            row.push_back(text.empty() ? TXlsxCell::Empty() : TXlsxCell::FromText(text));
        }
    }
    return table;
}

TResult WriteTextFile(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    // Writing to path + ".part" leaves the final name untouched until the whole text is written,
    // flushed and closed.
    const std::string part = path + ".part";
    auto fail = [&](const std::string& why) {
        std::error_code ec;
        fs::remove(part, ec);
        return TResult::Failure("Cannot write " + path + ": " + why);
    };
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (f == nullptr) return TResult::Failure("Cannot create " + path + ": " + std::strerror(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // errno is saved right after fwrite, before fflush and fclose can overwrite it; EIO is used
    // when it is 0.
    const int writeErrno = errno;
    const bool flushed = std::fflush(f) == 0;
    const bool closed = std::fclose(f) == 0;
    if (!written || !flushed || !closed) return fail(std::strerror(writeErrno != 0 ? writeErrno : EIO));
    std::error_code ec;
    fs::rename(part, path, ec);
    if (ec) return fail(ec.message());
    return TResult::Success();
}

std::string FormatFixed(double value, int width, int precision) {
    if (!std::isfinite(value)) return {};
    char buf[128];
    // A value whose fixed text would exceed 128 characters, such as 1e200, makes to_chars fail and
    // gives an empty text.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
    if (r.ec != std::errc()) return {};
    std::string text(buf, r.ptr);
    // Left-pads with spaces to the width: 3.14159 with width 7 and precision 2 gives "   3.14".
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::string FormatShortest(double value) {
    if (!std::isfinite(value)) return {};
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

}  // namespace korvalin
