// The one option parser of korvalin-cli. Every command describes its
// options and operands in a TCommandSyntax; ParseCommandLine reads the words
// after the command's name by it and gives them back in order, so that a
// command whose grammar depends on the order (files after --group) walks
// them as typed.
//
// The grammar: "--name VALUE" or "--name=VALUE" for an option with a value
// (the next word is its value even when it starts with one '-', as a
// negative number does; a word starting with "--" is no value), "--name"
// for a flag, "-h" or "--help" anywhere for the command's help, "--" to
// end the options (every later word an operand). Any other word starting
// with '-' is an option; names are matched whole ("--to" is not
// "--to-time"). Operands are file names: an empty one is refused. A refusal names the word refused, shows the command's
// usage and exits with 2; the help goes to standard output with exit 0.
#pragma once

#include <string>
#include <vector>

namespace korvalin::cli {

struct TOptionSyntax {
    std::string Name = {};   // "--seconds"
    std::string Value = {};  // what the value is called ("N"); empty for a flag
    std::string Help = {};   // its line in the help; more lines after '\n'
    bool Required = false;
};

struct TCommandSyntax {
    std::string Name = {};      // "record"
    std::string Synopsis = {};  // the usage after "korvalin-cli "; each further line after '\n', indented
    std::string About = {};     // what the command does, for its help
    std::vector<TOptionSyntax> Options = {};
    std::vector<std::string> Operands = {};  // each one required, in order ("REC.ODF")
    bool MoreOperands = false;               // further operands are taken (files after --group)
    std::string OperandsHelp = {};           // what the operands are, for the help

    const TOptionSyntax* Find(const std::string& name) const;
    // "usage: korvalin-cli record ...", every line of the synopsis.
    std::string UsageText() const;
    // The whole help: usage, what it does, the options.
    std::string HelpText() const;
};

struct TArgument {
    std::string Option;  // "--seconds"; empty for an operand
    std::string Value;   // the option's value ("" for a flag), or the operand
    bool IsOperand() const { return Option.empty(); }
};

class TCommandLine {
public:
    const TCommandSyntax* Syntax = nullptr;
    std::vector<TArgument> Arguments;  // as typed

    std::vector<std::string> Operands() const;
    bool Has(const std::string& option) const;
    // Refuses the command line: "korvalin-cli CMD: MESSAGE" and the
    // command's usage on standard error; returns the exit code 2.
    int Refuse(const std::string& message) const;
};

// Reads `args` (the words after the command's name) by `syntax`. Returns -1
// with `line` filled to go on, 0 after printing the help, or 2 after a
// refusal naming the word refused.
int ParseCommandLine(const TCommandSyntax& syntax, const std::vector<std::string>& args, TCommandLine& line);

// "korvalin-cli CMD: MESSAGE" and the usage of `syntax` on standard error; 2.
int RefuseCommandLine(const TCommandSyntax& syntax, const std::string& message);

}  // namespace korvalin::cli
