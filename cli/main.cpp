// korvalin-cli: the core without windows, for tests, benchmarks and batch checks.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include "Commands.h"

namespace korvalin::cli {

bool ParseWhole(const std::string& text, long long& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && errno == 0 && end == text.c_str() + text.size();
}

bool ParseWhole(const std::string& text, long& value) {
    long long wide = 0;
    if (!ParseWhole(text, wide) || wide < std::numeric_limits<long>::min() || wide > std::numeric_limits<long>::max())
        return false;
    value = static_cast<long>(wide);
    return true;
}

TPromptAnswer TStderrPrompt::Ask(const std::string& title, const std::string& text, TPromptButtons) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return TPromptAnswer::Ok;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "korvalin-cli: %s\n", message.c_str());
    return 1;
}

int Usage() {
    std::fputs(
        "usage: korvalin-cli COMMAND [ARGS]\n"
        "  new-config --subjects N OUT.cfg   write the configuration of a new set-up\n"
        "  info FILE                         describe a .cfg, .ODF or .EVE file as JSON\n"
        "  spectrum --size W --window NAME [--rate R] [--bins N] FILE\n"
        "                                    averaged power spectrum and SEFs of the samples in FILE\n"
        "  record CONFIG.cfg --seconds N --out DIR [--seed S]\n"
        "                                    record N simulated seconds of every subject into DIR\n"
        "  hourly FILE.slp [--percent]       hourly Wake, NREMS and REMS of a score file\n"
        "  spectra REC.ODF [--epoch-seconds S] [--window NAME] [--size W] [--yes]\n"
        "                                    epoch spectra of a recording into REC.PDD (Auto FFT)\n"
        "  autoscore REC.ODF [--type EMG|ACT] [--epoch-seconds S] [--yes]\n"
        "                                    score the whole recording automatically into REC.slp\n"
        "                                    --yes answers OK to the questions the Score window asks\n"
        "                                    (a new epoch length, hand scoring replaced)\n",
        stderr);
    return 2;
}

}  // namespace korvalin::cli

int main(int argc, char** argv) {
    using namespace korvalin::cli;
    if (argc < 2) return Usage();
    const std::map<std::string, int (*)(const TArgs&)> commands = {
        {"new-config", NewConfigCommand},
        {"info", InfoCommand},
        {"spectrum", SpectrumCommand},
        {"record", RecordCommand},
        {"hourly", HourlyCommand},
        {"spectra", SpectraCommand},
        {"autoscore", AutoscoreCommand},
    };
    const auto it = commands.find(argv[1]);
    if (it == commands.end()) return Usage();
    return it->second(TArgs(argv + 2, argv + argc));
}
