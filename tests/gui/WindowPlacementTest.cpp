// Where windows open: the placement rule worked by hand for the screens the
// program is laid out for (1024 x 700 and 1920 x 1080), then the windows of
// the program on two such screens: the calibration window and the live
// chart clear of the Record window's Stop button, the tool windows below
// the main window's menu and tool bar, each inside its screen.
#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QToolBar>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "../core/common/TempDir.h"
#include "analyses/ChannelOperationUnit.h"
#include "analyses/FilterUnit.h"
#include "app/MainUnit.h"
#include "common/Clock.h"
#include "recording/CalibrationUnit.h"
#include "recording/DaqExperimentPage.h"
#include "recording/DaqUnit.h"
#include "recording/PlotConfigUnit.h"
#include "recording/RecordChartUnit.h"
#include "summaries/OriginalDataListUnit.h"
#include "summaries/ScoreListUnit.h"
#include "summaries/StimulationSumUnit.h"
#include "widgets/MessagePrompt.h"
#include "widgets/WindowPlacement.h"

using namespace korvalin;
using korvalin::test::TTempDir;

namespace {

// The two screens the windows are tried on, side by side.
const QRect kSmall(0, 0, 1024, 700);
const QRect kLarge(1024, 0, 1920, 1080);

QRect Frame(const QWidget* w) { return w->frameGeometry(); }

}  // namespace

class WindowPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void ClearOfWhatTheUserNeeds_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("keep");
        QTest::addColumn<QRect>("expected");
        // Frames of 1 px with a 20 px title and a 5 px bottom edge; the Stop
        // button at 90..169 x 70..91, the menu and tool bar at 19..66.
        const QRect stop(90, 70, 80, 22);
        const QRect bars(0, 19, 1024, 48);
        // 842 x 705 does not fit below the button (92 + 705 > 700): beside
        // it, right-aligned (1024 - 842 = 182 > 169), from the top.
        QTest::newRow("calibration, 1024 x 700") << kSmall << QRect(0, 0, 842, 705) << QSize(842, 705) << stop
                                                 << QRect(182, 0, 842, 705);
        // Room below the button: 92 + 705 <= 1080; right-aligned at 1920 - 842.
        QTest::newRow("calibration, 1920 x 1080") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 842, 705)
                                                  << QSize(842, 705) << stop << QRect(1078, 92, 842, 705);
        // 92 + 585 <= 700: below the button, right-aligned at 1024 - 762.
        QTest::newRow("live chart, 1024 x 700") << kSmall << QRect(0, 0, 762, 585) << QSize(271, 212) << stop
                                                << QRect(262, 92, 762, 585);
        // 633 px below the bars: 665 shortened to 633 (its minimum is 527).
        QTest::newRow("score list, 1024 x 700") << kSmall << QRect(0, 0, 902, 665) << QSize(392, 527) << bars
                                                << QRect(122, 67, 902, 633);
        // A minimum of 651 does not fit the 633 below the bars, nothing is
        // beside them: as short (651) and as low (700 - 651) as it goes.
        QTest::newRow("too tall for the room below") << kSmall << QRect(0, 0, 1002, 705) << QSize(528, 651) << bars
                                                     << QRect(22, 49, 1002, 651);
        // Nothing to keep clear: moved back inside the screen.
        QTest::newRow("off the screen") << kSmall << QRect(900, 600, 300, 200) << QSize(100, 100) << QRect()
                                        << QRect(724, 500, 300, 200);
        QTest::newRow("larger than the screen") << kSmall << QRect(0, 0, 1400, 900) << QSize(400, 300) << QRect()
                                                << QRect(0, 0, 1024, 700);
        // A minimum beyond the screen: the size stays, the title bar on the screen.
        QTest::newRow("minimum beyond the screen") << kSmall << QRect(-50, -10, 1200, 800) << QSize(1100, 760)
                                                   << QRect() << QRect(0, 0, 1100, 760);
        // The edges of the room looked for: 700 - 92 = 608 rows below the
        // button; 1023 - 169 = 854 columns right of it.
        QTest::newRow("exactly the room below") << kSmall << QRect(0, 0, 842, 608) << QSize(842, 608) << stop
                                                << QRect(182, 92, 842, 608);
        QTest::newRow("a row more than below: beside") << kSmall << QRect(0, 0, 842, 609) << QSize(842, 609) << stop
                                                       << QRect(182, 0, 842, 609);
        QTest::newRow("exactly the room beside") << kSmall << QRect(0, 0, 854, 609) << QSize(854, 609) << stop
                                                 << QRect(170, 0, 854, 609);
        QTest::newRow("a column more than beside: lowest") << kSmall << QRect(0, 0, 855, 609) << QSize(855, 609)
                                                            << stop << QRect(169, 91, 855, 609);
        // Shortened to the room below, to the last row of the screen.
        QTest::newRow("shortened to the room below") << kSmall << QRect(0, 0, 842, 650) << QSize(842, 500) << stop
                                                     << QRect(182, 92, 842, 608);
        // As wide as the screen: from its left edge.
        QTest::newRow("as wide as the screen") << kSmall << QRect(0, 0, 1024, 300) << QSize(1024, 300) << stop
                                               << QRect(0, 92, 1024, 300);
        // Nothing to keep clear, moved back to the last row and column.
        QTest::newRow("one past the corner") << kSmall << QRect(725, 501, 300, 200) << QSize(100, 100) << QRect()
                                             << QRect(724, 500, 300, 200);
        QTest::newRow("at the corner stays") << kSmall << QRect(724, 500, 300, 200) << QSize(100, 100) << QRect()
                                             << QRect(724, 500, 300, 200);
        // The second screen, right of the first.
        QTest::newRow("second screen") << kLarge << QRect(0, 0, 762, 585) << QSize(271, 212)
                                       << QRect(1114, 70, 80, 22) << QRect(2182, 92, 762, 585);
    }
    void ClearOfWhatTheUserNeeds() {
        QFETCH(QRect, area);
        QFETCH(QRect, frame);
        QFETCH(QSize, minimum);
        QFETCH(QRect, keep);
        QFETCH(QRect, expected);
        const QRect placed = TWindowPlacement::Clear(area, frame, minimum, keep);
        QCOMPARE(placed, expected);
        const QByteArray tag(QTest::currentDataTag());
        if (!keep.isEmpty() && tag != "too tall for the room below" && tag != "a column more than beside: lowest")
            QVERIFY(!placed.intersects(keep));
        QVERIFY(placed.width() > area.width() || placed.height() > area.height() || area.contains(placed));
    }

    void BesideItsOpener_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("opener");
        QTest::addColumn<QRect>("expected");
        const QRect large(0, 0, 1920, 1080);
        // 1158 px left of the chart: 472 wide, its right edge on the chart's left.
        QTest::newRow("left of the chart") << large << QRect(1158, 93, 762, 585) << QRect(686, 93, 472, 545);
        // Nothing left of it, 1158 right of it.
        QTest::newRow("right of the chart") << large << QRect(0, 93, 762, 585) << QRect(762, 93, 472, 545);
        // 262 left and 0 right: the bottom right corner, 1024 - 472 and 700 - 545.
        QTest::newRow("no room beside") << kSmall << QRect(262, 93, 762, 585) << QRect(552, 155, 472, 545);
        // Level with the opener's top while the screen allows: 1080 - 545.
        QTest::newRow("opener low on the screen") << large << QRect(1158, 900, 762, 100) << QRect(686, 535, 472, 545);
        QTest::newRow("opener at the lowest top") << large << QRect(1158, 535, 762, 100) << QRect(686, 535, 472, 545);
        // The edges of the room beside the opener (472 wide): exactly 472
        // left of it; 471, with 687 right of it; exactly 472 right of it
        // (1919 - 1447); 471 on both sides: the corner.
        QTest::newRow("exactly the room left") << large << QRect(472, 93, 762, 585) << QRect(0, 93, 472, 545);
        QTest::newRow("a column short on the left") << large << QRect(471, 93, 762, 585) << QRect(1233, 93, 472, 545);
        QTest::newRow("exactly the room right") << large << QRect(400, 93, 1048, 585) << QRect(1448, 93, 472, 545);
        QTest::newRow("a column short on both sides") << large << QRect(471, 93, 978, 585)
                                                      << QRect(1448, 535, 472, 545);
    }
    void BesideItsOpener() {
        QFETCH(QRect, area);
        QFETCH(QRect, opener);
        QFETCH(QRect, expected);
        QCOMPARE(TWindowPlacement::Beside(area, QRect(0, 0, 472, 545), QSize(379, 512), opener), expected);
    }

    // Windows laid out for 1024 x 700 keep their size there and take four
    // fifths of a larger screen each way.
    void RoomOnLargerScreens_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("designed");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("detail view, 1024 x 700") << kSmall << QSize(1002, 665) << QSize(1002, 665);
        QTest::newRow("detail view, 1920 x 1080") << QRect(0, 0, 1920, 1080) << QSize(1002, 665) << QSize(1536, 864);
        QTest::newRow("HRV, 1920 x 1040") << QRect(0, 40, 1920, 1040) << QSize(1002, 705) << QSize(1536, 832);
        // Taller than four fifths already: its own height stays.
        QTest::newRow("1280 x 800") << QRect(0, 0, 1280, 800) << QSize(1002, 705) << QSize(1024, 705);
    }
    void RoomOnLargerScreens() {
        QFETCH(QRect, area);
        QFETCH(QSize, designed);
        QFETCH(QSize, expected);
        QCOMPARE(TWindowPlacement::Roomy(area, designed), expected);
    }

    // The review windows on each screen: the detail view, the stage plot
    // and the ECG window open at their own size on 1024 x 700 and use the
    // room of 1920 x 1080, inside the screen; the video player, put beside
    // the Score window's information panel, keeps its buttons on the screen.
    void ReviewWindowsOnEachScreen_data() {
        QTest::addColumn<QRect>("screen");
        QTest::newRow("1024 x 700") << kSmall;
        QTest::newRow("1920 x 1080") << kLarge;
    }
    void ReviewWindowsOnEachScreen() {
        QFETCH(QRect, screen);
        QWidget opener;
        opener.setGeometry(screen.adjusted(0, 30, 0, 0));
        opener.show();
        QVERIFY(QTest::qWaitForWindowExposed(&opener));
        QWidget window(nullptr, Qt::Tool);
        window.resize(1000, 640);
        TWindowPlacement::OpenRoomy(&window, &opener);
        window.show();
        QVERIFY(screen.contains(Frame(&window)));
        if (screen.width() > 1900) QVERIFY(window.width() >= 1500 && window.height() >= 800);
        else QCOMPARE(window.size(), QSize(1000, 640));
        // Once placed, the user's size stays.
        window.hide();
        window.resize(900, 500);
        TWindowPlacement::OpenRoomy(&window, &opener);
        QCOMPARE(window.size(), QSize(900, 500));

        // Where the video player was found: (726, 322) on the small screen,
        // 480 x 420 large; the same place relative to the large screen.
        QWidget player(nullptr, Qt::Window);
        player.resize(480, 420);
        player.move(screen.topLeft() + QPoint(726, 322));
        TWindowPlacement::KeepInside(&player);
        player.show();
        QTRY_VERIFY(screen.contains(Frame(&player)));
        if (screen.width() > 1900) QCOMPARE(player.pos(), screen.topLeft() + QPoint(726, 322));  // room enough: stays
    }

    // A window is placed the first time it opens; a window the user has
    // moved opens again where the user left it, placed by the helper or by
    // the program's windows that use it.
    void AMovedWindowStaysWhereTheUserLeftIt() {
        const QRect bars(0, 19, 1024, 48);
        QWidget w(nullptr, Qt::Tool);
        w.resize(300, 200);
        w.move(10, 10);
        TWindowPlacement::PlaceOnce(&w, bars);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Below the bars, right-aligned, once its frame (2 pixels each side
        // offscreen) is known.
        QTRY_COMPARE(w.frameGeometry(), QRect(720, 67, 304, 204));
        w.move(40, 300);  // the user moves it
        w.hide();
        TWindowPlacement::PlaceOnce(&w, bars);
        w.show();
        QTest::qWait(250);  // past the placement's second look
        QCOMPARE(w.pos(), QPoint(40, 300));
    }

    void MovedToolWindowsOpenWhereTheUserLeftThem() {
        TTempDir dir;
        TManualClock clock(EncodeDate(2026, 12, 12) + EncodeTime(9, 0, 0));
        TMainForm main;
        main.MessagePrompt().Script();
        main.RecordContext().Clock = &clock;
        main.setGeometry(kSmall);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.RecordClick();
        main.setGeometry(kSmall);
        QCoreApplication::processEvents();
        TDaqForm* daq = main.RecordWindow();
        daq->ExperimentPage()->SetFolder(QString::fromStdString(dir.Path()));
        struct TOpen {
            QWidget* Window;
            std::function<void()> Open;
        };
        const std::vector<TOpen> windows = {
            {main.FilterForm(), [&] { main.FilterClick(); }},
            {main.OriginalDataListForm(), [&] { main.OriginalDataClick(); }},
            {main.ChannelOperationForm(), [&] { main.Action("ChannelOperationAction")->trigger(); }},
            {main.CalibrationForm(), [&] { daq->CalButton()->click(); }},
        };
        for (const TOpen& o : windows) {
            o.Open();
            QTRY_VERIFY(o.Window->isVisible());
            const QPoint moved = o.Window->pos() + QPoint(-17, 23);
            o.Window->move(moved);
            o.Window->hide();
            if (daq->Calibrating()) daq->StopButton()->click();
            o.Open();
            QTRY_VERIFY(o.Window->isVisible());
            QTest::qWait(250);
            QVERIFY2(o.Window->pos() == moved, qPrintable(o.Window->objectName()));
            o.Window->hide();
            if (daq->Calibrating()) daq->StopButton()->click();
        }
    }

    void ScreensAreTheConfiguredOnes() {
        QList<QRect> screens;
        for (const QScreen* s : QGuiApplication::screens()) screens << s->availableGeometry();
        QCOMPARE(screens.size(), 2);
        QVERIFY(screens.contains(kSmall));
        QVERIFY(screens.contains(kLarge));
    }

    // On each screen, the program's windows open inside it and clear of
    // what the user needs: the calibration window and the live chart leave
    // the Record window's Stop button free, the tool windows the menu and
    // the tool bar.
    void WindowsOpenClearOfWhatTheUserNeeds_data() {
        QTest::addColumn<QRect>("screen");
        QTest::newRow("1024 x 700") << kSmall;
        QTest::newRow("1920 x 1080") << kLarge;
    }
    void WindowsOpenClearOfWhatTheUserNeeds() {
        QFETCH(QRect, screen);
        TTempDir dir;
        TManualClock clock(EncodeDate(2026, 12, 12) + EncodeTime(9, 0, 0));
        TMainForm main;
        main.MessagePrompt().Script();  // questions answered OK
        main.RecordContext().Clock = &clock;
        main.setGeometry(screen);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.RecordClick();
        main.setGeometry(screen);  // "&Record" maximises it on its screen
        QCoreApplication::processEvents();
        TDaqForm* daq = main.RecordWindow();
        daq->ExperimentPage()->SetFolder(QString::fromStdString(dir.Path()));
        QPushButton* stop = daq->StopButton();
        const QRect stopRect = TWindowPlacement::GlobalRect(stop);
        QVERIFY(screen.contains(stopRect));

        daq->CalButton()->click();
        TCalibrationForm* cal = main.CalibrationForm();
        QTRY_VERIFY(cal->isVisible());
        QCOMPARE(cal->size(), QSize(840, 680));  // the size the window keeps
        QVERIFY2(!Frame(cal).intersects(stopRect), "the calibration window covers Stop");
        QVERIFY(Frame(cal).top() >= screen.top() && Frame(cal).left() >= screen.left());
        QVERIFY(Frame(cal).right() <= screen.right());
        daq->StopButton()->click();
        cal->hide();

        daq->RunButtonClick();
        daq->ImageDoubleClick(0);
        TRecordChartForm* chart = main.RecordChartForm();
        QTRY_VERIFY(chart->isVisible());
        QVERIFY2(!Frame(chart).intersects(stopRect), "the live chart covers Stop");
        QVERIFY(screen.contains(Frame(chart)));
        // The chart configuration dialog: beside the chart, or below what the
        // user needs when there is no room beside it.
        chart->ChartDblClick();
        TPlotConfigForm* config = main.PlotConfigForm();
        QVERIFY(config->isVisible());
        QVERIFY(screen.contains(Frame(config)));
        QVERIFY2(!Frame(config).intersects(stopRect), "the chart configuration covers Stop");
        QVERIFY(Frame(config).top() > TWindowPlacement::GlobalRect(main.findChild<QToolBar*>("ToolBar")).bottom());
        if (screen.width() > 1900) QVERIFY(!Frame(config).intersects(Frame(chart)));
        config->hide();
        daq->StopButtonClick();

        const QRect bars = TWindowPlacement::GlobalRect(main.menuBar()) |
                           TWindowPlacement::GlobalRect(main.findChild<QToolBar*>("ToolBar"));
        main.ScoreListClick();
        main.OriginalDataClick();
        main.StimulationDataClick();
        main.FilterClick();
        for (QWidget* w : {static_cast<QWidget*>(main.ScoreListForm()), static_cast<QWidget*>(main.OriginalDataListForm()),
                           static_cast<QWidget*>(main.StimSumForm()), static_cast<QWidget*>(main.FilterForm())}) {
            QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
            QVERIFY2(screen.contains(Frame(w)), qPrintable(w->objectName()));
            QVERIFY2(!Frame(w).intersects(bars), qPrintable(w->objectName() + " covers the menu or tool bar"));
            QVERIFY2(w->width() >= w->minimumSizeHint().width() && w->height() >= w->minimumSizeHint().height(),
                     qPrintable(w->objectName()));
        }
        QCOMPARE(main.StimSumForm()->width(), 1000);

        // The Channel Operation window stays on top: it opens clear of the
        // Record window's Run, Stop and Cal (its whole button bar), and of
        // the menu and tool bar.
        main.Action("ChannelOperationAction")->trigger();
        QWidget* operation = main.ChannelOperationForm();
        QVERIFY(operation->isVisible());
        QVERIFY(screen.contains(Frame(operation)));
        for (QWidget* b : {static_cast<QWidget*>(daq->RunButton()), static_cast<QWidget*>(daq->StopButton()),
                           static_cast<QWidget*>(daq->CalButton())})
            QVERIFY2(!Frame(operation).intersects(TWindowPlacement::GlobalRect(b)),
                     qPrintable("the Channel Operation window covers " + static_cast<QPushButton*>(b)->text()));
        QVERIFY(!Frame(operation).intersects(bars));
        QVERIFY(!Frame(operation).intersects(TWindowPlacement::GlobalRect(daq->ButtonBar())));
        operation->hide();
    }
};

// The tests run on a pair of offscreen screens of the sizes the windows are
// laid out for.
int main(int argc, char** argv) {
    QTemporaryFile config;
    if (!config.open()) return 2;
    config.write(R"({"screens": [
        {"name": "small", "x": 0, "y": 0, "width": 1024, "height": 700, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "large", "x": 1024, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    WindowPlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowPlacementTest.moc"
