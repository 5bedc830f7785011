#include "widgets/DialogOwner.h"

#include <QDialog>
#include <QWidget>

QWidget* TDialogOwner::WindowOf(QWidget* raiser) {
    QWidget* window = raiser ? raiser->window() : nullptr;
    // A hidden window cannot have a dialog in front of it: the nearest shown
    // window it belongs to takes the dialog.
    while (window && !window->isVisible() && window->parentWidget()) window = window->parentWidget()->window();
    return window;
}

void TDialogOwner::Adopt(QDialog& dialog, QWidget* raiser) {
    QWidget* owner = WindowOf(raiser);
    if (owner == &dialog) owner = nullptr;
    // setParent drops the window flags it is not given: the dialog keeps its own.
    if (dialog.parentWidget() != owner) dialog.setParent(owner, dialog.windowFlags() | Qt::Dialog);
    const bool onTop = owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    dialog.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
}
