// The Record window on the smallest screen laid out for (1024 x 700): every
// control of each tab inside the window, the button bar wrapping instead of
// running past the right edge, and the live panels of the default set-up
// (32 subjects, one page, two columns) tall enough to show their traces.
// Pictures are saved when KORVALIN_SHOTS names a folder.
#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "RecordWindowRig.h"
#include "recording/PanelLayout.h"
#include "widgets/FlowLayout.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

// Widgets that lie inside a scroll area's viewport may scroll out of sight;
// every other visible widget must lie wholly inside `window`.
QStringList OutsideWidgets(QWidget* window) {
    QStringList outside;
    const QRect bounds = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->isWindow()) continue;
        bool scrolled = false;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(p)) scrolled = true;
        if (scrolled) continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!bounds.contains(r))
            outside << QString("%1 %2 at %3,%4 %5x%6")
                           .arg(w->metaObject()->className(), w->objectName())
                           .arg(r.x())
                           .arg(r.y())
                           .arg(r.width())
                           .arg(r.height());
    }
    return outside;
}

}  // namespace

class RecordWindowFitTest : public QObject {
    Q_OBJECT
private slots:
    void FlowLayoutWrapsWhatDoesNotFit() {
        QWidget bar;
        auto* flow = new TFlowLayout(&bar, 8, 2);
        flow->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < 3; ++i) {
            auto* w = new QWidget(&bar);
            w->setFixedSize(100, 20);
            flow->addWidget(w);
        }
        QCOMPARE(flow->LineCount(316), 1);  // 3 x 100 + 2 x 8
        QCOMPARE(flow->heightForWidth(316), 20);
        QCOMPARE(flow->LineCount(315), 2);
        QCOMPARE(flow->heightForWidth(315), 42);  // 20 + 2 + 20
        QCOMPARE(flow->LineCount(100), 3);
        QCOMPARE(flow->minimumSize(), QSize(100, 20));
        bar.resize(215, flow->heightForWidth(215));
        bar.show();
        QCoreApplication::processEvents();
        QCOMPARE(bar.findChildren<QWidget*>().at(2)->geometry(), QRect(0, 22, 100, 20));
    }

    void MinimumPageHeightKeepsTracesVisible_data() {
        QTest::addColumn<int>("subjects");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("height");
        // 16 rows of 50 + 2 x 20 pixels.
        QTest::newRow("32 subjects, 1 page, 2 columns") << 32 << 1 << 2 << 2 << 16 * 90;
        QTest::newRow("32 subjects, 4 pages, auto") << 32 << 4 << kAutoColumns << 2 << 2 * 90;
        QTest::newRow("8 subjects, 1 page, auto, 4 channels") << 8 << 1 << kAutoColumns << 4 << 2 * 130;
        QTest::newRow("no channels counts as one") << 1 << 1 << 1 << 0 << 70;
    }
    void MinimumPageHeightKeepsTracesVisible() {
        QFETCH(int, subjects);
        QFETCH(int, pages);
        QFETCH(int, columns);
        QFETCH(int, channels);
        QFETCH(int, height);
        QCOMPARE(MinimumPageHeight(ComputePanelGrid(subjects, pages, columns), channels), height);
    }

    void EveryTabFitsTheSmallestScreen_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("Configuration") << 0;
        QTest::newRow("Experiment") << 1;
        QTest::newRow("Display Page 1") << 2;
    }
    void EveryTabFitsTheSmallestScreen() {
        QFETCH(int, tab);
        TRecordRig rig(32);
        // The main window's work area on a 1024 x 700 screen, below its menu
        // and tool bar (the offscreen screen is smaller than the main window).
        QMdiSubWindow* sub = FitSubWindow(rig, QSize(1024, 650));
        rig.Daq->PageControl()->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        const QSize least = rig.Daq->minimumSizeHint();
        const QSize room = sub->contentsRect().size();
        QVERIFY2(least.width() <= room.width() && least.height() <= room.height(),
                 qPrintable(QString("%1x%2 in %3x%4").arg(least.width()).arg(least.height()).arg(room.width()).arg(room.height())));
        QVERIFY(sub->rect().contains(QRect(rig.Daq->mapTo(sub, QPoint(0, 0)), rig.Daq->size())));
        const QStringList outside = OutsideWidgets(rig.Daq);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join("\n")));
        SaveShot(sub, QString("record-fit-tab%1-1024x650.png").arg(tab));
    }

    void DefaultPageShowsTraces() {
        // The default set-up: 32 subjects, one page, two columns.
        TRecordRig rig(32);
        QMdiSubWindow* sub = FitSubWindow(rig, QSize(1024, 650));
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Daq->PageControl()->setCurrentIndex(2);
        QCoreApplication::processEvents();
        TLiveDisplay* live = rig.Daq->LiveDisplay();
        QCOMPARE(live->Grid().Columns, 2);
        QCOMPARE(live->Grid().Rows, 16);
        rig.Daq->RunButtonClick();
        rig.Advance(5000);
        for (int i = 0; i < live->PanelCount(); ++i) {
            TSubjectPanel* panel = live->Panel(i);
            const int channels = static_cast<int>(rig.Setup().Subjects()[static_cast<std::size_t>(i)].ADChannels.size());
            QVERIFY2((panel->height() - kPanelHeaderHeight) / channels >= kMinTraceHeight, qPrintable(QString::number(i)));
            // Something besides the white ground is drawn below the header.
            const QImage& canvas = panel->Image()->Canvas();
            int inked = 0;
            for (int y = kPanelHeaderHeight; y < std::min(canvas.height(), panel->height()); ++y)
                for (int x = 45; x < std::min(canvas.width(), panel->width()) - 10; ++x)
                    if (qGray(canvas.pixel(x, y)) < 128) ++inked;
            QVERIFY2(inked > 100, qPrintable(QString("panel %1: %2 dark pixels").arg(i).arg(inked)));
        }
        // The page scrolls to its later rows.
        auto* scroll = qobject_cast<QScrollArea*>(live->DisplayTab(0));
        QVERIFY(scroll);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        SaveShot(sub, "record-fit-live-1024x650.png");
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
    }

    // After a run of the 32 subjects, a smaller subject set chosen on the
    // "Configuration" tab is laid out at once on the page it now has: the
    // panels share the page's height (the old set's height is not kept),
    // none runs below it, and the page scrolls only when its panels need
    // more than the view; so they are at the next Run.
    void PanelsFitTheirPageAfterTheSubjectSetChanged_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("subjects");
        QTest::newRow("1024 x 650, Set 8") << QSize(1024, 650) << 8;
        QTest::newRow("1920 x 1000, Set 8") << QSize(1920, 1000) << 8;
        QTest::newRow("1920 x 1000, two subjects left") << QSize(1920, 1000) << 2;
        // 8 rows of 90 pixels: more than the view, the page scrolls.
        QTest::newRow("1024 x 650, Set 16") << QSize(1024, 650) << 16;
    }
    void PanelsFitTheirPageAfterTheSubjectSetChanged() {
        QFETCH(QSize, size);
        QFETCH(int, subjects);
        TRecordRig rig(32);
        QMdiSubWindow* sub = FitSubWindow(rig, size);
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        rig.Advance(3000);
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
        QVERIFY(!rig.Daq->Recording());
        // As the user does it: the "Configuration" tab, its "Set" button
        // (and "delete subject" down to the count), then Run.
        rig.Daq->PageControl()->setCurrentIndex(0);
        QCoreApplication::processEvents();
        auto* config = rig.Daq->ConfigurationPage();
        rig.Daq->findChild<QPushButton*>(QString("Set%1Button").arg(std::max(subjects, 8)))->click();
        while (rig.Setup().SubjectCount() > subjects) config->DeleteSubjectClick();
        QCOMPARE(rig.Setup().SubjectCount(), subjects);
        TLiveDisplay* live = rig.Daq->LiveDisplay();
        auto* scroll = qobject_cast<QScrollArea*>(live->DisplayTab(0));
        QVERIFY(scroll);
        const int viewHeight = scroll->viewport()->height();
        const int pageHeight = std::max(viewHeight, MinimumPageHeight(live->Grid(), 2));
        auto fits = [&](const char* when) {
            const int rows = live->Grid().Rows;
            QCOMPARE(live->PanelCount(), subjects);
            QVERIFY2(live->DisplayPanel(0)->height() == pageHeight,
                     qPrintable(QString("%1: page %2 for %3").arg(when).arg(live->DisplayPanel(0)->height()).arg(pageHeight)));
            for (int i = 0; i < subjects; ++i) {
                const QRect r = live->Panel(i)->geometry();
                QVERIFY2(r.bottom() < pageHeight && r.height() == pageHeight / rows,
                         qPrintable(QString("%1: panel %2 at %3..%4 of %5").arg(when).arg(i).arg(r.top()).arg(r.bottom()).arg(pageHeight)));
            }
        };
        fits("set");
        if (QTest::currentTestFailed()) return;
        rig.Daq->RunButtonClick();
        QCoreApplication::processEvents();
        rig.Advance(3000);
        fits("run");
        if (QTest::currentTestFailed()) return;
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, pageHeight > viewHeight);
        // Side by side across the whole view, the scroll bar's room included when it is hidden.
        QCOMPARE(live->DisplayPanel(0)->width(), scroll->viewport()->width());
        const int columns = live->Grid().Columns;
        for (int i = 0; i < std::min(subjects, columns); ++i)
            QCOMPARE(live->Panel(i)->geometry().right(), (i + 1) * scroll->viewport()->width() / columns - 1);
        // The EMG trace (the lower channel) is drawn inside the last panel.
        const QImage& canvas = live->Panel(subjects - 1)->Image()->Canvas();
        const int h = live->Panel(subjects - 1)->height();
        QCOMPARE(canvas.height(), h);
        const int rowH = (h - 50) / 2;
        QVERIFY(DarkPixels(canvas, QRect(60, 40 + rowH + 2, canvas.width() - 200, rowH - 4)) > 20);
        SaveShot(sub, QString("record-fit-after-set-%1-%2x%3.png").arg(subjects).arg(size.width()).arg(size.height()));
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
    }

    void MaximisedOnFullHd() {
        TRecordRig rig(32);
        QMdiSubWindow* sub = FitSubWindow(rig, QSize(1920, 1000));
        for (int tab : {0, 1, 2}) {
            rig.Daq->PageControl()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            const QStringList outside = OutsideWidgets(rig.Daq);
            QVERIFY2(outside.isEmpty(), qPrintable(outside.join("\n")));
            SaveShot(sub, QString("record-fit-tab%1-1920x1000.png").arg(tab));
        }
    }

private:
    // The Record window's frame at `size`, laid out.
    static QMdiSubWindow* FitSubWindow(TRecordRig& rig, QSize size) {
        QMdiSubWindow* sub = rig.Main->MdiArea()->subWindowList().first();
        sub->showNormal();
        sub->resize(size);
        QCoreApplication::processEvents();
        return sub;
    }

    static void SaveShot(QWidget* widget, const QString& name) {
        const QString folder = qEnvironmentVariable("KORVALIN_SHOTS");
        if (folder.isEmpty()) return;
        QCoreApplication::processEvents();
        widget->grab().save(folder + "/" + name);
    }
};

QTEST_MAIN(RecordWindowFitTest)
#include "RecordWindowFitTest.moc"
