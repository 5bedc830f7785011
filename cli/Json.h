// A small JSON writer for the command-line tool's reports.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
        for (unsigned char ch : s) {
            switch (ch) {
                case '"': Out += "\\\""; break;
                case '\\': Out += "\\\\"; break;
                case '\n': Out += "\\n"; break;
                case '\r': Out += "\\r"; break;
                case '\t': Out += "\\t"; break;
                default:
                    if (ch < 0x20) {
                        char buf[8];
                        std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                        Out += buf;
                    } else {
                        Out += static_cast<char>(ch);
                    }
            }
        }
        Out += '"';
    }
    std::string Out;
    std::vector<bool> First;
    bool AfterKey = false;
};

}  // namespace korvalin::cli
