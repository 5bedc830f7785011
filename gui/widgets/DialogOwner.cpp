#include "widgets/DialogOwner.h"

#include <QDialog>
#include <QWidget>

QWidget* TDialogOwner::WindowOf(QWidget* raiser) { return raiser ? raiser->window() : nullptr; }

void TDialogOwner::Adopt(QDialog& dialog, QWidget* raiser) {
    QWidget* owner = WindowOf(raiser);
    if (owner == &dialog) owner = nullptr;
    // setParent drops the window flags it is not given: the dialog keeps its own.
    if (dialog.parentWidget() != owner) dialog.setParent(owner, dialog.windowFlags() | Qt::Dialog);
    const bool onTop = owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    dialog.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
}
