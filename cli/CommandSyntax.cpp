// What every command of korvalin-cli takes: its usage, what it does and
// its options, read by the one parser and shown by its help; and the usage
// of the program as a whole.
#include <cstdio>

#include "Commands.h"
#include "common/Version.h"

namespace korvalin::cli {

namespace {

// Shared by six commands: spectra, autoscore, measure, correlate, respiration and hrv. Any change
// to its name, value name or help appears in all six helps. It is optional, and the parser only
// takes the next word as its value; it does not check it against the listed lengths. The help
// spans two lines, and HelpText indents the second one under the help column.
const TOptionSyntax kEpochSeconds{"--epoch-seconds", "S",
                                "the epoch length in seconds: 4, 5, 6, 10, 12, 15, 20 or 30\n"
                                "(default: the score file's, 10 without one)"};

}  // namespace

// Designated initializers must follow the field order of TCommandSyntax (Name, Synopsis, About,
// Options, Operands, MoreOperands, OperandsHelp); fields left out keep their defaults, here
// MoreOperands false. Name is the word printed in refusals and in their "Run ... --help" hint.
// Each option is written positionally as {Name, Value, Help, Required}. --subjects is required, so
// a line without it is refused with "missing option '--subjects N'". There is one operand, so a
// second file word is refused as an unexpected argument.
const TCommandSyntax kNewConfigSyntax{
    .Name = "new-config",
    .Synopsis = "new-config --subjects N [--channels EEG,EMG,ECG,RSP,...] OUT.cfg",
    .About = "Writes the configuration of a new set-up with N subjects (\"Subject1\", ...), each with an EEG\n"
             "and an EMG channel, or with --channels the channel types named, in order, each with its\n"
             "type's defaults; board inputs are numbered from 0. A recording made from it is named after\n"
             "its subject: Subject1.ODF, Subject2.ODF, ...",
    .Options = {{"--subjects", "N", "subjects, 1 to 32", true},
                {"--channels", "TYPES",
                 "every subject's channel types, in order, separated by commas: EEG EMG TMP\n"
                 "ACT EOG ECG BLP RSP ERP PZA (an RSP channel calibrated in uL, as the\n"
                 "simulated board breathes); at most 64 inputs in all"}},
    .Operands = {"OUT.cfg"},
    .OperandsHelp = "OUT.cfg: the configuration written (its folder must exist)."};

// There are no options, so any option word other than -h or --help is refused as unknown. HelpText
// prints the two lines of About as they stand; only the synopsis and option help get indented.
const TCommandSyntax kInfoSyntax{
    .Name = "info",
    .Synopsis = "info FILE",
    .About = "Prints what the readers find in a configuration (.cfg), a recording (.ODF) or an event log\n"
             "(.EVE) as JSON. A file they refuse gives the reason on standard error and exit code 1.",
    .Operands = {"FILE"}};

// Both --size and --window are required, so a line lacking either is refused before the command
// runs. --rate and --bins are optional. A valued option takes the next word unless it starts with
// "--", so "--rate -1" reaches the command with the value "-1".
const TCommandSyntax kSpectrumSyntax{
    .Name = "spectrum",
    .Synopsis = "spectrum --size W --window NAME [--rate R] [--bins N] FILE",
    .About = "The averaged power spectrum and SEF50/75/90/95 of the whitespace-separated samples in FILE,\n"
             "in overlapping windows, as JSON.",
    .Options = {{"--size", "W", "samples per window: a power of 2 from 2 to 1024", true},
                {"--window", "NAME", "Blackman, Hanning, Gauss, Hamming, Rectangle, Triangle or None", true},
                {"--rate", "R", "the sampling rate in Hz, above 0 (default 128)"},
                {"--bins", "N", "bins the SEFs are read over, 2 or more (default 81)"}},
    .Operands = {"FILE"}};

// The synopsis has one '\n', so UsageText prints the second line indented four spaces. In the
// help, "--start YYYY-MM-DDTHH:MM:SS" is 27 characters, one over the 26-column cap: the column is
// set to 26, and that row's help starts on its own line indented 30 spaces. --yes has an empty
// Value, so it is a flag, and "--yes=1" is refused as taking no value. Only --seconds and --out
// are required.
const TCommandSyntax kRecordSyntax{
    .Name = "record",
    .Synopsis = "record CONFIG.cfg --seconds N --out DIR [--seed S] [--start YYYY-MM-DDTHH:MM:SS]\n"
                "[--yes] [--board /dev/comediN]",
    .About = "Records N seconds of every subject of CONFIG.cfg on the simulated board, as fast as the\n"
             "machine allows (a simulated day takes seconds or minutes, not a day; the Record window's\n"
             "simulated board runs in real time). Each subject's recording is DIR/NAME.ODF, NAME being its\n"
             "file name in the configuration (Subject1, ...), with NAME.truth.txt (the simulator's state\n"
             "and heart rate of each 10-s epoch), NAME.breathing.txt (its apneas and hypopneas),\n"
             "NAME.online.txt and NAME.rotations.txt (the protocol's online states and motor turns),\n"
             "NAME.EVE (the events of a stimulation protocol) and DIR/outputs.txt (every change of a board\n"
             "output line). Progress, one line per recorded hour, goes to standard error. A subject\n"
             "stopped by a failure (a full disk) keeps its blocks; the exit code is then 1. From a board,\n"
             "the run ends on the board's data, not on the clock: a recording shorter than asked (the\n"
             "board stopped delivering) keeps its blocks, is named, and the exit code is 1.",
    .Options = {{"--seconds", "N", "seconds to record, 1 to 2160000 (25 days)", true},
                {"--out", "DIR", "the folder the recordings go into; it must exist", true},
                {"--seed", "S", "the simulated board's seed, a whole number (default 1)"},
                {"--start", "YYYY-MM-DDTHH:MM:SS",
                 "the simulated clock's start, local time (default: now); every\n"
                 "recording's header carries it as its start"},
                {"--yes", "",
                 "replace earlier recordings of the same names in DIR (any file of\n"
                 "those names, in any case; their other files are moved aside to\n"
                 "NAME.replaced-YYYYMMDD-HHMMSS), and answer OK to the board's\n"
                 "questions before the run (readings it cannot calibrate, a scan\n"
                 "rate that drifts from the clock)"},
                {"--board", "/dev/comediN",
                 "record in real time from this Comedi device instead (no truth or\n"
                 "breathing files; --start is refused with it)"}},
    .Operands = {"CONFIG.cfg"}};

// --percent is a flag and is stored as an argument with an empty value, so TCommandLine::Has finds
// it. The operand may come before or after it.
const TCommandSyntax kHourlySyntax{
    .Name = "hourly",
    .Synopsis = "hourly FILE.slp [--percent]",
    .About = "The hourly summary of a score file, as the Score window's summary grid shows it (tab-separated:\n"
             "hour, Wake, NREMS, REMS, scored seconds), in minutes.",
    .Options = {{"--percent", "", "in percent of the hour instead of minutes"}},
    .Operands = {"FILE.slp"}};

// Every option is optional, so "spectra REC.ODF" alone parses. Its --window and --size share their
// names with spectrum's options, but each syntax lists its own values, and Find looks only in this
// command's Options.
const TCommandSyntax kSpectraSyntax{
    .Name = "spectra",
    .Synopsis = "spectra REC.ODF [--epoch-seconds S] [--window NAME] [--size W] [--yes]",
    .About = "The epoch spectra of a recording into REC.PDD, as \"Auto FFT\" writes them, each channel over its\n"
             "stored band; a summary as JSON. A recording without one whole epoch is refused.",
    .Options = {kEpochSeconds,
                {"--window", "NAME", "Blackman, Hanning, Gauss, Hamming, Rectangle or Triangle (default Hanning)"},
                {"--size", "W", "samples per window: 64, 128, 256, 512 or 1024 (default 256)"},
                {"--yes", "",
                 "take a new epoch length for a score that holds states (the score file\n"
                 "is then rewritten at that length over the recording's epochs)"}},
    .Operands = {"REC.ODF"}};

// The value name "EMG|ACT" shows in the help row "--type EMG|ACT" as typed; the parser accepts any
// word as the value. The options appear in the help in this order, followed by the "-h, --help"
// row that HelpText adds to every command.
const TCommandSyntax kAutoscoreSyntax{
    .Name = "autoscore",
    .Synopsis = "autoscore REC.ODF [--type EMG|ACT] [--epoch-seconds S] [--yes]",
    .About = "Scores the whole recording automatically into REC.slp (created when missing), as \"Auto EMG\"\n"
             "and \"Auto Act\" do; a summary as JSON. Without --yes a run that would replace epochs scored by\n"
             "hand, or change the epoch length of a score that holds states, is refused and changes nothing.",
    .Options = {{"--type", "EMG|ACT", "score on the EMG channels (default) or the piezo (PZA) channels"},
                kEpochSeconds,
                {"--yes", "",
                 "answer OK to the Score window's questions (a new epoch length, hand\n"
                 "scoring replaced)"}},
    .Operands = {"REC.ODF"}};

// The synopsis spans seven lines, six of them continued with a four-space indent, and this whole
// usage is printed again under every refusal of the command. No option is required, so the parser
// needs only CONFIG.cfg. In the help, "--control-window-minutes C" is exactly 26 characters, the
// cap, so it stays on one line. "--allowance-mode time|baseline" is 30, so its help moves to the
// next line.
const TCommandSyntax kProtocolSyntax{
    .Name = "protocol",
    .Synopsis = "protocol CONFIG.cfg\n"
                "[--type none|tsd|rsd|fragmentation|wake-stim|nrems-stim|rems-stim|sleep-stim]\n"
                "[--block-minutes B] [--control-window-minutes C] [--allowance-mode time|baseline]\n"
                "[--allowance P | P1,P2,...] [--latency D:H:M] [--duration D:H:M] [--motor-length N]\n"
                "[--direction random|semi-random|left|right] [--pairs default | 1:sd:2,2:control:1,...]\n"
                "[--do-mode 1|2] [--pulse-ms N] [--timeout-s N] [--override 3,5] [--criteria FILE.ASC]\n"
                "[--scoring eeg|activity]",
    .About = "Applies a sleep-deprivation or stimulation protocol to a configuration as the protocol window's\n"
             "\"OK\" does; the window-only settings go into CONFIG.cfg.protocol. The configuration's own\n"
             "protocol is kept (its type too, without --type) and only the options given change; a new\n"
             "configuration starts from the window's defaults, given below. A bad value changes neither file.\n"
             "The latency delays deprivation and stimulation alike: with the default of a day a recording\n"
             "shorter than a day gets no motor turn and no stimulation event (--latency 0:0:0 starts them\n"
             "at once).",
    .Options = {{"--type", "TYPE",
                 "none, tsd, rsd, fragmentation, wake-stim, nrems-stim, rems-stim or\n"
                 "sleep-stim (default: the configuration's; none for a new one)"},
                {"--block-minutes", "B", "the SD block: 60, 80, 90, 120, 160, 180, 240, 360, 480, 720 or 1440\n"
                 "(default 120)"},
                {"--control-window-minutes", "C", "the control window: 5 to 120 minutes, and at most the block\n"
                 "(default 12)"},
                {"--allowance-mode", "time|baseline", "\"% of Time\" or \"% of Baseline\" (default time)"},
                {"--allowance", "P|P1,P2,...",
                 "the % of time to sleep, 0 to 100: one for every block, or one per\n"
                 "block of the day (default 60 in the blocks of the first half of the\n"
                 "day, \"Light\", 20 in the others, \"Dark\")"},
                {"--latency", "D:H:M", "the SD latency: 0 to 20 days, 0 to 23 hours, 0 to 59 minutes\n"
                 "(default 1:0:0, a day)"},
                {"--duration", "D:H:M", "the SD duration, in the same ranges (default 1:0:0)"},
                {"--motor-length", "N", "the rotation length in 100 ms, 5 to 600 (default 20, 2 s)"},
                {"--direction", "RULE", "random, semi-random, left or right (default semi-random)"},
                {"--pairs", "PAIRS",
                 "default, or SUBJECT:sd|control:PARTNER,... (subjects from 1, each\n"
                 "once; the others keep their pairs; a PARTNER of 0 is none: that\n"
                 "subject is unpaired, as for an odd subject count); default: default,\n"
                 "each odd subject deprived, paired with the next as its control (the\n"
                 "last of an odd count deprived with none)"},
                {"--do-mode", "1|2", "the digital out mode (default 2)"},
                {"--pulse-ms", "N", "the mode 1 pulse duration, 10 to 2000 ms (default 1000)"},
                {"--timeout-s", "N", "the stimulation time out, 2 to 1000 s (default 2)"},
                {"--override", "3,5", "the subjects (from 1) whose stimulation is overridden (default none)"},
                {"--criteria", "FILE.ASC", "a criteria file for the online scoring"},
                {"--scoring", "eeg|activity", "EEG-based or activity-based online scoring (default eeg)"}},
    .Operands = {"CONFIG.cfg"}};

// --format and --out are required. Here --to is the range's end; names are matched whole, so it
// never matches append's --to-time. The parser does not split the --channels value: "1,3" reaches
// the command as a single word.
const TCommandSyntax kExtractSyntax{
    .Name = "extract",
    .Synopsis = "extract REC.ODF --format odf|header|dat|txt|rsp|edf [--from D:H:M:S]\n"
                "[--to D:H:M:S] [--channels 1,3] --out FILE [--yes]",
    .About = "Writes a range and set of analog channels of a recording as the Original Data window does: a\n"
             "new recording, its header alone, raw samples, text, the respiration text (one 16-bit channel)\n"
             "or EDF; a summary as JSON. A refused output leaves no file. A new recording (odf, header)\n"
             "where a recording of that name, or its score, spectra, event log or video, exists is\n"
             "refused without --yes.",
    .Options = {{"--format", "FORMAT", "odf, header, dat, txt, rsp or edf", true},
                {"--from", "D:H:M:S", "the range's start (default: the recording's start)"},
                {"--to", "D:H:M:S", "the range's end (default: the recording's end)"},
                {"--channels", "1,3", "the analog channels, numbered from 1 (default: all)"},
                {"--out", "FILE", "the file written", true},
                {"--yes", "",
                 "with odf or header, replace a recording of that name (its score,\n"
                 "spectra, event log and video, in any case, are moved aside to\n"
                 "NAME.replaced-YYYYMMDD-HHMMSS, as record --yes does)"}},
    .Operands = {"REC.ODF"}};

// Here --to names the target and is required, while --to-time is the range's end. Whole-name
// matching keeps the two apart in both directions. "--to=T.ODF" also works, because a "--" word is
// split at its first '='.
const TCommandSyntax kAppendSyntax{
    .Name = "append",
    .Synopsis = "append REC.ODF --to TARGET.ODF [--from D:H:M:S] [--to-time D:H:M:S]\n"
                "[--channels 1,3] [--yes]",
    .About = "Adds a range and set of channels of a recording to a recording made with the same channels and\n"
             "block length, all or nothing: an append that fails or is stopped adds nothing (a stopped one\n"
             "is undone by the next append or repair of the target, which says so). A missing target is\n"
             "created with its header; a mismatched one is refused untouched. The summary (JSON) is\n"
             "printed before the append takes effect: when standard output fails, nothing is appended.",
    .Options = {{"--to", "TARGET.ODF", "the recording added to", true},
                {"--from", "D:H:M:S", "the range's start (default: the recording's start)"},
                {"--to-time", "D:H:M:S", "the range's end (default: the recording's end)"},
                {"--channels", "1,3", "the analog channels, numbered from 1 (default: all)"},
                {"--yes", "",
                 "create a missing TARGET.ODF where a score, spectra, event log or\n"
                 "video of its name exist (they are moved aside, as record --yes does)"}},
    .Operands = {"REC.ODF"}};

// Only the operand and the help: every option word other than -h or --help is refused, and a
// second file word is an unexpected argument.
const TCommandSyntax kRepairSyntax{
    .Name = "repair",
    .Synopsis = "repair TARGET.ODF",
    .About = "Undoes an append to a recording that was stopped (killed): cuts it back to its length before\n"
             "that append. A recording that ends inside a data block otherwise is cut back to its last\n"
             "whole block. Says how many bytes it dropped; a recording that ends with a whole block is\n"
             "left as it is. The next append does the same by itself.",
    .Operands = {"TARGET.ODF"}};

// One FILE operand and no options, so any further word is refused.
const TCommandSyntax kScoreListSyntax{
    .Name = "score-list",
    .Synopsis = "score-list FILE",
    .About = "The score list of a .slp or .SCR file as the Score/SEF List window saves it.",
    .Operands = {"FILE"}};

// Same shape as score-list: one FILE operand, no options.
const TCommandSyntax kSefListSyntax{
    .Name = "sef-list",
    .Synopsis = "sef-list FILE",
    .About = "The SEF list of a .PDD or .FFT file: SEF50 to SEF95 per epoch, with the states of the score\n"
             "file beside it in \"State\".",
    .Operands = {"FILE"}};

// --block-minutes is required; leaving it out gives "missing option '--block-minutes D'", with the
// value name appended by the required-option check.
const TCommandSyntax kStimSummarySyntax{
    .Name = "stim-summary",
    .Synopsis = "stim-summary REC.ODF --block-minutes D",
    .About = "REC.slp listed with the stimulated seconds of each epoch (from REC.EVE), the event list, and the\n"
             "block summary. Exits with 1 when there is no event log.",
    .Options = {{"--block-minutes", "D", "the summary's block length in minutes, 1 or more", true}},
    .Operands = {"REC.ODF"}};

// No option is marked required, Operands is empty and MoreOperands is set, so the parser accepts
// any number of .PDD words, none included. It checks neither --hours, --bands nor --group itself.
// --group takes a value: in "--group A x.PDD" the word A is its name and x.PDD an operand.
// Arguments keeps the typed order, so each file follows the --group it belongs to. OperandsHelp is
// printed below About in the help.
const TCommandSyntax kFFTSummarySyntax{
    .Name = "fft-summary",
    .Synopsis = "fft-summary --hours T --block-minutes D [--high-bin H] --bands L-H,...\n"
                "[--mode absolute|relative|normalized] [--noise DC,DCPCT,HALF,HALFPCT]\n"
                "[--delay-minutes X] [--channel C] --group NAME [--baseline] A.PDD ...\n"
                "[--group ...] [--out FILE] [--json]",
    .About = "The group FFT summary of spectral files, each paired with the score file beside it: the results\n"
             "table, an empty line, then the statistics sheet, as the window saves them.",
    .Options = {{"--hours", "T", "hours analysed, 1 to 8784"},
                {"--block-minutes", "D", "the block length in minutes, 1 or more"},
                {"--high-bin", "H", "the last bin of the total power (default 101)"},
                {"--bands", "L-H,...", "the bands, 1-based inclusive bins such as 1-8,9-16"},
                {"--mode", "MODE", "absolute (default), relative or normalized power"},
                {"--noise", "DC,DCPCT,HALF,HALFPCT", "the noise limits, four numbers"},
                {"--delay-minutes", "X", "minutes skipped at the start (default 0)"},
                {"--channel", "C", "the channel, from 1 (default 1)"},
                {"--group", "NAME", "starts a group; the .PDD files after it are its subjects"},
                {"--baseline", "", "the current group is the baseline"},
                {"--out", "FILE", "write the table into FILE instead of standard output"},
                {"--json", "", "every value as JSON instead of the table"}},
    .MoreOperands = true,
    .OperandsHelp = "A.PDD ...: the spectral files of the group named before them."};

// Unlike fft-summary's, --group here is a flag (empty Value) and is required. The files after it
// are operands, accepted because MoreOperands is set, so "--group a.slp b.slp" gives one flag and
// two operands, in that order. "--group=x" is refused as taking no value. The required-option
// message names just "--group", since there is no value name.
const TCommandSyntax kSleepSummarySyntax{
    .Name = "sleep-summary",
    .Synopsis = "sleep-summary --length-minutes T --block-minutes D [--delay-minutes X]\n"
                "[--cluster-epochs W,N,R] --group a.slp b.slp [--group c.slp ...]\n"
                "[--out FILE] [--json]",
    .About = "The group sleep summary of score files, one group per --group. Without --json: the summary\n"
             "table as the window's \"Save Summary as Text File\" writes it. A score file that cannot be\n"
             "read is named on standard error and left out; the exit code is then 1.",
    .Options = {{"--length-minutes", "T", "minutes analysed", true},
                {"--block-minutes", "D", "the block length in minutes", true},
                {"--delay-minutes", "X", "minutes skipped at the start, 0 or more (default 0)"},
                {"--cluster-epochs", "W,N,R", "the cluster intervals in epochs of Wake, NREMS, REMS (default 18,18,18)"},
                {"--group", "", "starts a group; the score files after it are its subjects", true},
                {"--out", "FILE", "write the table into FILE instead of standard output"},
                {"--json", "", "every value as JSON instead of the table"}},
    .MoreOperands = true,
    .OperandsHelp = "a.slp ...: the score files of the group started before them."};

// The only syntax with no operands and MoreOperands false, so any non-option word is refused as an
// unexpected argument. All four options are valued and required, and each help row ends with "
// (required)".
const TCommandSyntax kFirSyntax{
    .Name = "fir",
    .Synopsis = "fir --rate R --taps N --low F1 --high F2",
    .About = "FIR filter coefficients (Hamming windowed sinc) as JSON. The kind follows the cut-offs in Hz:\n"
             "low 0 low-pass, high = R/2 high-pass, low < high band-pass, low > high band-stop.",
    .Options = {{"--rate", "R", "the sampling rate, 1 to 4096 Hz", true},
                {"--taps", "N", "the filter length, 3 to 999 (an even N designs N + 1 taps)", true},
                {"--low", "F1", "the low cut-off, 0 to R/2 Hz", true},
                {"--high", "F2", "the high cut-off, 0 to R/2 Hz", true}}};

// Its single option is optional, so "emg-microsegments REC.ODF" alone parses.
const TCommandSyntax kEmgMicrosegmentsSyntax{
    .Name = "emg-microsegments",
    .Synopsis = "emg-microsegments REC.ODF [--microsegments M]",
    .About = "EMG microsegment activity per state (Wake, NREMS, REMS) of the last EMG channel over the whole\n"
             "score, as JSON.",
    .Options = {{"--microsegments", "M", "microsegments per epoch: 2, 5, 10, 20 (default) or 40"}},
    .Operands = {"REC.ODF"}};

// --epoch is required; the shared kEpochSeconds and --microsegments are optional. "--epoch -1"
// still parses, since only words starting with "--" are refused as values.
const TCommandSyntax kMeasureSyntax{
    .Name = "measure",
    .Synopsis = "measure REC.ODF --epoch N [--epoch-seconds S] [--microsegments M]",
    .About = "The detail view's measurements of one epoch of every analog channel as JSON, with the\n"
             "microsegment table of EMG channels and the cycle table of ECG channels. Nothing is written.",
    .Options = {{"--epoch", "N", "the epoch, from 0", true},
                kEpochSeconds,
                {"--microsegments", "M", "microsegments per epoch, 1 or more (default 20)"}},
    .Operands = {"REC.ODF"}};

// Two options written in one line: the required --epoch and the shared kEpochSeconds.
const TCommandSyntax kCorrelateSyntax{
    .Name = "correlate",
    .Synopsis = "correlate REC.ODF --epoch N [--epoch-seconds S]",
    .About = "r, t and z of every pair of analog channels over 1,280 samples from the start of an epoch, as\n"
             "JSON. Nothing is written.",
    .Options = {{"--epoch", "N", "the epoch, from 0", true}, kEpochSeconds},
    .Operands = {"REC.ODF"}};

// The synopsis wraps over three lines, the last holding only "[--yes]". The widest help row,
// "--save apnea|hypopnea" at 21 characters, sets the help column, so no row moves its help onto a
// new line.
const TCommandSyntax kRespirationSyntax{
    .Name = "respiration",
    .Synopsis = "respiration REC.ODF [--type EMG|PZA] [--apnea-ms N] [--hypopnea-ms N]\n"
                "[--apnea-percent P] [--hypopnea-percent P] [--epoch-seconds S] [--save apnea|hypopnea]\n"
                "[--yes]",
    .About = "The respiration window's \"Run\": the recording scored automatically into REC.slp, then the\n"
             "apneas and hypopneas of its NREMS epochs on its last respiration channel, as JSON.",
    .Options = {{"--type", "EMG|PZA", "score on the piezo (PZA, default) or the EMG channels"},
                {"--apnea-ms", "N", "an apnea's minimum length, 500 to 3000 ms (default 1000)"},
                {"--hypopnea-ms", "N", "a hypopnea's minimum length, 500 to 3000 ms (default 1000)"},
                {"--apnea-percent", "P", "an apnea is below 1 to 25 % of the mean amplitude (default 20)"},
                {"--hypopnea-percent", "P", "a hypopnea is below 25 to 60 % of the mean amplitude (default 40)"},
                kEpochSeconds,
                {"--save", "apnea|hypopnea", "save that table beside the recording as REC.Txt"},
                {"--yes", "",
                 "replace epochs scored by hand, a score's epoch length, or an existing\n"
                 "REC.Txt"}},
    .Operands = {"REC.ODF"}};

// This --seconds is a different option from record's: each syntax's Find looks only at its own
// Options. Only --epoch is required.
const TCommandSyntax kHrvSyntax{
    .Name = "hrv",
    .Synopsis = "hrv REC.ODF --epoch N [--epoch-seconds S] [--seconds L]",
    .About = "The \"ECG - HRV\" window's analysis of the first ECG channel from an epoch on, as JSON: the\n"
             "beats, their means and the heart rate. Nothing is written.",
    .Options = {{"--epoch", "N", "the epoch, from 0", true},
                kEpochSeconds,
                {"--seconds", "L", "seconds analysed: 10, 20, ... or 120 (default 120)"}},
    .Operands = {"REC.ODF"}};

// Pairs each syntax with the function that runs it. The vector is a function-local static, built
// on the first call and shared by every later one. It holds the addresses of the syntaxes above,
// which live for the whole program. A new command needs its syntax, an entry here and, separately,
// its lines in ProgramUsageText.
const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands = {
        {&kNewConfigSyntax, NewConfigCommand},     {&kInfoSyntax, InfoCommand},
        {&kSpectrumSyntax, SpectrumCommand},       {&kRecordSyntax, RecordCommand},
        {&kHourlySyntax, HourlyCommand},           {&kSpectraSyntax, SpectraCommand},
        {&kAutoscoreSyntax, AutoscoreCommand},     {&kProtocolSyntax, ProtocolCommand},
        {&kExtractSyntax, ExtractCommand},         {&kAppendSyntax, AppendCommand},
        {&kRepairSyntax, RepairCommand},
        {&kScoreListSyntax, ScoreListCommand},     {&kSefListSyntax, SefListCommand},
        {&kStimSummarySyntax, StimSummaryCommand}, {&kFFTSummarySyntax, FFTSummaryCommand},
        {&kSleepSummarySyntax, SleepSummaryCommand}, {&kFirSyntax, FirCommand},
        {&kEmgMicrosegmentsSyntax, EmgMicrosegmentsCommand}, {&kMeasureSyntax, MeasureCommand},
        {&kCorrelateSyntax, CorrelateCommand},     {&kRespirationSyntax, RespirationCommand},
        {&kHrvSyntax, HrvCommand},
    };
    return commands;
}

// Written by hand rather than built from the syntaxes above, so a command or option changed there
// must also be changed here to keep the two alike.
std::string ProgramUsageText() {
    // The descriptions are aligned at column 36 by hand. A command line shorter than that is
    // followed on the same line by its description; a longer one has its description on the next
    // line after 36 spaces.
    return "usage: korvalin-cli COMMAND [ARGS]\n"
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
           "          [--channels 1,3] --out FILE [--yes]\n"
           "                                    write a range and channels of a recording out\n"
           "  append REC.ODF --to TARGET.ODF [--from D:H:M:S] [--to-time D:H:M:S] [--channels 1,3]\n"
           "         [--yes]                    add a range and channels of a recording to TARGET.ODF\n"
           "  repair TARGET.ODF                 undo a stopped append to TARGET.ODF\n"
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
           "  respiration REC.ODF [--type EMG|PZA] [--apnea-ms N] [--hypopnea-ms N] [--apnea-percent P] "
           "[--hypopnea-percent P] [--epoch-seconds S] [--save apnea|hypopnea] [--yes]\n"
           "                                    score automatically, then the apneas and hypopneas in NREMS as JSON\n"
           "  hrv REC.ODF --epoch N [--epoch-seconds S] [--seconds L]\n"
           "                                    the ECG - HRV window's beats of L s (120) from epoch N as JSON\n"
           "\n"
           "  korvalin-cli COMMAND --help, korvalin-cli help COMMAND\n"
           "                                    the usage, options and defaults of one command\n"
           "  korvalin-cli --version            the program's version\n";
}

// Prints the whole program's usage on standard error and returns 2, the same exit code as a
// refused command line.
int Usage() {
    std::fputs(ProgramUsageText().c_str(), stderr);
    return 2;
}

// The line ends with a newline, so it can be printed as it is.
std::string VersionText() { return std::string("korvalin-cli ") + ProgramVersion() + "\n"; }

}  // namespace korvalin::cli
