// The Score window's keys: every scoring key reaches the window first,
// whichever of its controls has the focus (controls made later included),
// and every control gives the focus back; the track bars move the session.
#include "scoring/ScoringUnit.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include "scoring/ScoreChannelPage.h"
#include "scoring/ScoreKeys.h"

using namespace korvalin;

void TScoringForm::WatchKeys(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        w->removeEventFilter(this);  // once per control
        w->installEventFilter(this);
    }
}

void TScoringForm::Refocus() { setFocus(Qt::OtherFocusReason); }

void TScoringForm::BringToFront() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (sub->isMinimized()) sub->showMaximized();
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    } else {
        raise();
    }
    Refocus();
}

bool TScoringForm::ScoreKey(int key, int modifiers) {
    if (TScoreKeys::Decode(key, modifiers).Action == TKeyAction::None) return false;
    Scoring->KeyDown(key, modifiers);
    return true;
}

void TScoringForm::keyPressEvent(QKeyEvent* event) {
    if (ScoreKey(event->key(), static_cast<int>(event->modifiers())))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool TScoringForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            // The form sees every key before its controls, whichever has
            // the focus (the "FFT Bins" box included): the scoring keys
            // always score.
            auto* key = static_cast<QKeyEvent*>(event);
            if (ScoreKey(key->key(), static_cast<int>(key->modifiers()))) return true;
            break;
        }
        case QEvent::ShortcutOverride: {
            // A focused text entry would claim the digits as its own.
            auto* key = static_cast<QKeyEvent*>(event);
            if (TScoreKeys::Decode(key->key(), static_cast<int>(key->modifiers())).Action != TKeyAction::None) {
                event->accept();
                return false;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            // "FFT Bins" takes its value on mouse-up and gives the focus back.
            if (auto* w = qobject_cast<QWidget*>(watched);
                w && (w == Channels->FFTBinsUpDown || Channels->FFTBinsUpDown->isAncestorOf(w))) {
                FFTBinsChange(Channels->FFTBinsUpDown->value());
                QTimer::singleShot(0, this, [this] { Refocus(); });
            }
            break;
        case QEvent::ChildAdded:
            // Controls made later (inner parts of a control) are watched too.
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
                child->installEventFilter(this);
                WatchKeys(child);
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void TScoringForm::SegmentTrackBarChange(int position) {
    if (!SegmentBar->isEnabled()) return;
    Scoring->SelectEpochInPage(position);
    Refocus();
}

void TScoringForm::PageTrackBarChange(int page) {
    if (!PageBar->isEnabled()) return;
    Scoring->SelectPage(page);
    Refocus();
}
