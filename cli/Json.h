// A small JSON writer for the command-line tool's reports.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "StandardOutput.h"

namespace korvalin::cli {

class TJson {
public:
    TJson& BeginObject() { return Open('{'); }
    TJson& EndObject() { return Close('}'); }
    TJson& BeginArray() { return Open('['); }
    TJson& EndArray() { return Close(']'); }
    TJson& Key(std::string_view k) {
        Separate();
        Quote(k);
        Out += ':';
        AfterKey = true;
        return *this;
    }
    TJson& String(std::string_view s) {
        Separate();
        Quote(s);
        return *this;
    }
    TJson& Int(std::int64_t v) {
        Separate();
        Out += std::to_string(v);
        return *this;
    }
    TJson& Bool(bool v) {
        Separate();
        Out += v ? "true" : "false";
        return *this;
    }
    // Shortest text that reads back as the same value; null for NaN and infinities.
    template <class F>
    TJson& Number(F v) {
        Separate();
        if (!std::isfinite(v)) {
            Out += "null";
            return *this;
        }
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        Out.append(buf, r.ptr);
        return *this;
    }
    template <class T>
    TJson& Field(std::string_view k, const T& v) {
        Key(k);
        if constexpr (std::is_same_v<T, bool>) return Bool(v);
        else if constexpr (std::is_integral_v<T>) return Int(v);
        else if constexpr (std::is_floating_point_v<T>) return Number(v);
        else return String(v);
    }
    const std::string& Text() const { return Out; }

private:
    TJson& Open(char c) {
        Separate();
        Out += c;
        First.push_back(true);
        return *this;
    }
    TJson& Close(char c) {
        Out += c;
        First.pop_back();
        return *this;
    }
    void Separate() {
        if (AfterKey) {
            AfterKey = false;
            return;
        }
        if (!First.empty()) {
            if (!First.back()) Out += ',';
            First.back() = false;
        }
    }
    void Quote(std::string_view s) {
        Out += '"';
        for (std::size_t i = 0; i < s.size();) {
            const auto ch = static_cast<unsigned char>(s[i]);
            if (ch >= 0x80) {
                // Names in files of older set-ups may be in a single-byte code
                // page: a byte that does not start a valid UTF-8 sequence is
                // read as Latin-1, so that the output is always valid JSON.
                if (const std::size_t n = Utf8SequenceLength(s, i); n > 0) {
                    Out.append(s.substr(i, n));
                    i += n;
                } else {
                    Escape(ch);
                    ++i;
                }
                continue;
            }
            switch (ch) {
                case '"': Out += "\\\""; break;
                case '\\': Out += "\\\\"; break;
                case '\n': Out += "\\n"; break;
                case '\r': Out += "\\r"; break;
                case '\t': Out += "\\t"; break;
                default:
                    if (ch < 0x20)
                        Escape(ch);
                    else
                        Out += static_cast<char>(ch);
            }
            ++i;
        }
        Out += '"';
    }
    void Escape(unsigned char ch) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", ch);
        Out += buf;
    }
    // Length of the well-formed UTF-8 sequence starting at i; 0 when there is none.
    static std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1Fu;
        else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0Fu;
        else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07u;
        else return 0;
        if (i + n > s.size()) return 0;
        for (std::size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0u) != 0x80u) return 0;
            cp = (cp << 6) | (t & 0x3Fu);
        }
        const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
        const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
        return overlong || surrogate || cp > 0x10FFFF ? 0 : n;
    }
    std::string Out;
    std::vector<bool> First;
    bool AfterKey = false;
};

// Prints the document and a line end on standard output; 1 when the output
// cannot be written (a full disk, a closed pipe: told on standard error), else 0.
inline int PrintJson(const TJson& j) { return PrintStandardOutput(j.Text() + "\n"); }

}  // namespace korvalin::cli
