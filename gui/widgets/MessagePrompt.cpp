#include "widgets/MessagePrompt.h"

#include <QMessageBox>

using korvalin::TPromptAnswer;
using korvalin::TPromptButtons;

TPromptAnswer TMessagePrompt::Ask(const std::string& title, const std::string& text, TPromptButtons buttons) {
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
                    qtitle, qtext, shown, Parent);
    switch (box.exec()) {
        case QMessageBox::Ok: return TPromptAnswer::Ok;
        case QMessageBox::Yes: return TPromptAnswer::Yes;
        case QMessageBox::No: return TPromptAnswer::No;
        default: return TPromptAnswer::Cancel;
    }
}
