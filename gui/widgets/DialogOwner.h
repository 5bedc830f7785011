// Every dialog belongs to the window that raises it: that window is its
// parent, the dialog is modal to it and opens in front of it, also when the
// window stays on top of the others (the dialog then stays on top too, so a
// window manager never puts it under its own window).
//
// No dialog and no window opened by a command is ever below a visible
// window of the program: while any other window that stays on top is shown
// (a tool window, a list, the calibration window), a dialog stays on top
// above all of them, also when the user clicks one of them while it waits,
// and a window a command opens then stays on top too, shown in front.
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
    // the dialog's own flags, placed over it), modal to it, and staying on
    // top when it does. While another shown window of the program stays on
    // top, the dialog stays on top too, is modal to the whole program and is
    // a transient of the program's window group rather than of one window,
    // so that a window manager keeps it above all of them, whichever the
    // user clicks. A dialog without a raiser stays modal to the whole program.
    static void Adopt(QDialog& dialog, QWidget* raiser);

    // Shows `window` (a window of its own that a command opens) in front of
    // every window of the program and activates it: while a window that
    // stays on top is shown, `window` stays on top too; otherwise it keeps
    // the flags it was made with. Without `activate` it leaves the keys where
    // they are.
    static void ShowInFront(QWidget& window, bool activate = true);

    // A shown window of the program, other than `except`, that stays on top.
    static bool OnTopWindowShown(const QWidget* except = nullptr);
};
