// The Score window, offscreen: opening a recording, keyboard scoring across
// page boundaries with the score file checked by the core reader after a
// reopen, the overview and traces drawn, the layout rules, the colour
// schemes, the channel list, the time label, the hourly summary with Copy
// and Save, and the one writer of a score file.
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include "../core/common/XlsxReader.h"
#include "common/BinaryFile.h"
#include "ScoreWindowRig.h"
#include "scoring/ScoreChannelPage.h"
#include "scoring/ScoreColourPage.h"
#include "scoring/ScoreImage.h"
#include "scoring/ScoreSummaryPage.h"
#include "widgets/ChartColorBox.h"
#include "widgets/FileDialog.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// The filled part of the overview cell of page position p.
QRect CellRect(TScoringForm* form, int position) {
    const TOverviewGeometry& g = form->OverviewGeometry();
    return QRect(TScoreLayout::FilledCellLeft(g, position), 1, TScoreLayout::FilledCellWidth(g),
                 form->CompressedImage()->Canvas().height() - 2);
}

// A point in a slider's groove near its right end.
QPoint GrooveEnd(QSlider* bar) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.tickPosition = bar->tickPosition();
    opt.tickInterval = bar->tickInterval();
    opt.subControls = QStyle::SC_All;
    const QRect groove = bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, bar);
    return QPoint(groove.right() - 3, groove.center().y());
}

QString Cell(QTableWidget* grid, int row, int column) {
    QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// What the keys below leave in the score: epoch -> state byte.
std::uint8_t Expected(int e) {
    if (e >= 170 && e <= 174) return 2;
    if (e == 176) return 3;
    if (e == 177 || e == 178 || e == 179) return 1;
    if (e == 180) return 8;
    if (e >= 181 && e <= 358) return 2;
    if (e == 359) return 4;
    return 0;
}

const QColor kNavy(0, 0, 128), kSilver(192, 192, 192), kCream(255, 251, 240), kAqua(0, 255, 255);
const QColor kWhite(255, 255, 255), kRed(255, 0, 0), kGreen(0, 128, 0), kYellow(255, 255, 0), kGrey(128, 128, 128);

}  // namespace

class ScoreWindowTest : public QObject {
    Q_OBJECT
private slots:
    void OpeningStartsScoringOverTheWholeRecording() {
        TScoreRig rig;
        QVERIFY(rig.Open());
        TScoringForm* form = rig.Form;
        QCOMPARE(form->windowTitle(), QString::fromStdString("Score -- " + rig.Recording));
        QVERIFY(rig.Prompt.WasAsked("Creating a new Score file"));
        TScoringSession& s = form->Session();
        QVERIFY(s.ScoringActive());
        QCOMPARE(s.PageSegments(), 180);
        QCOMPARE(s.EndSegment(), std::int64_t(720));
        QCOMPARE(form->SegmentTrackBar()->maximum(), 179);
        QCOMPARE(form->PageTrackBar()->maximum(), 3);  // 720 / 180 = 4 pages
        QVERIFY(form->SegmentTrackBar()->isEnabled());
        QCOMPARE(form->CurrentStaticText()->text(), QString("0 Day 0 Hour 0 Mim 0 Sec"));
        QCOMPARE(form->PSegmentLabel()->text(), QString("0"));
        QCOMPARE(form->CSegmentLabel()->text(), QString("1"));
        QCOMPARE(form->NSegmentLabel()->text(), QString("2"));
        QCOMPARE(rig.Registry.Count(), std::size_t(1));
        QCOMPARE(rig.Registry.Newest(), &s);
        // The channel list and a button per channel: EEG, EMG, TMP, Stim.
        QListWidget* list = form->ChannelPage()->ChannelListBox;
        QCOMPARE(list->count(), 4);
        const QStringList captions{"EEG", "EMG", "TMP", "Stim"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(list->item(i)->text(), captions[i]);
            QCOMPARE(form->ChannelButton(i)->text(), captions[i]);
            QVERIFY(form->ChannelButton(i)->isVisible());
        }
        QVERIFY(!form->ChannelButton(4)->isVisible());
        // The review windows, spectra and video come later: their buttons wait.
        QVERIFY(!form->ChannelPage()->VideoOnBitBtn->isEnabled());
        QVERIFY(!form->ChannelPage()->StageBitBtn->isEnabled());
        QVERIFY(form->ChannelPage()->SEFButton->isHidden());
    }

    void KeysScoreAcrossPagesAndTheScoresSurviveAReopen() {
        TScoreRig rig;
        QVERIFY(rig.Open());
        TScoringForm* form = rig.Form;
        TScoringSession& s = form->Session();
        form->SegmentTrackBar()->setValue(170);
        QCOMPARE(s.CurrentSegment(), std::int64_t(170));
        QCOMPARE(form->CSegmentLabel()->text(), QString("171"));
        rig.Key(Qt::Key_2, 5);             // 170-174 NREMS
        rig.Key(Qt::Key_Space);            // 175 left unscored
        rig.Key(Qt::Key_3);                // 176 REMS
        rig.Key(Qt::Key_1, 1, true);       // 177 Wake from the numeric pad
        QCOMPARE(s.CurrentSegment(), std::int64_t(178));
        // Nothing is saved before the page ends: the new file is its header.
        QCOMPARE(QFileInfo(QString::fromStdString(rig.ScorePath())).size(), qint64(520));
        rig.Key(Qt::Key_Right);            // copies Wake into 178, 179: the page ends
        QCOMPARE(s.CurrentSegment(), std::int64_t(180));
        QCOMPARE(s.CurrentPage(), 1);
        QCOMPARE(form->PageTrackBar()->value(), 1);
        QCOMPARE(form->SegmentTrackBar()->value(), 0);
        // The page start saved the first page's scores.
        {
            TScoreFile file;
            QVERIFY(file.Read(rig.ScorePath()).Ok);
            QCOMPARE(file.EpochsInFile(), 180);
            for (int e = 0; e < 180; ++e) QCOMPARE(int(file.Score[e].Byte), int(Expected(e)));
        }
        rig.Key(Qt::Key_8);                // 180 NREMS (the other code)
        rig.Key(Qt::Key_Plus, 1, true);    // 181-359 copy NREMS to the page end
        QCOMPARE(s.CurrentSegment(), std::int64_t(360));
        rig.Key(Qt::Key_Left);             // back over the page start to 359
        QCOMPARE(s.CurrentSegment(), std::int64_t(359));
        QCOMPARE(form->PageTrackBar()->value(), 1);
        QCOMPARE(form->SegmentTrackBar()->value(), 179);
        rig.Key(Qt::Key_4);                // 359 undefined
        rig.Key(Qt::Key_F);                // 360 -> 372
        QCOMPARE(s.CurrentSegment(), std::int64_t(372));
        rig.Key(Qt::Key_B, 2);             // 372 -> 360 -> 359 (the page before)
        QCOMPARE(s.CurrentSegment(), std::int64_t(359));

        // The overview of page 1: NREMS cells green, the undefined one grey
        // under the current-epoch bar.
        const QImage& overview = form->CompressedImage()->Canvas();
        QVERIFY(HasColour(overview, CellRect(form, 30), kGreen));
        QVERIFY(!HasColour(overview, CellRect(form, 30), kRed));
        QVERIFY(HasColour(overview, CellRect(form, 179), kGrey));
        QVERIFY(HasColour(overview, CellRect(form, 179), kAqua));

        form->close();
        QTRY_VERIFY(rig.Form.isNull());
        QCOMPARE(rig.Registry.Count(), std::size_t(0));
        {
            TScoreFile file;
            QVERIFY(file.Read(rig.ScorePath()).Ok);
            QCOMPARE(file.Header.RecordSeconds, 10u);
            QVERIFY(file.EpochsInFile() >= 360);
            for (int e = 0; e < file.EpochsInFile(); ++e) QCOMPARE(int(file.Score[e].Byte), int(Expected(e)));
        }

        // A new window on the same recording shows the scores.
        rig.Form = rig.NewForm();
        QVERIFY(rig.Open());
        TScoringSession& again = rig.Form->Session();
        for (int e = 0; e < 400; ++e) QCOMPARE(int(again.EpochScore(e).Byte), int(Expected(e)));
        const QImage& first = rig.Form->CompressedImage()->Canvas();
        QVERIFY(HasColour(first, CellRect(rig.Form, 176), kYellow));
        QVERIFY(HasColour(first, CellRect(rig.Form, 177), kRed));
        QVERIFY(HasColour(first, CellRect(rig.Form, 172), kGreen));
        QVERIFY(HasColour(first, CellRect(rig.Form, 100), kWhite));  // unscored
        QVERIFY(HasColour(first, CellRect(rig.Form, 0), kAqua));     // the current epoch
    }

    void TheLastEpochFinishesScoring() {
        TScoreRig rig(1800);  // one page of 180 epochs
        QVERIFY(rig.Open());
        TScoringSession& s = rig.Form->Session();
        QCOMPARE(s.EndSegment(), std::int64_t(180));
        QCOMPARE(rig.Form->PageTrackBar()->maximum(), 0);
        rig.Key(Qt::Key_1);
        rig.Key(Qt::Key_Asterisk, 1, true);  // 1-12
        rig.Key(Qt::Key_Plus, 1, true);      // 13-179: the range ends
        QCOMPARE(s.CurrentSegment(), std::int64_t(180));
        QCOMPARE(rig.CountAsked("Congratulations! Score has finished!"), 1);
        rig.Key(Qt::Key_2);                  // past the end: ignored
        QCOMPARE(s.CurrentSegment(), std::int64_t(180));
        QCOMPARE(rig.CountAsked("Congratulations! Score has finished!"), 1);
        TScoreFile file;
        QVERIFY(file.Read(rig.ScorePath()).Ok);
        QCOMPARE(file.EpochsInFile(), 180);
        for (int e = 0; e < 180; ++e) QCOMPARE(int(file.Score[e].Byte), 1);
        QCOMPARE(Cell(rig.Form->SummaryPage()->SumSG, 1, 1), QString("  30.00"));
        QCOMPARE(Cell(rig.Form->SummaryPage()->SumSG, 1, 4), QString("1800"));
        // The view stays on the last page, every cell in its state's colour
        // and none marked current (no empty page past the end).
        TScoringForm* form = rig.Form;
        QCOMPARE(form->PageTrackBar()->value(), 0);
        const QImage& overview = form->CompressedImage()->Canvas();
        for (int p : {0, 1, 100, 178, 179}) {
            QVERIFY2(HasColour(overview, CellRect(form, p), kRed), qPrintable(QString::number(p)));
            QVERIFY2(!HasColour(overview, CellRect(form, p), kAqua), qPrintable(QString::number(p)));
        }
        // So it stays when the window is laid out again.
        form->resize(form->width() - 10, form->height());
        for (int p : {0, 179}) QVERIFY(HasColour(form->CompressedImage()->Canvas(), CellRect(form, p), kRed));
    }

    // Keys 4 4 4, then the page changes by each way there is: the score
    // file on disk holds the three states at once (nothing waits for the
    // close), read back by the core reader. 120-epoch pages.
    void EveryPageChangeSaves_data() {
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("first");   // first epoch scored
        QTest::addColumn<int>("landed");  // where the move ends
        QTest::newRow("Page Down") << "PageDown" << 0 << 120;
        QTest::newRow("page track bar") << "bar" << 0 << 120;
        QTest::newRow("Page Up") << "PageUp" << 120 << 119;
        QTest::newRow("Left over the page start") << "Left" << 120 << 119;
        QTest::newRow("B over the page start") << "B" << 120 << 119;
        QTest::newRow("a review window's move") << "review" << 0 << 300;
    }
    void EveryPageChangeSaves() {
        QFETCH(QString, move);
        QFETCH(int, first);
        QFETCH(int, landed);
        TScoreRig rig(7200, 1024, 1024, 700);
        QVERIFY(rig.Open());
        TScoringForm* form = rig.Form;
        TScoringSession& s = form->Session();
        if (first > 0) rig.Key(Qt::Key_PageDown);
        QCOMPARE(s.CurrentSegment(), std::int64_t(first));
        rig.Key(Qt::Key_4, 3);
        const QString path = QString::fromStdString(rig.ScorePath());
        QCOMPARE(QFileInfo(path).size(), qint64(520));  // not saved yet: the page goes on
        if (move == "PageDown") rig.Key(Qt::Key_PageDown);
        if (move == "PageUp") rig.Key(Qt::Key_PageUp);
        if (move == "bar") QTest::mouseClick(form->PageTrackBar(), Qt::LeftButton, {}, GrooveEnd(form->PageTrackBar()));
        if (move == "Left") rig.Key(Qt::Key_Left, 4);
        if (move == "B") rig.Key(Qt::Key_B);
        if (move == "review") QVERIFY(s.GoToSegment(300));
        QCOMPARE(s.CurrentSegment(), std::int64_t(landed));
        TScoreFile file;
        QVERIFY(file.Read(rig.ScorePath()).Ok);
        QVERIFY(file.EpochsInFile() >= first + 3);
        for (int e = 0; e < file.EpochsInFile(); ++e)
            QCOMPARE(int(file.Score[e].Byte), e >= first && e < first + 3 ? 4 : 0);
    }

    void KeysReachTheWindowWhicheverControlHasTheFocus() {
        TScoreRig rig;
        QVERIFY(rig.Open());
        TScoringForm* form = rig.Form;
        TScoringSession& s = form->Session();
        rig.Key(Qt::Key_2, 1, false, form->ChannelPage()->ChannelListBox);
        rig.Key(Qt::Key_3, 1, false, form->SegmentTrackBar());
        rig.Key(Qt::Key_Right, 1, false, form->ChannelPage()->ShowChButton);
        QCOMPARE(int(s.EpochScore(0).State()), 2);
        QCOMPARE(int(s.EpochScore(1).State()), 3);
        for (int e = 2; e < 14; ++e) QCOMPARE(int(s.EpochScore(e).State()), 3);
        QCOMPARE(s.CurrentSegment(), std::int64_t(14));

        // Every control of the window, each with the focus in turn: the
        // digit keys score ("FFT Bins" as it is with a spectral file open).
        form->ChannelPage()->FFTBinsUpDown->setEnabled(true);
        const int bins = form->ChannelPage()->FFTBinsUpDown->value();
        int controls = 0;
        for (int page = 0; page < form->InfoPanel()->count(); ++page) {
            form->InfoPanel()->setCurrentIndex(page);
            for (QWidget* w : form->findChildren<QWidget*>()) {
                if (!w->isVisible() || !w->isEnabled()) continue;
                ++controls;
                w->setFocus(Qt::OtherFocusReason);
                QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
                const std::int64_t at = s.CurrentSegment();
                const Qt::Key key = at % 2 ? Qt::Key_1 : Qt::Key_2;
                QTest::keyClick(target, key);
                QVERIFY2(s.CurrentSegment() == at + 1, qPrintable(w->objectName() + " " + w->metaObject()->className()));
                QCOMPARE(int(s.EpochScore(at).State()), at % 2 ? 1 : 2);
            }
        }
        QVERIFY(controls > 60);
        QCOMPARE(form->ChannelPage()->FFTBinsUpDown->value(), bins);  // the box kept its value

        // A button click gives the focus back to the window; so does
        // "FFT Bins" on mouse-up.
        QTest::mouseClick(form->ChannelPage()->UpButton, Qt::LeftButton);
        QVERIFY(form->hasFocus());
        form->InfoPanel()->setCurrentIndex(0);
        QSpinBox* box = form->ChannelPage()->FFTBinsUpDown;
        box->setFocus();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 6, 4));
        QTRY_VERIFY(form->hasFocus());
        rig.Key(Qt::Key_3);
        QCOMPARE(int(s.EpochScore(s.CurrentSegment() - 1).State()), 3);
    }

    void TracesAreDrawnOnePixelColumnAtATime() {
        TScoreRig rig;
        QVERIFY(rig.Open());
        TScoringForm* form = rig.Form;
        rig.Key(Qt::Key_Space);  // epoch 1: epochs 0, 1 and 2 in the three columns
        const QImage& traces = form->ExpandedImage()->Canvas();
        const int w = traces.width(), h = traces.height();
        const int band = TScoreLayout::BandHeight(h, 4);
        const float margin = form->View().TraceMargin();
        const int column = static_cast<int>(TScoreLayout::ColumnWidth(w, margin));
        // EEG: 300 x 0.1 = 30 pixels each side of the first band's centre.
        const int centre = band / 2;
        const QRect current(static_cast<int>(margin) + column + 2, 0, column - 4, band);
        QVERIFY(HasColour(traces, QRect(current.left(), centre - 30, current.width(), 1), kWhite));
        QVERIFY(HasColour(traces, QRect(current.left(), centre + 30, current.width(), 1), kWhite));
        QVERIFY(!HasColour(traces, QRect(current.left(), centre - 33, current.width(), 1), kWhite));
        // Hiding the EEG moves the EMG into the first of three bands and
        // hides its button.
        form->ChannelListClick(0);
        form->ShowChannelClick(false);
        QVERIFY(!form->ChannelButton(0)->isVisible());
        const int band3 = TScoreLayout::BandHeight(h, 3);
        QCOMPARE(form->ChannelButton(1)->y(), TScoreLayout::ChannelButtonTop(band3, 0, 0.0f));
        // Gain x 2 on the EMG: 100 x 0.2 = 20 pixels.
        form->ChannelListClick(1);
        form->AdjustTraceClick(TTraceAdjust::Double);
        QVERIFY(HasColour(traces, QRect(current.left(), band3 / 2 + 20, current.width(), 1), kWhite));
        QVERIFY(!HasColour(traces, QRect(current.left(), band3 / 2 + 23, current.width(), 1), kWhite));
        form->AdjustTraceClick(TTraceAdjust::Up);
        QCOMPARE(form->ChannelButton(1)->y(), TScoreLayout::ChannelButtonTop(band3, 0, 2.0f));
        // An event box over the current epoch.
        form->DrawEventBox(0, 5000);
        const int x1 = TScoreLayout::EventBoxX(0, TScoreLayout::ColumnWidth(w, margin), 10, margin);
        QCOMPARE(traces.pixelColor(x1, h / 2), kRed);
    }

    void LayoutFollowsTheScreenWidth_data() {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("segments");
        QTest::addColumn<float>("cell");
        QTest::newRow("1366 narrow") << 1366 << 1366 << false << 120 << 10.0f;
        QTest::newRow("1280 wide") << 1280 << 1280 << true << 120 << 9.0f;
        QTest::newRow("1400 narrow") << 1400 << 1400 << false << 180 << 7.0f;
        QTest::newRow("1920 narrow") << 1920 << 1900 << false << 180 << 10.0f;
        QTest::newRow("1920 in a narrow window") << 1920 << 1000 << false << 180 << 5.0f;
    }
    void LayoutFollowsTheScreenWidth() {
        QFETCH(int, screen);
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(int, segments);
        QFETCH(float, cell);
        TScoreRig rig(7200, screen, width, 800);
        QVERIFY(rig.Open());
        rig.Form->SetWideMargin(wide);
        QCOMPARE(rig.Form->Session().PageSegments(), segments);
        QCOMPARE(rig.Form->OverviewGeometry().CellWidth, cell);
        QCOMPARE(rig.Form->CompressedImage()->width(), width);
        const float margin = wide ? 120.0f : 60.0f;
        QCOMPARE(rig.Form->View().TraceMargin(), margin);
        const int traceWidth = rig.Form->ExpandedImage()->width();
        QCOMPARE(rig.Form->ChannelButton(0)->width(), static_cast<int>(margin) - 16);
        QCOMPARE(rig.Form->CSegmentLabel()->mapTo(rig.Form->ExpandedImagePanel()->parentWidget(), QPoint(0, 0)).x(),
                 TScoreLayout::EpochLabelLeft(margin, traceWidth, 3));
        // "FFT" off gives the traces half the height below the score panel.
        rig.Form->SetSpectraShown(false);
        const TPanelHeights halves = TScoreLayout::Panels(800, TScoringForm::kScorePanelHeight, false);
        QCOMPARE(rig.Form->ExpandedImage()->height(), halves.TraceImage);
    }

    // Every window size down to 1024 x 700: each caption of the score panel
    // whole (as wide as it asks), no two controls overlapping, the whole
    // page in the overview, and the info panel's buttons inside the window.
    void EveryWindowSizeDownTo1024x700_data() {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1024 x 700 on a 1024 screen") << 1024 << 1024 << 700;
        QTest::newRow("1024 x 700 on a 1920 screen") << 1920 << 1024 << 700;
        QTest::newRow("1280 x 720 on a 1366 screen") << 1366 << 1280 << 720;
        QTest::newRow("1920 x 1050 maximised") << 1920 << 1920 << 1050;
    }
    void EveryWindowSizeDownTo1024x700() {
        QFETCH(int, screen);
        QFETCH(int, width);
        QFETCH(int, height);
        TScoreRig rig(7200, screen, width, height);
        QVERIFY(rig.Open());
        TScoringForm* form = rig.Form;
        rig.Key(Qt::Key_Space, 3);
        QCoreApplication::processEvents();
        QCOMPARE(form->width(), width);
        QList<QWidget*> captions;
        for (const char* name : {"WakeLabel", "NREMSLabel", "REMSLabel", "KeyHelpLabel", "KeyMovesLabel"})
            captions << form->findChild<QWidget*>(name);
        captions << form->CurrentStaticText() << form->TimeButton() << form->TotalSegmentRadioButton()
                 << form->HourSegmentRadioButton() << form->NarrowMarginRadioButton() << form->WideMarginRadioButton()
                 << form->FFTCheckBox() << form->SegmentTrackBar() << form->PageTrackBar();
        for (QWidget* w : captions) {
            QVERIFY(w);
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(w->objectName()));
            if (!qobject_cast<QSlider*>(w)) QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
            const QRect r(w->mapTo(form, QPoint(0, 0)), w->size());
            QVERIFY2(form->rect().contains(r), qPrintable(w->objectName()));
            for (QWidget* other : captions) {
                if (other == w || other->isAncestorOf(w) || w->isAncestorOf(other)) continue;
                const QRect o(other->mapTo(form, QPoint(0, 0)), other->size());
                QVERIFY2(!r.intersects(o), qPrintable(w->objectName() + " overlaps " + other->objectName()));
            }
        }
        // The elapsed text of a long recording fits its label.
        const QString longest = "99 Day 23 Hour 59 Mim 59 Sec";
        QVERIFY(form->CurrentStaticText()->contentsRect().width() >=
                form->CurrentStaticText()->fontMetrics().horizontalAdvance(longest));
        // The score panel stays left of the info panel.
        QVERIFY(form->TimeButton()->mapTo(form, QPoint(form->TimeButton()->width(), 0)).x() <= form->InfoPanel()->x());
        // The whole page in the overview.
        const TOverviewGeometry& g = form->OverviewGeometry();
        QVERIFY(g.Left >= 0);
        QVERIFY(g.Left + g.CellWidth * static_cast<float>(form->Session().PageSegments()) <=
                static_cast<float>(form->CompressedImage()->width()));
        // The last buttons of the channel page inside the window.
        QWidget* last = form->ChannelPage()->ScoreConfigButton;
        QVERIFY(last->mapTo(form, QPoint(0, last->height())).y() <= height);
        // The overview keeps room for its cells.
        QVERIFY(form->CompressedImage()->height() >= TScoreLayout::kMinOverviewHeight);
        // The current epoch shows at every width: bands of the bar colour
        // at the top and bottom of its cell, over the traces; no other
        // cell has them.
        const QImage& overview = form->CompressedImage()->Canvas();
        const QColor bar = ToQColor(form->View().Colours.CurrentBar);
        auto banded = [&](int position) {
            const QRect cell = CellRect(form, position);
            for (const int y : {1, 4, overview.height() - 5, overview.height() - 2})
                for (int x = cell.left(); x <= cell.right(); ++x)
                    if (overview.pixelColor(x, y).rgb() != bar.rgb()) return false;
            return true;
        };
        QVERIFY(banded(form->Session().PagePosition()));
        QVERIFY(!banded(form->Session().PagePosition() + 1));
        QVERIFY(!banded(form->Session().PagePosition() - 1));
    }

    // Page Down and Page Up, and a click in the page bar's groove, move
    // by one page as the page bar's handle does.
    void PagesMoveOneAtATime() {
        TScoreRig rig(7200, 1024, 1024, 700);  // 120-epoch pages: six
        QVERIFY(rig.Open());
        TScoringForm* form = rig.Form;
        TScoringSession& s = form->Session();
        QSlider* bar = form->PageTrackBar();
        QCOMPARE(bar->maximum(), 5);
        rig.Key(Qt::Key_Space, 3);
        rig.Key(Qt::Key_PageDown);
        QCOMPARE(s.CurrentSegment(), std::int64_t(120));
        QCOMPARE(bar->value(), 1);
        QCOMPARE(form->SegmentTrackBar()->value(), 0);
        // Whichever control has the focus.
        rig.Key(Qt::Key_PageDown, 1, false, form->ChannelPage()->FFTBinsUpDown);
        QCOMPARE(s.CurrentSegment(), std::int64_t(240));
        rig.Key(Qt::Key_PageUp, 2);
        QCOMPARE(s.CurrentSegment(), std::int64_t(119));
        QCOMPARE(bar->value(), 0);
        QCOMPARE(form->SegmentTrackBar()->value(), 119);
        // A click in the groove right of the handle, twice.
        for (const int page : {1, 2}) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, GrooveEnd(bar));
            QCOMPARE(bar->value(), page);
            QCOMPARE(s.CurrentSegment(), std::int64_t(120 * page));
        }
        // Paging scores nothing.
        QCOMPARE(s.ScoredExtent(), std::int64_t(3));
    }

    void ColourSchemesPaintTheImagesAndLabels() {
        TScoreRig rig;
        QVERIFY(rig.Open());
        TScoringForm* form = rig.Form;
        const QColor backgrounds[] = {kNavy, kSilver, kCream};
        for (int scheme = 1; scheme <= 3; ++scheme) {
            QTest::mouseClick(form->ColourPage()->OptionButtons[scheme - 1], Qt::LeftButton);
            // Left of the first cell the overview shows the background.
            const QColor bg = form->CompressedImage()->Canvas().pixelColor(20, 20);
            QCOMPARE(bg, backgrounds[scheme - 1]);
            QCOMPARE(form->ColourPage()->Box(TScoreColourPage::bBackground)->Color(), backgrounds[scheme - 1]);
            QCOMPARE(form->ExpandedImage()->Canvas().pixelColor(30, 30), backgrounds[scheme - 1]);
        }
        QCOMPARE(form->ColourPage()->Box(TScoreColourPage::bREMS)->Color(), QColor(255, 0, 255));
        QVERIFY(form->CSegmentLabel()->styleSheet().contains("#0000ff"));  // scheme 3 labels blue
        // "Change" takes the boxes.
        form->ColourPage()->Box(TScoreColourPage::bBackground)->SetColor(QColor(0, 64, 0));
        form->ColourPage()->Box(TScoreColourPage::bWake)->SetColor(QColor(255, 128, 0));
        QTest::mouseClick(form->ColourPage()->ChangeButton, Qt::LeftButton);
        QCOMPARE(form->CompressedImage()->Canvas().pixelColor(20, 20), QColor(0, 64, 0));
        rig.Key(Qt::Key_1);
        QVERIFY(HasColour(form->CompressedImage()->Canvas(), CellRect(form, 0), QColor(255, 128, 0)));
    }

    void TheTimeLabelAndEpochNumbers() {
        TScoreRig rig;
        QVERIFY(rig.Open());
        TScoringForm* form = rig.Form;
        form->SegmentTrackBar()->setValue(1);  // page 0
        form->PageTrackBar()->setValue(2);     // forward: epoch 360, the first of page 2
        TScoringSession& s = form->Session();
        QCOMPARE(s.CurrentSegment(), std::int64_t(360));
        rig.Key(Qt::Key_Space);                // 361
        QCOMPARE(form->CurrentStaticText()->text(), QString("0 Day 1 Hour 0 Mim 10 Sec"));
        QCOMPARE(form->PSegmentLabel()->text(), QString("1"));  // "H": within the hour
        QTest::mouseClick(form->TotalSegmentRadioButton(), Qt::LeftButton);
        QCOMPARE(form->PSegmentLabel()->text(), QString("361"));
        QCOMPARE(form->NSegmentLabel()->text(), QString("363"));
        QTest::mouseClick(form->TimeButton(), Qt::LeftButton);
        QCOMPARE(form->TimeButton()->text(), QString("Real"));
        // 15 March 2023 06:00 + 3610 s.
        const QDateTime at(QDate(2023, 3, 15), QTime(7, 0, 10));
        QCOMPARE(form->CurrentStaticText()->text(), QLocale::system().toString(at, QLocale::ShortFormat));
        QTest::mouseClick(form->TimeButton(), Qt::LeftButton);
        QCOMPARE(form->TimeButton()->text(), QString("Elapse"));
        QCOMPARE(form->TimeText(), QString("0 Day 1 Hour 0 Mim 10 Sec"));
    }

    void HourlySummaryCopyAndSave() {
        TScoreRig rig;
        QVERIFY(rig.Open());
        TScoringForm* form = rig.Form;
        rig.Key(Qt::Key_1);
        rig.Key(Qt::Key_Plus, 1, true);  // 0-179 Wake
        rig.Key(Qt::Key_2);
        rig.Key(Qt::Key_Plus, 1, true);  // 180-359 NREMS
        form->InfoPanel()->setCurrentWidget(form->SummaryPage());
        QTableWidget* grid = form->SummaryPage()->SumSG;
        QCOMPARE(grid->columnCount(), 7);
        QCOMPARE(grid->rowCount(), 500);
        const QStringList minutes[] = {{"Hour", "Wake", "NREMS", "REMS", "Scored Seconds"},
                                       {"1", "  30.00", "  30.00", "   0.00", "3600"},
                                       {"2", "   0.00", "   0.00", "   0.00", "0"},
                                       {"", "", "", "", ""}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 5; ++c) QCOMPARE(Cell(grid, r, c), minutes[r][c]);
        QTest::mouseClick(form->SummaryPage()->PercentRadioButton, Qt::LeftButton);
        QCOMPARE(Cell(grid, 1, 1), QString("  50.00"));
        QCOMPARE(Cell(grid, 1, 2), QString("  50.00"));
        QCOMPARE(Cell(grid, 1, 4), QString("3600"));

        QTest::mouseClick(form->SummaryPage()->CopyButton, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString("Hour\tWake\tNREMS\tREMS\tScored Seconds\n"
                         "1\t  50.00\t  50.00\t   0.00\t3600\n"
                         "2\t   0.00\t   0.00\t   0.00\t0\n"));
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Message"));
        QCOMPARE(rig.Prompt.Asked.back().Text, std::string("Summary data have been copied to the clipboard"));

        // Save: the dialog suggests the base path; ".xlsx" is added.
        const QString chosen = QString::fromStdString(rig.Dir.File("hours"));
        form->SaveDialog().ScriptNextPath(chosen);
        QTest::mouseClick(form->SummaryPage()->SaveButton, Qt::LeftButton);
        QCOMPARE(form->SaveDialog().DefaultExt, QString("*.xlsx"));
        const std::string saved = rig.Dir.File("hours.xlsx");
        QVERIFY(QFile::exists(QString::fromStdString(saved)));

        // A place that cannot be written is reported.
        const std::size_t asked = rig.Prompt.Asked.size();
        QVERIFY(!form->SaveSummaryTo(QString::fromStdString(rig.Dir.File("no/such/folder/x.xlsx"))));
        QCOMPARE(rig.Prompt.Asked.size(), asked + 1);
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Error message"));
        QVERIFY(rig.Prompt.Asked.back().Text.rfind("Cannot save spreadsheet file", 0) == 0);

        const TXlsxReadBack back = ReadXlsxBack(saved);
        if (!back.Ran) QSKIP("/usr/bin/python3 is missing: the saved workbook is not read back");
        QVERIFY2(back.Ok, back.Error.c_str());
        QCOMPARE(back.Sheets, std::vector<std::string>{"Summary"});
        struct TWant {
            const char *Ref, *Kind, *Value, *Format;
        };
        const TWant want[] = {{"A1", "s", "Hour", "General"}, {"D1", "s", "REMS", "General"},
                              {"E1", "s", "Scored Seconds", "General"},
                              {"G1", "s", "Wake, NREMS and REMS in percent of the hour", "General"},
                              {"A2", "n", "1.0", "General"},  {"B2", "n", "50.0", "0.00"},
                              {"C2", "n", "50.0", "0.00"},    {"D2", "n", "0.0", "0.00"},
                              {"E2", "n", "3600.0", "General"}, {"A3", "n", "2.0", "General"},
                              {"E3", "n", "0.0", "General"}};
        for (const TWant& w : want) {
            const TXlsxReadCell* c = back.Find("Summary", w.Ref);
            QVERIFY2(c, w.Ref);
            QCOMPARE(c->Kind, std::string(w.Kind));
            QCOMPARE(c->Value, std::string(w.Value));
            QCOMPARE(c->Format, std::string(w.Format));
        }
        QCOMPARE(back.CountIn("Summary"), std::size_t(6 + 2 * 5));
    }

    void ACancelledOpenClosesTheMdiChild() {
        TTempDir dir;
        TScriptedPrompt prompt;
        TSessionRegistry registry;
        QMdiArea area;
        area.resize(1400, 900);
        area.show();
        auto* form = new TScoringForm(nullptr, prompt, registry, 1400);
        QPointer<QMdiSubWindow> sub = area.addSubWindow(form);
        sub->show();
        QPointer<TScoringForm> watched = form;
        QCOMPARE(registry.Count(), std::size_t(1));
        form->OpenDialog().ScriptNextPath(QString());
        QVERIFY(!form->OpenRecordingDialog());
        QTRY_VERIFY(watched.isNull());
        QTRY_VERIFY(sub.isNull());
        QCOMPARE(registry.Count(), std::size_t(0));
        QVERIFY(area.subWindowList().isEmpty());
        QVERIFY(prompt.Asked.empty());
    }

    void AFileThatIsNoRecordingIsReportedAndTheWindowStays() {
        TScoreRig rig;
        const std::string junk = rig.Dir.File("junk.ODF");
        QFile f(QString::fromStdString(junk));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a recording");
        f.close();
        rig.Form->OpenDialog().ScriptNextPath(QString::fromStdString(junk));
        QVERIFY(!rig.Form->OpenRecordingDialog());
        QVERIFY(!rig.Form.isNull());
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Error message"));
        QVERIFY(!rig.Form->Session().HasRecording());
        rig.Key(Qt::Key_1);  // nothing to score: nothing happens
        QVERIFY(!rig.Form->SegmentTrackBar()->isEnabled());
    }

    // A second window asked to open the recording the first has open brings
    // the first in front and closes; the first keeps its recording alone.
    void ASecondWindowOnTheSameRecordingBringsTheFirstInFront() {
        TScoreRig rig;
        QVERIFY(rig.Open());
        const std::size_t asked = rig.Prompt.Asked.size();
        QPointer<TScoringForm> second = rig.NewForm();
        QVERIFY(!rig.Open(second.data()));
        QTRY_VERIFY(second.isNull());
        QCOMPARE(rig.Registry.Count(), std::size_t(1));
        QCOMPARE(rig.Prompt.Asked.size(), asked);  // no question, no error
        QVERIFY(rig.Form->Session().HasRecording());
    }

    // The window writes back the epochs it scored; what another writer put
    // in the file elsewhere stays, and the window shows it.
    void OnlyTheEpochsScoredInTheWindowAreWrittenBack() {
        TScoreRig rig;
        QVERIFY(rig.Open());
        rig.Key(Qt::Key_3, 3);
        rig.Key(Qt::Key_PageDown);
        {
            QFile f(QString::fromStdString(rig.ScorePath()));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(520));
            QCOMPARE(f.write(QByteArray(3, 4)), qint64(3));
        }
        rig.Key(Qt::Key_2);
        rig.Key(Qt::Key_PageUp);
        TScoreFile back;
        QVERIFY(back.Read(rig.ScorePath()).Ok);
        QVERIFY(back.EpochsInFile() >= 181);
        for (int e = 0; e < 3; ++e) QCOMPARE(int(back.Score[e].Byte), 4);
        QCOMPARE(int(back.Score[180].State()), 2);
        QCOMPARE(int(rig.Form->Session().EpochScore(0).State()), 4);
    }

    // A save that fails leaves the file, says so in the caption until a save
    // succeeds, and the window closes without its scores only after OK.
    void AFailedSaveIsShownUntilASaveSucceeds() {
        TScoreRig rig;
        QVERIFY(rig.Open());
        const QString caption = rig.Form->windowTitle();
        rig.Key(Qt::Key_3, 3);
        TBinaryFile::InjectWriteFault(0);
        rig.Key(Qt::Key_PageDown);
        QCOMPARE(rig.Form->windowTitle(), caption + " (scores not saved)");
        QCOMPARE(rig.Prompt.Asked.back().Text,
                 "Cannot save Score file " + rig.ScorePath() + ": No space left on device");
        TScoreFile back;
        QVERIFY(back.Read(rig.ScorePath()).Ok);
        QCOMPARE(back.EpochsInFile(), 0);
        // Cancel to the question keeps the window and its scores.
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        rig.Form->close();
        TBinaryFile::InjectWriteFault(-1);
        QVERIFY(!rig.Form.isNull());
        QVERIFY(rig.Form->isVisible());
        QVERIFY(rig.Prompt.Asked.back().Text.rfind("Cannot save Score file", 0) == 0);
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Message"));
        // The next page change saves them.
        rig.Key(Qt::Key_PageUp);
        QCOMPARE(rig.Form->windowTitle(), caption);
        QVERIFY(back.Read(rig.ScorePath()).Ok);
        QCOMPARE(back.EpochsInFile(), 3);
        for (int e = 0; e < 3; ++e) QCOMPARE(int(back.Score[e].State()), 3);
    }
};

QTEST_MAIN(ScoreWindowTest)
#include "ScoreWindowTest.moc"
