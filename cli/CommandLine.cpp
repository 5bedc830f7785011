/*
 * Parses the words after a command's name against that command's TCommandSyntax, and turns the
 * syntax into usage and help text. ParseCommandLine first scans for a help request. It then walks
 * the words once, adding each option and operand to TCommandLine::Arguments in the order typed.
 * Last, it checks that every named operand and every required option arrived. Each refusal goes
 * through RefuseCommandLine, which prints the message and the usage on standard error and returns
 * 2; -1 tells the caller to run the command. TCommandLine keeps a pointer to the syntax, so the
 * syntax must outlive the line.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cstdio>

#include "StandardOutput.h"

namespace korvalin::cli {

namespace {

constexpr const char* kProgram = "korvalin-cli";

// Only these two exact words count as help; "-help" or "--HELP" are ordinary option words and are
// refused later as unknown options.
bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

// A word in the place of an option: '-' and something after it ("-" alone
// is an operand, as a file name).
bool IsOptionWord(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// The option and the value written into it ("--out=DIR"); no value: npos.
std::size_t InlineValueAt(const std::string& word) {
    // Only double-dash words carry an inline value: "--out=DIR" gives 5, while "-o=x" gives npos
    // and is looked up whole as a name.
    if (!word.starts_with("--")) return std::string::npos;
    return word.find('=');
}

// Whether the help was asked for: -h or --help where an option may stand
// (not as the value of the option before it, nor after "--").
bool AsksForHelp(const TCommandSyntax& syntax, const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Every word after "--" is an operand, so a later "-h" is a file name, not a help request.
        if (a == "--") return false;
        if (IsHelp(a)) return true;
        // The word after a valued option written without '=' is skipped whatever it is, so "--seed
        // -h" asks for no help and "-h" becomes the seed's value.
        if (!IsOptionWord(a) || InlineValueAt(a) != std::string::npos) continue;
        const TOptionSyntax* option = syntax.Find(a);
        if (option && !option->Value.empty()) ++i;
    }
    return false;
}

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

}  // namespace

// A linear scan where the first option of that name wins; nullptr means the name is unknown to
// this command.
const TOptionSyntax* TCommandSyntax::Find(const std::string& name) const {
    for (const TOptionSyntax& o : Options)
        if (o.Name == name) return &o;
    return nullptr;
}

std::string TCommandSyntax::UsageText() const {
    std::string text = std::string("usage: ") + kProgram + " ";
    for (const char c : Synopsis) {
        text += c;
        // Each continuation line of the synopsis is indented four spaces, so record's second line
        // begins "    [--yes]".
        if (c == '\n') text += "    ";
    }
    return text + "\n";
}

std::string TCommandSyntax::HelpText() const {
    std::string text = UsageText() + "\n" + About + "\n";
    if (!OperandsHelp.empty()) text += "\n" + OperandsHelp + "\n";
    struct TRow {
        std::string Left, Help;
    };
    std::vector<TRow> rows;
    for (const TOptionSyntax& o : Options)
        rows.push_back({o.Name + (o.Value.empty() ? "" : " " + o.Value), o.Help + (o.Required ? " (required)" : "")});
    rows.push_back({"-h, --help", "this help"});
    // For record the rows are "--seconds N" (11), "--board /dev/comediN" (20) and "--start
    // YYYY-MM-DDTHH:MM:SS" (27). The help column is therefore capped at 26, and only the
    // 27-character row breaks.
    constexpr std::size_t kWidest = 26;
    std::size_t width = 0;
    for (const TRow& r : rows) width = std::max(width, std::min(r.Left.size(), kWidest));
    text += "\noptions:\n";
    for (const TRow& r : rows) {
        // The indent is two leading spaces, plus the column width, plus a two-space gap: 30 when
        // the width is 26.
        const std::string indent(2 + width + 2, ' ');
        std::string line = "  " + r.Left;
        // A row wider than the column puts its help on the next line, starting at the help column.
        if (r.Left.size() > width) line += "\n" + indent;
        else line += std::string(width - r.Left.size() + 2, ' ');
        for (const char c : r.Help) {
            line += c;
            // Further help lines after '\n' start under the help column, not at the left margin.
            if (c == '\n') line += indent;
        }
        text += line + "\n";
    }
    return text;
}

std::vector<std::string> TCommandLine::Operands() const {
    std::vector<std::string> words;
    for (const TArgument& a : Arguments)
        if (a.IsOperand()) words.push_back(a.Value);
    return words;
}

bool TCommandLine::Has(const std::string& option) const {
    // Operands carry an empty Option, so Has("") is true whenever any operand was given.
    return std::any_of(Arguments.begin(), Arguments.end(), [&](const TArgument& a) { return a.Option == option; });
}

int TCommandLine::Refuse(const std::string& message) const { return RefuseCommandLine(*Syntax, message); }

int RefuseCommandLine(const TCommandSyntax& syntax, const std::string& message) {
    std::fprintf(stderr, "%s %s: %s\n%sRun '%s %s --help' for more.\n", kProgram, syntax.Name.c_str(), message.c_str(),
                 syntax.UsageText().c_str(), kProgram, syntax.Name.c_str());
    return 2;
}

int ParseCommandLine(const TCommandSyntax& syntax, const std::vector<std::string>& args, TCommandLine& line) {
    // The syntax is set and the old arguments cleared before any return, so the line can be reused
    // and Refuse works whatever the outcome.
    line.Syntax = &syntax;
    line.Arguments.clear();
    // The help check runs over all the words first, so "-h" wins even when other words would be
    // refused.
    if (AsksForHelp(syntax, args)) {
        // Returns whatever PrintStandardOutput gives as the exit code; the header promises 0 for
        // the help.
        return PrintStandardOutput(syntax.HelpText());
    }
    bool operandsOnly = false;
    std::size_t operands = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (operandsOnly || !IsOptionWord(a)) {
            // An operand beyond the named ones is refused unless MoreOperands is set.
            if (operands >= syntax.Operands.size() && !syntax.MoreOperands)
                return RefuseCommandLine(syntax, "unexpected argument " + Quoted(a));
            // Every operand names a file: an empty word is no name.
            if (a.empty())
                return RefuseCommandLine(syntax, (operands < syntax.Operands.size() ? syntax.Operands[operands] + " needs"
                                                                                     : std::string("each file needs")) +
                                                     " a file name, not " + Quoted(a));
            line.Arguments.push_back({"", a});
            ++operands;
            continue;
        }
        // Reached only before the first "--": a second "--" after it is kept as an operand.
        if (a == "--") {
            operandsOnly = true;
            continue;
        }
        const std::size_t equals = InlineValueAt(a);
        const std::string name = equals == std::string::npos ? a : a.substr(0, equals);
        const TOptionSyntax* option = syntax.Find(name);
        // The lookup uses the name without its inline part, so "--out=x" looks up "--out".
        if (!option) return RefuseCommandLine(syntax, "unknown option " + Quoted(name));
        if (option->Value.empty()) {
            if (equals != std::string::npos) return RefuseCommandLine(syntax, "option " + Quoted(name) + " takes no value");
            line.Arguments.push_back({name, ""});
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            // "--out=" gives an empty value, which is accepted here.
            value = a.substr(equals + 1);
        } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
            value = args[++i];
        } else {
            return RefuseCommandLine(syntax, "option " + Quoted(name) + " needs a value (" + option->Value + ")");
        }
        line.Arguments.push_back({name, value});
    }
    // Only the first missing operand is named: with one given out of two, the message names the
    // second.
    if (operands < syntax.Operands.size()) return RefuseCommandLine(syntax, "missing " + syntax.Operands[operands]);
    // Required options are checked in declaration order, and only the first missing one is
    // reported, with its value name when it takes one.
    for (const TOptionSyntax& o : syntax.Options)
        if (o.Required && !line.Has(o.Name)) return RefuseCommandLine(syntax, "missing option " + Quoted(o.Value.empty() ? o.Name : o.Name + " " + o.Value));
    // -1 is the signal to go on with the filled line.
    return -1;
}

}  // namespace korvalin::cli
