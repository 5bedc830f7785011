/*
 * Places top-level windows within a screen's available area, working with frame rectangles that
 * include the window manager's border. Clear, Beside and Roomy only compute rectangles. The widget
 * functions measure frame margins, apply the result with resize and move, and check again after a
 * delay, because the real frame is known only once the window manager has framed the window.
 * PlaceOnce and OpenRoomy act once per window, marked by a dynamic property; KeepInside may be
 * called any time and retries up to five times.
 */
#include "widgets/WindowPlacement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {

// The marks are dynamic properties on the window itself, so they live and die with it.
constexpr const char* kPlacedProperty = "korvalinPlaced";
constexpr const char* kRoomyProperty = "korvalinRoomy";

// This is the left edge that puts a rectangle flush right, never left of the area: a window wider
// than the area starts at the area's left.
int RightAligned(const QRect& area, int width) { return std::max(area.left(), area.right() + 1 - width); }

// The smallest frame the window may take: its minimum size raised to its size hint's minimum,
// capped by its maximum size, plus the frame margins.
QSize LeastSize(const QWidget* window, const QMargins& m) {
    const QSize hint = window->minimumSizeHint();
    QSize least = window->minimumSize();
    if (hint.isValid()) least = least.expandedTo(hint);
    return least.boundedTo(window->maximumSize()).grownBy(m);
}

// Moves and sizes `window` to the frame rectangle Clear gives on `screen`.
void ApplyOn(QWidget* window, const QScreen* screen, const QRect& keep, const QMargins& m) {
    if (screen == nullptr) return;
    const QRect frame(window->pos(), window->size().grownBy(m));
    const QRect r = TWindowPlacement::Clear(screen->availableGeometry(), frame, LeastSize(window, m), keep);
    // In Qt, resize takes the size without the frame, so the margins are taken off; pos and move
    // for a window use its frame's top-left.
    if (r.size() != frame.size()) window->resize(r.size().shrunkBy(m));
    if (r.topLeft() != window->pos()) window->move(r.topLeft());
}

// The same on the screen of `keep` (of the window without it).
void Apply(QWidget* window, const QRect& keep, const QMargins& m) {
    // An empty keep rectangle has no screen, so the window's own screen is used.
    QScreen* screen = keep.isEmpty() ? nullptr : QGuiApplication::screenAt(keep.center());
    if (screen == nullptr) screen = window->screen();
    ApplyOn(window, screen, keep, m);
}

}  // namespace

QRect TWindowPlacement::Clear(const QRect& area, const QRect& frame, const QSize& minimum, const QRect& keep) {
    // The size is capped to the area first and then raised to the minimum, so the minimum wins
    // when the two conflict.
    const QSize size = frame.size().boundedTo(area.size()).expandedTo(minimum);
    if (keep.isEmpty()) {
        // With nothing to keep clear, the frame is only slid inside. Example: an area 1920 wide
        // and a frame 400 wide at x 1800 give x 1520.
        const int x = std::clamp(frame.x(), area.left(), RightAligned(area, size.width()));
        const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
        return QRect(QPoint(x, y), size);
    }
    // Below what must stay clear, as tall as the room there allows.
    const int below = std::max(keep.bottom() + 1, area.top());
    const int roomBelow = area.bottom() + 1 - below;
    // Example: keep covers rows 0 to 299 of a 1080-high area starting at 0, leaving 780 rows. A
    // window with a 400 minimum height goes below, right-aligned, at most 780 high.
    if (roomBelow >= minimum.height()) {
        const int height = std::min(size.height(), roomBelow);
        return QRect(RightAligned(area, size.width()), below, size.width(), height);
    }
    // Beside it, from the top.
    const int roomBeside = area.right() - keep.right();
    if (roomBeside >= minimum.width()) {
        const int width = std::min(size.width(), roomBeside);
        return QRect(RightAligned(area, width), area.top(), width, size.height());
    }
    // No room clear of it: as short and as low as the window goes.
    const int height = std::max(minimum.height(), std::min(size.height(), roomBelow));
    return QRect(RightAligned(area, size.width()), std::max(area.top(), area.bottom() + 1 - height), size.width(),
                 height);
}

QRect TWindowPlacement::Beside(const QRect& area, const QRect& frame, const QSize& minimum, const QRect& opener) {
    const QSize size = frame.size().boundedTo(area.size()).expandedTo(minimum);
    const int lowest = std::max(area.top(), area.bottom() + 1 - size.height());
    const int y = std::clamp(opener.top(), area.top(), lowest);
    // Left of the opener is tried first, then right, with the top aligned to the opener's top but
    // held on the area. Failing both, the window goes to the area's bottom-right corner.
    if (opener.left() - area.left() >= size.width()) return QRect(QPoint(opener.left() - size.width(), y), size);
    if (area.right() - opener.right() >= size.width()) return QRect(QPoint(opener.right() + 1, y), size);
    return QRect(QPoint(RightAligned(area, size.width()), lowest), size);
}

QRect TWindowPlacement::GlobalRect(const QWidget* widget) {
    // A hidden widget gives an empty rectangle, which Clear treats as nothing to keep clear.
    if (widget == nullptr || !widget->isVisible()) return {};
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QMargins TWindowPlacement::FrameMargins(const QWidget* window, const QWidget* reference) {
    for (const QWidget* w : {window, reference}) {
        if (w == nullptr || !w->isWindow() || !w->isVisible()) continue;
        const QRect f = w->frameGeometry(), g = w->geometry();
        // The margins are the gaps between frame and client geometry. The window is asked first;
        // the reference, an already framed window, only gives an estimate.
        const QMargins m(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
        if (!m.isNull()) return m;  // not framed yet: the next one
    }
    return {};
}

void TWindowPlacement::PlaceOnce(QWidget* window, const QRect& keep) {
    // The mark is set before the maximized and full-screen return, so such a window is not placed
    // later either.
    if (window == nullptr || window->property(kPlacedProperty).toBool()) return;
    window->setProperty(kPlacedProperty, true);
    if (window->isMaximized() || window->isFullScreen()) return;
    const QWidget* reference = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    Apply(window, keep, FrameMargins(window, reference));
    // Until the window manager has framed the window its frame is the
    // estimate of another window's; once framed, the place is made exact,
    // unless the window has been moved from it meanwhile (by the user).
    QPointer<QWidget> guard(window);
    const QPoint placed = window->pos();
    // The delayed pass remembers the position it set. A window that has since moved, been hidden,
    // maximized or destroyed is left alone, and null own margins mean no second pass.
    QTimer::singleShot(200, window, [guard, keep, placed] {
        if (guard.isNull() || !guard->isVisible() || guard->isMaximized() || guard->pos() != placed) return;
        const QMargins m = FrameMargins(guard.data(), nullptr);
        if (!m.isNull()) Apply(guard.data(), keep, m);
    });
}

void TWindowPlacement::PlaceBeside(QWidget* window, QWidget* opener) {
    // Only a window not yet shown is placed, and the opener's window must be visible to give its
    // screen and frame.
    if (window == nullptr || opener == nullptr || window->isVisible() || window->isMaximized()) return;
    const QWidget* from = opener->window();
    if (!from->isVisible()) return;
    QScreen* screen = from->screen();
    if (screen == nullptr) return;
    const QMargins m = FrameMargins(window, from);
    const QRect frame(window->pos(), window->size().grownBy(m));
    const QRect r = Beside(screen->availableGeometry(), frame, LeastSize(window, m), from->frameGeometry());
    if (r.size() != frame.size()) window->resize(r.size().shrunkBy(m));
    // Unlike ApplyOn, this always moves the window, and there is no delayed recheck.
    window->move(r.topLeft());
}

void TWindowPlacement::PlaceOnce(QWidget* window, QWidget* keep) { PlaceOnce(window, GlobalRect(keep)); }

namespace {

void ApplyInside(QWidget* window, const QMargins& m) {
    const QRect frame(window->pos(), window->size().grownBy(m));
    // The screen the window was moved to; off every screen, its own.
    QScreen* screen = QGuiApplication::screenAt(frame.topLeft());
    if (screen == nullptr) screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr) screen = window->screen();
    ApplyOn(window, screen, QRect(), m);
}

// Made exact once the window manager has framed the shown window; a busy
// start (a video being opened) can frame it later than the first look.
void KeepInsideWhenFramed(QWidget* window, int looks) {
    QPointer<QWidget> guard(window);
    // Each look waits 200 ms, so the five looks KeepInside asks for wait about a second for the
    // frame. A hidden window counts as not yet framed.
    QTimer::singleShot(200, window, [guard, looks] {
        if (guard.isNull() || guard->isMaximized() || guard->isFullScreen()) return;
        const QMargins m = guard->isVisible() ? TWindowPlacement::FrameMargins(guard.data(), nullptr) : QMargins();
        if (!m.isNull()) ApplyInside(guard.data(), m);
        else if (looks > 1) KeepInsideWhenFramed(guard.data(), looks - 1);
    });
}

}  // namespace

void TWindowPlacement::KeepInside(QWidget* window) {
    if (window == nullptr || window->isMaximized() || window->isFullScreen()) return;
    const QWidget* reference = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    // The first pass uses the estimated margins at once, so the window is inside the area even
    // before it is framed.
    ApplyInside(window, FrameMargins(window, reference));
    KeepInsideWhenFramed(window, 5);
}

QSize TWindowPlacement::Roomy(const QRect& area, const QSize& designed) {
    const QSize room(area.width() * 4 / 5, area.height() * 4 / 5);
    // Example: a 1920x1080 area and an 800x600 designed frame give 1536x864. Because the bound is
    // widened to the design, a design larger than the area keeps its own size.
    return designed.expandedTo(room).boundedTo(area.size().expandedTo(designed));
}

void TWindowPlacement::OpenRoomy(QWidget* window, const QWidget* opener) {
    if (window == nullptr || window->property(kRoomyProperty).toBool()) return;
    window->setProperty(kRoomyProperty, true);
    if (window->isMaximized() || window->isFullScreen()) return;
    // The opener's screen is used when its window is visible; otherwise the window's own screen is
    // used.
    QScreen* screen = opener != nullptr && opener->window()->isVisible() ? opener->window()->screen() : window->screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QWidget* reference = opener != nullptr ? opener->window() : nullptr;
    const QMargins m = FrameMargins(window, reference);
    const QSize frame = Roomy(area, window->size().grownBy(m));
    window->resize(frame.shrunkBy(m));
    QRect r(QPoint(0, 0), frame);
    r.moveCenter(area.center());
    // The centred rectangle goes through Clear with nothing to keep, which only slides it inside
    // the area; the size was already set above, so only the position is applied.
    window->move(Clear(area, r, LeastSize(window, m), QRect()).topLeft());
}
