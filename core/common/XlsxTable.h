// A table of text and number cells written as a spreadsheet (".xlsx"):
// one worksheet per table, rows from the top, cells from the left. Numbers
// are stored as numbers (with an optional display format such as "0.00"),
// texts as texts, empty cells are left out.
//
// The file is written beside its final name and renamed over it only when
// complete, so a failed save never destroys an earlier file of that name.
// Every number in it (cells, page margins, column widths) is in the C form
// ("0.7") whatever the locale of the process.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/OutputGuard.h"
#include "common/Result.h"

namespace korvalin {

struct TXlsxCell {
    enum class TKind { Empty, Text, Number };

    TKind Kind = TKind::Empty;
    std::string Text;          // Text cells (UTF-8)
    double Number = 0;         // Number cells
    std::string NumberFormat;  // Number cells: display format, empty for the general one

    static TXlsxCell Empty() { return {}; }
    static TXlsxCell FromText(std::string text) { return {TKind::Text, std::move(text), 0, {}}; }
    static TXlsxCell FromNumber(double value, std::string format = {}) {
        return {TKind::Number, {}, value, std::move(format)};
    }
};

// The workbook's document properties (empty ones are left out).
struct TXlsxProperties {
    std::string Title;
    std::string Author;
    std::string Comments;
};

class TXlsxTable {
public:
    // Limits of a worksheet.
    static constexpr std::int64_t kMaxRows = 1048576;
    static constexpr std::int64_t kMaxColumns = 16384;
    static constexpr std::size_t kMaxTextBytes = 32767;
    static constexpr std::size_t kMaxSheetName = 31;

    std::string SheetName = "Sheet1";
    std::vector<std::vector<TXlsxCell>> Rows;
    // Column widths in characters, from column 0; 0 or missing: the default.
    std::vector<double> ColumnWidths;
    // The document properties Save writes.
    TXlsxProperties Properties;

    TXlsxTable() = default;
    explicit TXlsxTable(std::string sheetName) : SheetName(std::move(sheetName)) {}

    std::vector<TXlsxCell>& AddRow() { return Rows.emplace_back(); }
    // A row of texts; empty texts become empty cells.
    void AddTextRow(const std::vector<std::string>& texts);

    // Writes this table as the only worksheet of `path`; a path that is one
    // of `inputs` is refused before anything is written.
    TResult Save(const std::string& path, const TOutputGuard& inputs = {}) const;

    // Writes the tables as worksheets of one workbook, in order. Refuses
    // (writing nothing) an empty list, a sheet name that is empty, longer
    // than 31 characters, repeated or holding one of []:*?/\, a table
    // larger than a worksheet and a text longer than a cell holds.
    // Numbers that are not finite are written as the texts "nan", "inf"
    // and "-inf" (a spreadsheet has no such numbers). Every number is
    // stored as the shortest text that reads back as the same double (so
    // 0.56 is stored as 0.56, not 0.5600000000000001).
    static TResult SaveWorkbook(const std::string& path, std::span<const TXlsxTable> tables,
                                const TXlsxProperties& properties = {}, const TOutputGuard& inputs = {});

    // Why a table cannot be written; empty when it can.
    std::string Problem() const;
};

}  // namespace korvalin
