// A prompt that answers from a script and remembers what it was asked.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common/Prompt.h"

namespace korvalin::test {

class TScriptedPrompt : public IPrompt {
public:
    struct TQuestion {
        std::string Title, Text;
        TPromptButtons Buttons;
    };
    std::deque<TPromptAnswer> Answers;  // consumed in order; Ok when empty
    std::vector<TQuestion> Asked;

    TPromptAnswer Ask(const std::string& title, const std::string& text, TPromptButtons buttons) override {
        Asked.push_back({title, text, buttons});
        if (Answers.empty()) return TPromptAnswer::Ok;
        const TPromptAnswer a = Answers.front();
        Answers.pop_front();
        return a;
    }
    bool WasAsked(const std::string& text) const {
        for (const auto& q : Asked)
            if (q.Text == text) return true;
        return false;
    }
};

}  // namespace korvalin::test
