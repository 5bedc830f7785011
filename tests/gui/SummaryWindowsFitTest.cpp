// The group summary windows on the smallest screen laid out for (1024 x
// 700): in the main window's work area every tab of the Sleep and FFT
// windows fits, and every control outside a scrolling area lies wholly
// inside the window (the FFT file buttons Match, Delete and Clear included).
#include <QAbstractScrollArea>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "../core/common/ScriptedPrompt.h"
#include "summaries/FFTTaskPage.h"
#include "summaries/FFTUnit.h"
#include "summaries/SleepUnit.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// Visible widgets of `window` that lie partly outside what its sub-window
// shows of it (those inside a scroll area's viewport may scroll out of sight).
QStringList OutsideWidgets(QWidget* window, QMdiSubWindow* sub) {
    QStringList outside;
    const QRect shown(window->mapFrom(sub, sub->contentsRect().topLeft()), sub->contentsRect().size());
    const QRect bounds = shown.intersected(window->rect());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->isWindow()) continue;
        bool scrolled = false;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(p)) scrolled = true;
        if (scrolled) continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!bounds.contains(r))
            outside << QString("%1 %2 \"%3\" at %4,%5 %6x%7")
                           .arg(w->metaObject()->className(), w->objectName())
                           .arg(qobject_cast<QPushButton*>(w) ? qobject_cast<QPushButton*>(w)->text() : QString())
                           .arg(r.x())
                           .arg(r.y())
                           .arg(r.width())
                           .arg(r.height());
    }
    return outside;
}

}  // namespace

class SummaryWindowsFitTest : public QObject {
    Q_OBJECT
private slots:
    void EveryTabFitsTheSmallestScreen_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("tab");
        for (int tab = 0; tab < 5; ++tab) QTest::newRow(qPrintable(QString("Sleep tab %1").arg(tab))) << "Sleep" << tab;
        for (int tab = 0; tab < 6; ++tab) QTest::newRow(qPrintable(QString("FFT tab %1").arg(tab))) << "FFT" << tab;
    }
    void EveryTabFitsTheSmallestScreen() {
        QFETCH(QString, window);
        QFETCH(int, tab);
        TScriptedPrompt prompt;
        // The main window's work area on a 1024 x 700 screen below its title,
        // menu and tool bar is 1024 x 632; the window is maximised in it (its
        // title bar, here 24 pixels and frame 4, goes into the menu bar there).
        QMdiArea area;
        area.resize(1024, 632 + 28);
        QWidget* form = nullptr;
        QTabWidget* pages = nullptr;
        if (window == "Sleep") {
            auto* sleep = new TSleepForm(prompt, nullptr, nullptr);
            form = sleep;
            pages = sleep->Pages;
        } else {
            auto* fft = new TFFTForm(prompt, nullptr, nullptr);
            form = fft;
            pages = fft->Pages;
        }
        QMdiSubWindow* sub = area.addSubWindow(form);
        area.show();
        sub->showMaximized();
        pages->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        // The window stays within the work area (a window that cannot be made
        // that small grows past its bottom edge) ...
        const QSize least = form->minimumSizeHint();
        QVERIFY2(area.viewport()->rect().contains(sub->geometry()),
                 qPrintable(QString("needs %1x%2; the window is %3x%4 in %5x%6")
                                .arg(least.width())
                                .arg(least.height())
                                .arg(sub->width())
                                .arg(sub->height())
                                .arg(area.viewport()->width())
                                .arg(area.viewport()->height())));
        // ... and shows every control it has.
        const QStringList outside = OutsideWidgets(form, sub);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join("\n")));
    }
};

QTEST_MAIN(SummaryWindowsFitTest)
#include "SummaryWindowsFitTest.moc"
