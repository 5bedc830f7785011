#include "widgets/DialogOwner.h"

#include <QApplication>
#include <QDialog>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace {

// The flag a window was made with, kept the first time it is shown in front.
constexpr const char* kMadeOnTop = "korvalinMadeOnTop";

bool StaysOnTop(const QWidget* w) { return w != nullptr && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

// A shown window of the program that stays on top, other than `a` and `b`.
bool OnTopShownBut(const QWidget* a, const QWidget* b) {
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == a || w == b || !w->isVisible() || w->isMinimized() || !StaysOnTop(w)) continue;
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop) return true;
    }
    return false;
}

}  // namespace

QWidget* TDialogOwner::WindowOf(QWidget* raiser) {
    QWidget* window = raiser ? raiser->window() : nullptr;
    // A hidden window cannot have a dialog in front of it: the nearest shown
    // window it belongs to takes the dialog.
    while (window && !window->isVisible() && window->parentWidget()) window = window->parentWidget()->window();
    return window;
}

bool TDialogOwner::OnTopWindowShown(const QWidget* except) { return OnTopShownBut(except, except); }

void TDialogOwner::Adopt(QDialog& dialog, QWidget* raiser) {
    QWidget* owner = WindowOf(raiser);
    if (owner == &dialog) owner = nullptr;
    // setParent drops the window flags it is not given: the dialog keeps its own.
    if (dialog.parentWidget() != owner) dialog.setParent(owner, dialog.windowFlags() | Qt::Dialog);
    // Another shown window stays on top: the dialog must come above it, also
    // when the user clicks it (or any other window of the program) while the
    // dialog waits.
    const bool aboveOthers = OnTopShownBut(owner, &dialog);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, StaysOnTop(owner) || aboveOthers);
    dialog.setWindowModality(owner && !aboveOthers ? Qt::WindowModal : Qt::ApplicationModal);
    if (!aboveOthers) return;
    // Without a transient parent the dialog is a transient of the whole
    // program (its window group): a window manager keeps it above every
    // window of the program, and raises it whichever of them the user
    // clicks. It is still placed over, and owned by, the window that raised it.
    dialog.winId();
    if (QWindow* handle = dialog.windowHandle()) handle->setTransientParent(nullptr);
}

void TDialogOwner::ShowInFront(QWidget& window, bool activate) {
    if (!window.property(kMadeOnTop).isValid()) window.setProperty(kMadeOnTop, StaysOnTop(&window));
    const bool onTop = window.property(kMadeOnTop).toBool() || OnTopWindowShown(&window);
    // A changed flag takes effect when the window is shown again.
    if (StaysOnTop(&window) != onTop) window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    window.show();
    window.raise();
    if (activate) window.activateWindow();
}
