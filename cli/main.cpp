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
    if (title == kErrorTitle || title == kErrorTitleLower) LastError = text;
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
        "  new-config --subjects N --channels EEG,EMG,ECG,RSP,... OUT.cfg\n"
        "                                    the same, every subject with these channel types\n"
        "                                    (EEG EMG TMP ACT EOG ECG BLP RSP ERP PZA), in order,\n"
        "                                    each with its type's defaults\n"
        "  info FILE                         describe a .cfg, .ODF or .EVE file as JSON\n"
        "  spectrum --size W --window NAME [--rate R] [--bins N] FILE\n"
        "                                    averaged power spectrum and SEFs of the samples in FILE\n"
        "  record CONFIG.cfg --seconds N --out DIR [--seed S] [--start YYYY-MM-DDTHH:MM:SS] [--yes]\n"
        "         [--board /dev/comediN]     record N simulated seconds of every subject into DIR,\n"
        "                                    the simulated clock starting at --start (default now);\n"
        "                                    with --board, N seconds in real time from that device;\n"
        "                                    earlier recordings of the same names are replaced only\n"
        "                                    with --yes\n"
        "  hourly FILE.slp [--percent]       hourly Wake, NREMS and REMS of a score file\n"
        "  spectra REC.ODF [--epoch-seconds S] [--window NAME] [--size W] [--yes]\n"
        "                                    epoch spectra of a recording into REC.PDD (Auto FFT)\n"
        "  autoscore REC.ODF [--type EMG|ACT] [--epoch-seconds S] [--yes]\n"
        "                                    score the whole recording automatically into REC.slp\n"
        "                                    --yes answers OK to the questions the Score window asks\n"
        "                                    (a new epoch length, hand scoring replaced)\n"
        "  protocol CONFIG.cfg [--type none|tsd|rsd|fragmentation|wake-stim|nrems-stim|rems-stim|sleep-stim]\n"
        "           [--block-minutes B] [--control-window-minutes C] [--allowance-mode time|baseline]\n"
        "           [--allowance P | P1,P2,...] [--latency D:H:M] [--duration D:H:M] [--motor-length N]\n"
        "           [--direction random|semi-random|left|right] [--pairs default | 1:sd:2,2:control:1,...]\n"
        "           [--do-mode 1|2] [--pulse-ms N] [--timeout-s N] [--override 3,5] [--criteria FILE.ASC]\n"
        "           [--scoring eeg|activity]\n"
        "                                    apply a deprivation or stimulation protocol to CONFIG.cfg\n"
        "  extract REC.ODF --format odf|header|dat|txt|rsp|edf [--from D:H:M:S] [--to D:H:M:S]\n"
        "          [--channels 1,3] --out FILE\n"
        "                                    write a range and channels of a recording out\n"
        "  append REC.ODF --to TARGET.ODF [--from D:H:M:S] [--to-time D:H:M:S] [--channels 1,3]\n"
        "                                    add a range and channels of a recording to TARGET.ODF\n"
        "  score-list FILE                   the score list of a .slp or .SCR file\n"
        "  sef-list FILE                     the SEF list of a .PDD or .FFT file\n"
        "  stim-summary REC.ODF --block-minutes D\n"
        "                                    stimulated seconds per epoch, events and block summary\n"
        "  fft-summary --hours T --block-minutes D [--high-bin H] --bands L-H,...\n"
        "              [--mode absolute|relative|normalized] [--noise DC,DCPCT,HALF,HALFPCT]\n"
        "              [--delay-minutes X] [--channel C] --group NAME [--baseline] A.PDD ...\n"
        "              [--group ...] [--out FILE] [--json]\n"
        "                                    group FFT summary of spectral and score file pairs\n"
        "  sleep-summary --length-minutes T --block-minutes D [--delay-minutes X]\n"
        "                [--cluster-epochs W,N,R] --group a.slp b.slp [--group c.slp ...]\n"
        "                [--out FILE] [--json]\n"
        "                                    group sleep summary of score files (the summary\n"
        "                                    table as text, or every value as JSON)\n"
        "  fir --rate R --taps N --low F1 --high F2\n"
        "                                    FIR filter coefficients (Hamming windowed sinc) as JSON\n"
        "  emg-microsegments REC.ODF [--microsegments M]\n"
        "                                    EMG microsegment activity per state as JSON\n"
        "  measure REC.ODF --epoch N [--epoch-seconds S] [--microsegments M]\n"
        "                                    the detail view's measurements of epoch N (from 0) as JSON\n"
        "  correlate REC.ODF --epoch N [--epoch-seconds S]\n"
        "                                    r, t and z of every pair of channels of epoch N as JSON\n"
        "  respiration REC.ODF [--type EMG|PZA] [--apnea-ms N] [--hypopnea-ms N] [--apnea-percent P] [--hypopnea-percent P] [--epoch-seconds S] [--save apnea|hypopnea] [--yes]\n                                    score automatically, then the apneas and hypopneas in NREMS as JSON\n"
        "  hrv REC.ODF --epoch N [--epoch-seconds S] [--seconds L]\n"
        "                                    the ECG - HRV window's beats of L s (120) from epoch N as JSON\n",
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
        {"protocol", ProtocolCommand},
        {"extract", ExtractCommand},
        {"append", AppendCommand},
        {"score-list", ScoreListCommand},
        {"sef-list", SefListCommand},
        {"stim-summary", StimSummaryCommand},
        {"fft-summary", FFTSummaryCommand},
        {"sleep-summary", SleepSummaryCommand},
        {"fir", FirCommand},
        {"emg-microsegments", EmgMicrosegmentsCommand},
        {"measure", MeasureCommand},
        {"correlate", CorrelateCommand},
        {"respiration", RespirationCommand},
        {"hrv", HrvCommand},
    };
    const auto it = commands.find(argv[1]);
    if (it == commands.end()) return Usage();
    return it->second(TArgs(argv + 2, argv + argc));
}
