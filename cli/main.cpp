// korvalin-cli: the core without windows, for tests, benchmarks and batch checks.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "Commands.h"

namespace korvalin::cli {

// Any title equal to either spelling of the error title counts as an error and is kept in
// LastError. While HoldErrors is set, errors are queued in Held instead of printed, and every
// other notice goes straight to standard error. The answer is always Ok, so a question asked here
// goes on as accepted without waiting for input.
TPromptAnswer TStderrPrompt::Ask(const std::string& title, const std::string& text, TPromptButtons) {
    const bool error = title == kErrorTitle || title == kErrorTitleLower;
    if (error) LastError = text;
    if (error && HoldErrors) Held.emplace_back(title, text);
    else std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return TPromptAnswer::Ok;
}

// Prints each held error except those whose text equals `except`, then stops holding, so later
// errors print at once.
void TStderrPrompt::Release(const std::string& except) {
    for (const auto& [title, text] : Held)
        if (text != except) std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    Held.clear();
    HoldErrors = false;
}

// Releasing with `message` drops the held copy of that same text, so the final message shows once,
// with the "korvalin-cli:" prefix from Fail.
int TStderrPrompt::FailWith(const std::string& message) {
    Release(message);
    return Fail(message);
}

// Exit code 1 is for a command that failed; usage mistakes below return 2 instead.
int Fail(const std::string& message) {
    std::fprintf(stderr, "korvalin-cli: %s\n", message.c_str());
    return 1;
}

// Joins the lines of `text` into one line. The separator depends on the word that starts the next
// line. For example, "Cannot open data file\nNo space left" becomes "Cannot open data file: No
// space left", because "No" is all letters and capitalised. "Cannot open\nData.ODF" becomes
// "Cannot open Data.ODF", because the '.' makes that word a name.
std::string OneLine(const std::string& text) {
    std::string line;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
        line += text.substr(from, at - from);
        // A sentence starts with a word of letters alone, capitalised; a
        // file name with the name.
        const std::size_t next = at + 1;
        const std::size_t space = text.find(' ', next);
        const std::string word = text.substr(next, space == std::string::npos ? std::string::npos : space - next);
        const bool sentence = !word.empty() && std::isupper(static_cast<unsigned char>(word[0])) &&
                              std::all_of(word.begin(), word.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
        line += sentence ? ": " : " ";
    }
    // The part after the last newline is added unchanged; text without a newline comes back as it
    // is.
    return line + text.substr(from);
}

// For example, BadValue("the rate must be a number", "x") prints "korvalin-cli: the rate must be a
// number, not 'x'" and returns 1.
int BadValue(const std::string& why, const std::string& value) { return Fail(why + ", not '" + value + "'"); }

namespace {

// Linear search on each command's syntax name; the first match wins, and the result is null when
// no name matches.
const TCommand* FindCommand(const std::string& name) {
    for (const TCommand& c : Commands())
        if (c.Syntax->Name == name) return &c;
    return nullptr;
}

int UnknownCommand(const std::string& word) {
    std::fprintf(stderr,
                 "korvalin-cli: unknown command '%s'\nusage: korvalin-cli COMMAND [ARGS]\n"
                 "Run 'korvalin-cli --help' for the commands.\n",
                 word.c_str());
    // 2 is the exit code for a usage mistake, the same one the option and argument checks in main
    // return.
    return 2;
}

}  // namespace

}  // namespace korvalin::cli

int main(int argc, char** argv) {
    using namespace korvalin::cli;
    if (argc < 2) return Usage();
    const std::string first = argv[1];
    // "help", "-h" and "--help" take at most one further word, the command whose help is printed.
    if (first == "--help" || first == "-h" || first == "help") {
        if (argc > 2) {
            if (argc > 3) {
                std::fprintf(stderr, "korvalin-cli %s: unexpected argument '%s'\nusage: korvalin-cli help [COMMAND]\n",
                             argv[1], argv[3]);
                return 2;
            }
            const std::string word = argv[2];
            // "help --help" and "help -h" print the program's usage, not a command's help.
            if (word == "--help" || word == "-h") return PrintStandardOutput(ProgramUsageText());
            const TCommand* command = FindCommand(word);
            if (!command) return UnknownCommand(argv[2]);
            return PrintStandardOutput(command->Syntax->HelpText());
        }
        return PrintStandardOutput(ProgramUsageText());
    }
    if (first == "--version") return PrintStandardOutput(VersionText());
    const TCommand* command = FindCommand(first);
    if (!command) {
        // A word that starts with '-' is reported as an option; a lone "-" falls through to the
        // unknown-command message.
        if (first.size() > 1 && first[0] == '-') {
            std::fprintf(stderr, "korvalin-cli: unknown option '%s'\nusage: korvalin-cli COMMAND [ARGS]\n"
                                 "Run 'korvalin-cli --help' for the commands.\n", first.c_str());
            return 2;
        }
        return UnknownCommand(first);
    }
    TCommandLine line;
    // A negative result means the arguments parsed. Zero or more ends the program with that code,
    // for example after printed help or a bad argument.
    if (const int code = ParseCommandLine(*command->Syntax, TArgs(argv + 2, argv + argc), line); code >= 0) return code;
    // Whatever a command printed by other means is on its way, or its failure told.
    return FinishStandardOutput(command->Run(line));
}
