/*
 * Rewrites the window's caption from its original text and the followed session on each target
 * reset or recording opened; a destroyed window is skipped.
 */
#include "analyses/ReviewCaption.h"

using namespace korvalin;

TReviewCaption::TReviewCaption(QWidget& window, TSessionRegistry& registry)
    : Window(&window), Own(window.windowTitle().toStdString()), Target(registry, this) {
    Target.OnReset = [this] { Show(); };
    Show();
}

void TReviewCaption::RecordingOpened(TScoringSession&) { Show(); }

void TReviewCaption::Show() {
    if (!Window.isNull()) Window->setWindowTitle(QString::fromStdString(ReviewCaption(Own, Target.Session())));
}
