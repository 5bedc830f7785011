// How the core asks the user something: a title, a text and the buttons to
// offer. The program answers with a message box, tests with scripted answers.
#pragma once

#include <string>

namespace korvalin {

enum class TPromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class TPromptAnswer { Ok, Cancel, Yes, No };

class IPrompt {
public:
    virtual ~IPrompt() = default;
    virtual TPromptAnswer Ask(const std::string& title, const std::string& text, TPromptButtons buttons) = 0;
    void Notify(const std::string& title, const std::string& text) { Ask(title, text, TPromptButtons::Ok); }
};

// Message box titles used across the program.
inline constexpr const char* kErrorTitle = "Error Message";         // Record window, bad input
inline constexpr const char* kErrorTitleLower = "Error message";    // Score window, summaries, lists, exports
inline constexpr const char* kMessageTitle = "Message";             // questions and notices

}  // namespace korvalin
