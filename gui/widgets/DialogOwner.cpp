#include "widgets/DialogOwner.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace {

// The flag a window was made with, kept the first time it is shown in front.
constexpr const char* kMadeOnTop = "korvalinMadeOnTop";

bool StaysOnTop(const QWidget* w) { return w != nullptr && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

bool ShownOnTop(const QWidget* w) {
    if (w == nullptr || !w->isWindow() || !w->isVisible() || w->isMinimized() || !StaysOnTop(w)) return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

// The stay-on-top windows in the order the user last had them in front
// (the last one most recently): the window a click or a command put on top.
std::vector<QPointer<QWidget>>& FrontOrder() {
    static std::vector<QPointer<QWidget>> order;
    static bool watching = false;
    if (!watching && qApp != nullptr) {
        watching = true;
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
            QWidget* w = now != nullptr ? now->window() : nullptr;
            if (!StaysOnTop(w)) return;
            auto& o = FrontOrder();
            std::erase_if(o, [w](const QPointer<QWidget>& p) { return p.isNull() || p == w; });
            o.emplace_back(w);
        });
    }
    return order;
}

void BroughtToFront(QWidget* w) {
    if (!StaysOnTop(w)) return;
    auto& o = FrontOrder();
    std::erase_if(o, [w](const QPointer<QWidget>& p) { return p.isNull() || p == w; });
    o.emplace_back(w);
}

}  // namespace

QWidget* TDialogOwner::WindowOf(QWidget* raiser) {
    QWidget* window = raiser ? raiser->window() : nullptr;
    // A hidden window cannot have a dialog in front of it: the nearest shown
    // window it belongs to takes the dialog.
    while (window && !window->isVisible() && window->parentWidget()) window = window->parentWidget()->window();
    return window;
}

bool TDialogOwner::OnTopWindowShown(const QWidget* except) { return TopOnTopWindow(except) != nullptr; }

QWidget* TDialogOwner::TopOnTopWindow(const QWidget* except) {
    QWidget* active = QApplication::activeWindow();
    if (active != except && ShownOnTop(active)) return active;
    const auto& order = FrontOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (it->data() != except && ShownOnTop(it->data())) return it->data();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && ShownOnTop(w)) return w;
    return nullptr;
}

void TDialogOwner::Adopt(QDialog& dialog, QWidget* raiser) {
    QWidget* owner = WindowOf(raiser);
    if (owner == &dialog) owner = nullptr;
    // setParent drops the window flags it is not given: the dialog keeps its own.
    if (dialog.parentWidget() != owner) dialog.setParent(owner, dialog.windowFlags() | Qt::Dialog);
    // Above its own window, and above every shown window that stays on top:
    // a window manager keeps those over any window that does not.
    QWidget* over = StaysOnTop(owner) ? owner : TopOnTopWindow(&dialog);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, over != nullptr);
    dialog.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    if (over == nullptr || over == owner || over->windowHandle() == nullptr) return;
    // Over a stay-on-top window the dialog is that window's transient: a
    // window manager keeps a window's transients above it, and raises them
    // with it when the user clicks it. (Its owner, its place and what it
    // blocks stay those of the window that raises it.)
    dialog.winId();
    if (QWindow* handle = dialog.windowHandle()) handle->setTransientParent(over->windowHandle());
}

void TDialogOwner::ShowInFront(QWidget& window, bool activate) {
    if (!window.property(kMadeOnTop).isValid()) window.setProperty(kMadeOnTop, StaysOnTop(&window));
    const bool onTop = window.property(kMadeOnTop).toBool() || OnTopWindowShown(&window);
    // A changed flag takes effect when the window is shown again.
    if (StaysOnTop(&window) != onTop) window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    window.show();
    window.raise();
    if (activate) window.activateWindow();
    BroughtToFront(&window);
}
