/*
 * Questions take one of three routes: forwarded to another prompt, answered from a test script, or
 * shown as a modal QMessageBox owned by the asking widget's window. Ask uses the prompt's own
 * owner, and AskFor lets the caller name the raising widget. BeforeAsk runs before any route is
 * chosen, so a window comes in front even when the answer is scripted or forwarded.
 */
#include "widgets/MessagePrompt.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>

#include "widgets/DialogOwner.h"

using korvalin::TPromptAnswer;
using korvalin::TPromptButtons;

QWidget* TMessagePrompt::OwnerWindow() const { return TDialogOwner::WindowOf(Owner.data()); }

namespace {

// A text taller than the room its screen gives (the question before a re-
// recording of 32 subjects names every file it moves aside) scrolls inside the
// box, so that the box and its buttons stay on the screen.
void FitToScreen(QMessageBox& box, const QWidget* owner) {
    // Without an owner, the primary screen is measured.
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    // The label and grid are QMessageBox internals found by object name and by type. When either
    // is missing, the box is left as it is.
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (screen == nullptr || label == nullptr || grid == nullptr) return;
    // Example: an available height of 1000 pixels gives the text 600 pixels before it scrolls.
    const int room = screen->availableGeometry().height() * 3 / 5;
    // The text's width in a message box: half the screen, at most 500 pixels.
    const int width = std::min(screen->availableGeometry().width() / 2, 500);
    // Wrapped as the box wraps it (the label itself wraps only once shown).
    const QRect wrapped = label->fontMetrics().boundingRect(QRect(0, 0, width, 0),
                                                            Qt::TextWordWrap | Qt::TextWrapAnywhere, label->text());
    if (wrapped.height() <= room) return;
    const int index = grid->indexOf(label);
    if (index < 0) return;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    // The scroll area takes the label's grid cell, span included, so the icon and buttons keep
    // their places.
    grid->removeWidget(label);
    auto* scroll = new QScrollArea(&box);
    scroll->setObjectName("MessageScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    label->setWordWrap(true);
    scroll->setWidget(label);
    scroll->setFixedSize(width, room);
    grid->addWidget(scroll, row, column, rows, columns);
}

}  // namespace

TPromptAnswer TMessagePrompt::Ask(const std::string& title, const std::string& text, TPromptButtons buttons) {
    return AskFor(Owner.data(), title, text, buttons);
}

TPromptAnswer TMessagePrompt::AskFor(QWidget* raiser, const std::string& title, const std::string& text,
                                     TPromptButtons buttons) {
    if (raiser == nullptr) raiser = Owner.data();
    if (BeforeAsk) BeforeAsk();
    if (Through != nullptr) {
        // Forwarding to another TMessagePrompt keeps the raiser, so the box belongs to this
        // window. Any other prompt kind gets only the title, text and buttons.
        if (auto* boxes = dynamic_cast<TMessagePrompt*>(Through)) return boxes->AskFor(raiser, title, text, buttons);
        return Through->Ask(title, text, buttons);
    }
    QWidget* owner = TDialogOwner::WindowOf(raiser);
    // The scripted route records the owner window as well, so a test can check which window would
    // have owned the box.
    if (Scripted) {
        Asked.push_back({owner, title, text, buttons});
        if (Answers.empty()) return TPromptAnswer::Ok;
        const TPromptAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    // Each TPromptButtons value maps to one set of standard buttons.
    QMessageBox::StandardButtons shown;
    switch (buttons) {
        case TPromptButtons::Ok: shown = QMessageBox::Ok; break;
        case TPromptButtons::OkCancel: shown = QMessageBox::Ok | QMessageBox::Cancel; break;
        case TPromptButtons::YesNo: shown = QMessageBox::Yes | QMessageBox::No; break;
        case TPromptButtons::YesNoCancel: shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    const QString qtitle = QString::fromStdString(title);
    const QString qtext = QString::fromStdString(text);
    // Only the two error titles get a warning icon; every other box shows none.
    QMessageBox box(title == korvalin::kErrorTitle || title == korvalin::kErrorTitleLower ? QMessageBox::Warning
                                                                                            : QMessageBox::NoIcon,
                    qtitle, qtext, shown, owner);
    // Ownership and screen fitting are both done before exec, which shows the box and blocks until
    // it closes.
    TDialogOwner::Adopt(box, owner);
    FitToScreen(box, owner);
    switch (box.exec()) {
        case QMessageBox::Ok: return TPromptAnswer::Ok;
        case QMessageBox::Yes: return TPromptAnswer::Yes;
        case QMessageBox::No: return TPromptAnswer::No;
        // Cancel and any other result of exec map to Cancel.
        default: return TPromptAnswer::Cancel;
    }
}
