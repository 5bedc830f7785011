// The program's answer to the core's questions: a message box with the
// title, the text and the buttons asked for, owned by the window that asks
// (modal to it and in front of it, stay-on-top windows included).
//
// Each window asks through a prompt of its own: either a box of its own, or
// a window's prompt over the program's prompt (TMessagePrompt(through,
// window)), which shows the box owned by that window. A window's prompt over
// another kind of prompt (a test's script) hands the question on as it is.
#pragma once

#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/Prompt.h"

class TMessagePrompt : public korvalin::IPrompt {
public:
    explicit TMessagePrompt(QWidget* owner = nullptr) : Owner(owner) {}
    TMessagePrompt(korvalin::IPrompt& through, QWidget* owner) : Through(&through), Owner(owner) {}

    korvalin::TPromptAnswer Ask(const std::string& title, const std::string& text,
                                korvalin::TPromptButtons buttons) override;
    // The box owned by `raiser`'s window.
    korvalin::TPromptAnswer AskFor(QWidget* raiser, const std::string& title, const std::string& text,
                                   korvalin::TPromptButtons buttons);

    void SetOwner(QWidget* owner) { Owner = owner; }
    QWidget* OwnerWindow() const;
    // Called before every question: a window that asks about itself comes
    // in front first (the user may have put another in front meanwhile).
    std::function<void()> BeforeAsk;

    // ---- tests: answers from a script instead of boxes
    struct TAsked {
        QPointer<QWidget> Owner;  // the window that owned the box
        std::string Title, Text;
        korvalin::TPromptButtons Buttons;
    };
    // From now on questions are answered from `Answers` (Ok when empty)
    // without a box, and remembered in `Asked` with their owner.
    void Script() { Scripted = true; }
    std::deque<korvalin::TPromptAnswer> Answers;
    std::vector<TAsked> Asked;

private:
    korvalin::IPrompt* Through = nullptr;
    QPointer<QWidget> Owner;
    bool Scripted = false;
};
