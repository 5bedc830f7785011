#include "widgets/MessagePrompt.h"

#include <QMessageBox>

#include "widgets/DialogOwner.h"

using korvalin::TPromptAnswer;
using korvalin::TPromptButtons;

QWidget* TMessagePrompt::OwnerWindow() const { return TDialogOwner::WindowOf(Owner.data()); }

TPromptAnswer TMessagePrompt::Ask(const std::string& title, const std::string& text, TPromptButtons buttons) {
    return AskFor(Owner.data(), title, text, buttons);
}

TPromptAnswer TMessagePrompt::AskFor(QWidget* raiser, const std::string& title, const std::string& text,
                                     TPromptButtons buttons) {
    if (raiser == nullptr) raiser = Owner.data();
    if (Through != nullptr) {
        if (auto* boxes = dynamic_cast<TMessagePrompt*>(Through)) return boxes->AskFor(raiser, title, text, buttons);
        return Through->Ask(title, text, buttons);
    }
    QWidget* owner = TDialogOwner::WindowOf(raiser);
    if (Scripted) {
        Asked.push_back({owner, title, text, buttons});
        if (Answers.empty()) return TPromptAnswer::Ok;
        const TPromptAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    QMessageBox::StandardButtons shown;
    switch (buttons) {
        case TPromptButtons::Ok: shown = QMessageBox::Ok; break;
        case TPromptButtons::OkCancel: shown = QMessageBox::Ok | QMessageBox::Cancel; break;
        case TPromptButtons::YesNo: shown = QMessageBox::Yes | QMessageBox::No; break;
        case TPromptButtons::YesNoCancel: shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    const QString qtitle = QString::fromStdString(title);
    const QString qtext = QString::fromStdString(text);
    QMessageBox box(title == korvalin::kErrorTitle || title == korvalin::kErrorTitleLower ? QMessageBox::Warning
                                                                                            : QMessageBox::NoIcon,
                    qtitle, qtext, shown, owner);
    TDialogOwner::Adopt(box, owner);
    switch (box.exec()) {
        case QMessageBox::Ok: return TPromptAnswer::Ok;
        case QMessageBox::Yes: return TPromptAnswer::Yes;
        case QMessageBox::No: return TPromptAnswer::No;
        default: return TPromptAnswer::Cancel;
    }
}
