#include "common/XlsxTable.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "common/CNumberFormat.h"
#include "common/FolderAccess.h"
#include "common/TemporaryFile.h"
#include "common/ZipPartEditor.h"

namespace korvalin {

namespace {

constexpr std::string_view kSaveWords = "Cannot save spreadsheet file";

std::string Failure(const std::string& path, const std::string& reason) { return FileMessage(kSaveWords, path, reason); }

bool IsValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode.
        if ((n == 1 && code < 0x80) || (n == 2 && code < 0x800) || (n == 3 && code < 0x10000) ||
            (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += n + 1;
    }
    return true;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string SheetNameProblem(const std::string& name) {
    if (name.empty()) return "the sheet name is empty";
    if (!IsValidUtf8(name)) return "the sheet name is not valid UTF-8";
    std::size_t characters = 0;
    for (const char c : name) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters > TXlsxTable::kMaxSheetName) return "the sheet name \"" + name + "\" is longer than 31 characters";
    if (name.find_first_of("[]:*?/\\") != std::string::npos)
        return "the sheet name \"" + name + "\" holds one of []:*?/\\";
    if (name.front() == '\'' || name.back() == '\'')
        return "the sheet name \"" + name + "\" begins or ends with an apostrophe";
    return {};
}

// The text a non-finite number is written as.
std::string NonFiniteText(double v) {
    if (std::isnan(v)) return "nan";
    return v > 0 ? "inf" : "-inf";
}

// "A1" style reference of a cell.
std::string CellRef(std::size_t row, std::size_t column) {
    std::string letters;
    for (std::size_t c = column + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// The shortest text that reads back as v.
std::string ShortestText(double v) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

// The number cells of a table: reference -> exact text.
std::map<std::string, std::string> NumberTexts(const TXlsxTable& t) {
    std::map<std::string, std::string> texts;
    for (std::size_t r = 0; r < t.Rows.size(); ++r)
        for (std::size_t c = 0; c < t.Rows[r].size(); ++c) {
            const TXlsxCell& cell = t.Rows[r][c];
            if (cell.Kind == TXlsxCell::TKind::Number && std::isfinite(cell.Number))
                texts.emplace(CellRef(r, c), ShortestText(cell.Number));
        }
    return texts;
}

// Replaces the values of the sheet's number cells (cells without a type
// attribute) by their exact texts.
std::string ExactNumbers(const std::string& xml, const std::map<std::string, std::string>& texts) {
    std::string out;
    out.reserve(xml.size());
    std::size_t at = 0;
    for (;;) {
        const std::size_t cell = xml.find("<c r=\"", at);
        if (cell == std::string::npos) break;
        const std::size_t refEnd = xml.find('"', cell + 6);
        const std::size_t tagEnd = xml.find('>', cell);
        if (refEnd == std::string::npos || tagEnd == std::string::npos) break;
        const std::string tag = xml.substr(cell, tagEnd - cell);
        const auto it = texts.find(xml.substr(cell + 6, refEnd - cell - 6));
        const std::size_t v = xml.find("<v>", tagEnd);
        const std::size_t vEnd = v == std::string::npos ? v : xml.find("</v>", v);
        const std::size_t close = xml.find("</c>", tagEnd);
        if (it == texts.end() || tag.find(" t=") != std::string::npos || tag.back() == '/' || vEnd == std::string::npos ||
            close == std::string::npos || vEnd > close) {
            out.append(xml, at, tagEnd + 1 - at);
            at = tagEnd + 1;
            continue;
        }
        out.append(xml, at, v + 3 - at);
        out += it->second;
        at = vEnd;
    }
    out.append(xml, at, std::string::npos);
    return out;
}

// The parts of a workbook that are XML: every one but pictures.
bool IsXmlPart(const std::string& name) {
    auto ends = [&](const char* tail) {
        const std::size_t n = std::char_traits<char>::length(tail);
        return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
    };
    return ends(".xml") || ends(".rels");
}

// Whether an XML part is whole: it ends with the end tag of its first
// element. The spreadsheet library writes each part to a scratch file
// before it packs it and does not check those writes, so a scratch folder
// that fills up (or a limit on file sizes) leaves a part cut short in a
// workbook it calls complete.
bool WholeXml(const std::string& xml) {
    std::size_t open = xml.find('<');
    while (open != std::string::npos && open + 1 < xml.size() && (xml[open + 1] == '?' || xml[open + 1] == '!'))
        open = xml.find('<', open + 1);
    if (open == std::string::npos) return false;
    const std::size_t nameEnd = xml.find_first_of(" \t\r\n/>", open + 1);
    if (nameEnd == std::string::npos) return false;
    const std::string root = xml.substr(open + 1, nameEnd - open - 1);
    std::size_t last = xml.find_last_not_of(" \t\r\n");
    if (last == std::string::npos) return false;
    const std::string end = "</" + root + ">";
    // A root that closes itself ("<x/>") is whole too.
    return (last + 1 >= end.size() && xml.compare(last + 1 - end.size(), end.size(), end) == 0) ||
           (xml.find('>', open) == last && xml[last - 1] == '/');
}

// Why a part was cut short: the system's reason for a write in the folder
// of the library's scratch files (where tmpfile() writes them), found by
// writing there.
std::string CutPartReason(const std::string& part) {
    std::string why = "its part " + part + " could not be written whole in the temporary folder " + P_tmpdir;
    std::FILE* probe = std::tmpfile();
    int error = probe ? 0 : errno;
    if (probe) {
        const std::string block(1 << 20, '\0');
        errno = 0;
        if (std::fwrite(block.data(), 1, block.size(), probe) != block.size() || std::fflush(probe) != 0) error = errno;
        std::fclose(probe);
    }
    return error != 0 ? why + ": " + SystemReason(error) : why;
}

}  // namespace

void TXlsxTable::AddTextRow(const std::vector<std::string>& texts) {
    auto& row = AddRow();
    row.reserve(texts.size());
    for (const auto& t : texts) row.push_back(t.empty() ? TXlsxCell::Empty() : TXlsxCell::FromText(t));
}

std::string TXlsxTable::Problem() const {
    if (std::string p = SheetNameProblem(SheetName); !p.empty()) return p;
    if (static_cast<std::int64_t>(Rows.size()) > kMaxRows) return "more rows than a worksheet holds";
    if (static_cast<std::int64_t>(ColumnWidths.size()) > kMaxColumns) return "more columns than a worksheet holds";
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        if (static_cast<std::int64_t>(Rows[r].size()) > kMaxColumns) return "more columns than a worksheet holds";
        for (const TXlsxCell& cell : Rows[r]) {
            if (cell.Kind == TXlsxCell::TKind::Text) {
                if (cell.Text.size() > kMaxTextBytes)
                    return "a text of row " + std::to_string(r + 1) + " is longer than a cell holds";
                if (!IsValidUtf8(cell.Text)) return "a text of row " + std::to_string(r + 1) + " is not valid UTF-8";
            }
            if (cell.Kind == TXlsxCell::TKind::Number && !IsValidUtf8(cell.NumberFormat))
                return "a number format of row " + std::to_string(r + 1) + " is not valid UTF-8";
        }
    }
    return {};
}

TResult TXlsxTable::Save(const std::string& path, const TOutputGuard& inputs) const {
    return SaveWorkbook(path, std::span(this, 1), Properties, inputs);
}

TResult TXlsxTable::SaveWorkbook(const std::string& path, std::span<const TXlsxTable> tables,
                                 const TXlsxProperties& properties, const TOutputGuard& inputs) {
    if (path.empty()) return TResult::Failure(Failure(path, "no file name"));
    if (TResult r = inputs.Check(path, kSaveWords); !r) return r;
    if (tables.empty()) return TResult::Failure(Failure(path, "no table to write"));
    std::set<std::string> names;
    for (const TXlsxTable& t : tables) {
        if (std::string p = t.Problem(); !p.empty()) return TResult::Failure(Failure(path, p));
        if (!names.insert(Lower(t.SheetName)).second)
            return TResult::Failure(Failure(path, "the sheet name \"" + t.SheetName + "\" is used twice"));
    }
    if (std::filesystem::is_directory(path)) return TResult::Failure(Failure(path, "it is a folder"));

    // The spreadsheet writer formats page margins, column widths and numbers
    // through the C library: in the C form whatever the user's locale.
    const TCNumberFormat cNumbers;

    // The workbook is written under a short name of its own beside the
    // final one (reserved here, written by the library) and renamed over it
    // when complete.
    TTemporaryFile part;
    if (TResult r = part.Create(path, kSaveWords, inputs); !r) return r;
    part.Stream().Close();
    const std::string temporary = part.Path();
    auto discard = [&](const std::string& reason) {
        part.Abort();
        return TResult::Failure(Failure(path, reason));
    };

    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = nullptr;
    options.use_zip64 = LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(temporary.c_str(), &options);
    if (!book) return discard("the workbook could not be created");

    lxw_error written = LXW_NO_ERROR;
    for (const std::string* text : {&properties.Title, &properties.Author, &properties.Comments})
        if (!IsValidUtf8(*text)) written = LXW_ERROR_PARAMETER_VALIDATION;
    lxw_doc_properties docProperties{};
    auto field = [](const std::string& text) { return text.empty() ? nullptr : const_cast<char*>(text.c_str()); };
    docProperties.title = field(properties.Title);
    docProperties.author = field(properties.Author);
    docProperties.comments = field(properties.Comments);
    if (written == LXW_NO_ERROR) written = workbook_set_properties(book, &docProperties);
    std::map<std::string, lxw_format*> formats;
    for (const TXlsxTable& t : tables) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, t.SheetName.c_str());
        if (!sheet) {
            written = LXW_ERROR_SHEETNAME_ALREADY_USED;
            break;
        }
        for (std::size_t c = 0; c < t.ColumnWidths.size(); ++c) {
            if (t.ColumnWidths[c] <= 0) continue;
            const auto col = static_cast<lxw_col_t>(c);
            if (const lxw_error e = worksheet_set_column(sheet, col, col, t.ColumnWidths[c], nullptr)) written = e;
        }
        for (std::size_t r = 0; r < t.Rows.size() && written == LXW_NO_ERROR; ++r) {
            const auto row = static_cast<lxw_row_t>(r);
            for (std::size_t c = 0; c < t.Rows[r].size() && written == LXW_NO_ERROR; ++c) {
                const TXlsxCell& cell = t.Rows[r][c];
                const auto col = static_cast<lxw_col_t>(c);
                switch (cell.Kind) {
                    case TXlsxCell::TKind::Empty:
                        break;
                    case TXlsxCell::TKind::Text:
                        written = worksheet_write_string(sheet, row, col, cell.Text.c_str(), nullptr);
                        break;
                    case TXlsxCell::TKind::Number: {
                        if (!std::isfinite(cell.Number)) {
                            const std::string text = NonFiniteText(cell.Number);
                            written = worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
                            break;
                        }
                        lxw_format* format = nullptr;
                        if (!cell.NumberFormat.empty()) {
                            auto [it, added] = formats.try_emplace(cell.NumberFormat, nullptr);
                            if (added) {
                                it->second = workbook_add_format(book);
                                if (it->second) format_set_num_format(it->second, cell.NumberFormat.c_str());
                            }
                            format = it->second;
                        }
                        written = worksheet_write_number(sheet, row, col, cell.Number, format);
                        break;
                    }
                }
            }
        }
        if (written != LXW_NO_ERROR) break;
    }

    // Closing writes the file and frees the workbook, also after an error.
    // A write of the file that failed in the system (a full disk) leaves the
    // system's reason in errno: that is the reason told, not the library's
    // "ZIP_ERRNO".
    errno = 0;
    const lxw_error closed = workbook_close(book);
    const int closeError = errno;
    if (written != LXW_NO_ERROR) return discard(lxw_strerror(written));
    if (closed == LXW_ERROR_ZIP_FILE_OPERATION && closeError != 0) return discard(SystemReason(closeError));
    if (closed != LXW_NO_ERROR) return discard(lxw_strerror(closed));

    // The writer stores numbers with 16 significant digits; the sheets
    // get the exact texts. Every part is checked whole on the way.
    std::vector<std::map<std::string, std::string>> numbers;
    for (const TXlsxTable& t : tables) numbers.push_back(NumberTexts(t));
    const std::string prefix = "xl/worksheets/sheet";
    std::string cut;
    const TResult exact = TZipPartEditor::Rewrite(
        temporary, [&](const std::string& name) { return IsXmlPart(name); },
        [&](const std::string& name, const std::string& xml) {
            if (!WholeXml(xml) && cut.empty()) cut = name;
            std::size_t index = 0;
            if (name.rfind(prefix, 0) != 0) return xml;
            const auto [p, ec] = std::from_chars(name.data() + prefix.size(), name.data() + name.size(), index);
            if (ec != std::errc() || std::string(p) != ".xml" || index < 1 || index > numbers.size()) return xml;
            return ExactNumbers(xml, numbers[index - 1]);
        });
    if (!exact) return discard(exact.Message);
    if (!cut.empty()) return discard(CutPartReason(cut));

    return part.Commit(kSaveWords);
}

}  // namespace korvalin
