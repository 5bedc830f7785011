// The program's answer to the core's questions: a message box with the
// title, the text and the buttons asked for.
#pragma once

#include "common/Prompt.h"

class QWidget;

class TMessagePrompt : public korvalin::IPrompt {
public:
    explicit TMessagePrompt(QWidget* parent = nullptr) : Parent(parent) {}
    korvalin::TPromptAnswer Ask(const std::string& title, const std::string& text,
                                korvalin::TPromptButtons buttons) override;
    void SetParent(QWidget* parent) { Parent = parent; }

private:
    QWidget* Parent;
};
