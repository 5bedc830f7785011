// Every dialog belongs to the window that raises it: that window is its
// transient parent, the dialog is modal to it and opens in front of it, also
// when the window stays on top of the others (the dialog then stays on top
// too, so a window manager never puts it under its own window).
#pragma once

class QDialog;
class QWidget;

class TDialogOwner {
public:
    // The top-level window of `raiser` (a control, a page or the window
    // itself), or while that window is hidden the nearest shown window it
    // belongs to; nullptr for none.
    static QWidget* WindowOf(QWidget* raiser);

    // Makes `dialog` a dialog of `raiser`'s window: parented to it (keeping
    // the dialog's own flags), modal to it, and staying on top when it does.
    // A dialog without a raiser stays modal to the whole program.
    static void Adopt(QDialog& dialog, QWidget* raiser);
};
