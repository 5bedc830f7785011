// A locale whose decimal point is a comma (de_DE), in force for the whole
// process while the object lives: an installed one, or one made with
// localedef in a temporary folder (LOCPATH) when the machine has none, as
// the window tests make theirs. Tests of numbers in the C form run under it
// everywhere (CI included) instead of skipping.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"

namespace korvalin::test {

class TCommaLocale {
public:
    TCommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if (Try(name)) return;
        if (Dir.Path().empty()) return;
        const std::string command = "localedef -i de_DE -f UTF-8 '" + Dir.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
        // localedef may warn (exit 1) and still write the locale.
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(Dir.File("de_DE.UTF-8"))) return;
        const char* old = std::getenv("LOCPATH");
        OldLocPath = old ? old : "";
        HadLocPath = old != nullptr;
        setenv("LOCPATH", Dir.Path().c_str(), 1);
        Try("de_DE.UTF-8");
    }
    ~TCommaLocale() {
        std::setlocale(LC_ALL, "C");
        if (HadLocPath) setenv("LOCPATH", OldLocPath.c_str(), 1);
        else unsetenv("LOCPATH");
    }
    TCommaLocale(const TCommaLocale&) = delete;
    TCommaLocale& operator=(const TCommaLocale&) = delete;

    bool Active() const { return Name != nullptr; }
    const char* LocaleName() const { return Name; }
    // "0,5" while the locale is in force on this thread.
    static std::string Printed(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", v);
        return text;
    }

private:
    bool Try(const char* name) {
        if (!std::setlocale(LC_ALL, name)) return false;
        if (std::string(std::localeconv()->decimal_point) != ",") {
            std::setlocale(LC_ALL, "C");
            return false;
        }
        Name = name;
        return true;
    }
    TTempDir Dir;
    const char* Name = nullptr;
    std::string OldLocPath;
    bool HadLocPath = false;
};

}  // namespace korvalin::test
