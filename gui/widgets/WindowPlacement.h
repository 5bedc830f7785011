// Where a window opens: inside the available area of its screen, never
// larger than that area, and clear of what the user still needs (the main
// window's menu and tool bar, the Record window's Stop button). A window is
// placed once, the first time it is shown; afterwards it stays where the
// user leaves it.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

class TWindowPlacement {
public:
    // The frame rectangle of a window whose frame would be `frame` large
    // and at least `minimum`, inside `area` and right-aligned in it: below
    // `keep` when there is room for its minimum (shortened to that room when
    // need be), else beside `keep` (from the top of `area`), else as low as it
    // goes. An empty `keep` only keeps the window inside `area`, where it was.
    static QRect Clear(const QRect& area, const QRect& frame, const QSize& minimum, const QRect& keep);

    // The frame rectangle of a window opened from the window whose frame is
    // `opener`: beside it, left where there is room, else right, level with
    // its top; with room on neither side, in the bottom right corner of
    // `area`, over the opener's lower part rather than over what lies above.
    static QRect Beside(const QRect& area, const QRect& frame, const QSize& minimum, const QRect& opener);

    // Places `window` as Clear does, on the screen of `keep` (of the window
    // without it), `keep` given in screen coordinates; only the first time,
    // so that a window the user moved opens again where the user left it.
    static void PlaceOnce(QWidget* window, const QRect& keep);
    // The same, clear of a widget (nullptr: only inside the screen).
    static void PlaceOnce(QWidget* window, QWidget* keep);

    // Places `window` as Beside does, next to `opener`'s window, when it
    // opens (not while it is shown).
    static void PlaceBeside(QWidget* window, QWidget* opener);

    // Moves `window` back inside the screen it was moved to (shrunk to it
    // when larger), wherever it is placed each time it opens.
    static void KeepInside(QWidget* window);

    // The size of a window laid out for a 1024 x 700 screen (`designed`)
    // on a screen of `area`: the same on such a screen, on a larger one the
    // room it offers (four fifths of it each way), never less.
    static QSize Roomy(const QRect& area, const QSize& designed);
    // The first time `window` opens: sized by Roomy on the screen of
    // `opener` (of the window without it) and centred there.
    static void OpenRoomy(QWidget* window, const QWidget* opener);

    // A widget's rectangle in screen coordinates (empty when not visible).
    static QRect GlobalRect(const QWidget* widget);
    // The window frame's margins around the client area, as the window
    // manager draws them (those of another shown window until it is shown).
    static QMargins FrameMargins(const QWidget* window, const QWidget* reference);
};
