// The detail view, the correlation window and the channel operation editor
// on a Score window: they follow its current epoch across pages, take the
// operation lists and derived channels into its page buffers, and survive
// its closing (empty and inert). Pictures of the three windows when
// KORVALIN_SHOTS_DIR names a folder.
#include <cmath>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <qcustomplot.h>

#include "ScoreWindowRig.h"
#include "scoring/ScoreImage.h"
#include "analyses/ChannelOperationUnit.h"
#include "analyses/CorrelationUnit.h"
#include "analyses/FocusUnit.h"
#include "recording/PlotConfigUnit.h"
#include "scoring/ScoringConfigUnit.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

struct TTestChannel {
    std::int32_t Type;
    std::int32_t Rate;
    std::function<double(std::int64_t)> Sample;
};

// A one-subject recording of 16-bit channels in 10-s blocks.
bool WriteChannelsRecording(const std::string& path, const std::vector<TTestChannel>& channels, std::int64_t seconds) {
    TRecordingConfig config;
    TFileConfig f;
    StartTestRecording(config, f, "Rat2");
    f.SetADNumber(static_cast<std::int32_t>(channels.size()));
    for (std::size_t c = 0; c < channels.size(); ++c) SetChannelType(f.ADChannels[c], channels[c].Type).Rate = channels[c].Rate;
    if (!CreateRecordingFile(path, config, f).Ok) return false;
    for (std::int64_t b = 0; b * kTestBlockSeconds < seconds; ++b) {
        for (std::size_t c = 0; c < channels.size(); ++c) {
            auto& ch = f.ADChannels[c];
            ch.History16.assign(static_cast<std::size_t>(ch.Rate) * 60, 0);
            const std::int64_t n = static_cast<std::int64_t>(ch.Rate) * kTestBlockSeconds;
            const std::size_t from = ch.History16.size() - static_cast<std::size_t>(n);
            for (std::int64_t i = 0; i < n; ++i)
                ch.History16[from + static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(channels[c].Sample(b * n + i)));
        }
        if (!f.WriteBlock()) return false;
    }
    f.CloseFile();
    return true;
}

// An EMG alternating between +a and -a: rectified about its mean 0 (+ 0.5)
// every microsegment's mean is a - 0.5.
std::function<double(std::int64_t)> SquareEmg(double a) {
    return [a](std::int64_t i) { return i % 2 ? -a : a; };
}

// An ECG with its R peak every `period` samples.
std::function<double(std::int64_t)> Ecg(int period) {
    return [period](std::int64_t i) {
        const double d = static_cast<double>(i % period) - 30.0;
        return 1500 * std::exp(-d * d / 4.0) + 300 * std::exp(-(d + 12) * (d + 12) / 4.0) +
               400 * std::exp(-(d - 15) * (d - 15) / 9.0);
    };
}

}  // namespace

class DetailWindowsTest : public QObject {
    Q_OBJECT
private:
    static QString Cell(QTableWidget* t, int row, int column) {
        return t->item(row, column) ? t->item(row, column)->text() : QString();
    }
    static int FilledCells(QTableWidget* t, int fromColumn = 0) {
        int n = 0;
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = fromColumn; c < t->columnCount(); ++c) n += !Cell(t, r, c).isEmpty();
        return n;
    }

private slots:
    void DetailViewFollowsTheScoreWindow() {
        TScoreRig rig;
        TFocusForm focus(nullptr, rig.Registry, rig.Prompt);
        QVERIFY(focus.Results().empty());
        QVERIFY(rig.Open());
        TScoringSession& s = rig.Form->Session();
        // The double click on the trace picture opens it linked.
        rig.Form->SetDetailViewHandler([&focus] { focus.ShowLinked(); });
        QTest::mouseDClick(rig.Form->ExpandedImage(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QVERIFY(focus.Linked());
        QVERIFY(focus.isVisible());
        QCOMPARE(focus.DrawnEpoch(), s.CurrentSegment());
        QCOMPARE(focus.Results().size(), std::size_t{3});
        QCOMPARE(focus.Results()[0].Measures.Maximum, 300.0);  // the EEG sine
        QCOMPARE(focus.Results()[1].Measures.Maximum, 100.0);
        QVERIFY(focus.Results()[1].HasMicroSegments);           // EMG
        QCOMPARE(focus.DataTable()->columnCount(), 4);          // sized from the channels
        QCOMPARE(focus.DataTable()->rowCount(), 22);
        QCOMPARE(Cell(focus.DataTable(), 21, 0), QString("HFD"));
        QVERIFY(!Cell(focus.DataTable(), 21, 3).isEmpty());     // the float channel's HFD
        QCOMPARE(Cell(focus.DataTable(), 3, 1), QString("640"));
        QCOMPARE(focus.EmgTable()->rowCount(), 26);              // 20 microsegments
        // Across epochs and onto the next page.
        for (std::int64_t e : {std::int64_t{5}, std::int64_t{s.PageSegments()} + 3, std::int64_t{2}}) {
            QVERIFY(s.GoToSegment(e));
            QCOMPARE(focus.DrawnEpoch(), e);
        }
        // Time markers: the start at the right end of its bar gives (s + n) x 1000 ms.
        focus.SetShowSeconds(10);
        focus.SetTimeTrack(true);
        focus.SetMarkers(0.25, 1.0);
        QCOMPARE(focus.StartMs(), 2500.0);
        QCOMPARE(focus.EndMs(), 10000.0);
        QCOMPARE(Cell(focus.DataTable(), 13, 1), QString("2500.00"));
        QCOMPARE(Cell(focus.DataTable(), 15, 1), QString("7500.00"));
        QCOMPARE(Cell(focus.DataTable(), 13, 2), QString());  // column 1 only
        focus.SetMarkers(1.0, 1.0);
        QCOMPARE(focus.StartMs(), 10000.0);
        QVERIFY(s.GoToSegment(4));
        QCOMPARE(Cell(focus.DataTable(), 14, 1), QString("10000.00"));  // kept across redraws
        // Threshold bars: position p from the top of the 3 bands (0 .. 3000)
        // draws a level at 3000 - p; the place in the band gives the value.
        QVERIFY(focus.ThresholdPanel()->isHidden());
        focus.SetThresholdTrack(true);
        QVERIFY(!focus.ThresholdPanel()->isHidden());
        QCOMPARE(focus.VStartTrackBar()->maximum(), 3000);
        QVERIFY(std::isnan(focus.ThresholdLevel(0)));
        const struct {
            int Position;
            double Level, Value;
        } thresholds[] = {{1500, 1500, 0}, {0, 3000, 500}, {250, 2750, 250}, {1999, 1001, -499},
                          {2000, 1000, 500}, {1001, 1999, 499}, {5000, 0, 500}};
        for (const auto& t : thresholds) {
            focus.SetThresholdPosition(0, t.Position);
            focus.SetThresholdPosition(1, t.Position);
            QCOMPARE(focus.ThresholdLevel(0), t.Level);
            QCOMPARE(focus.LowThreshold(), t.Value);
            QCOMPARE(focus.HighThreshold(), t.Value);
        }
        focus.SetThresholdPosition(0, 1500);
        QVERIFY(s.GoToSegment(3));
        QCOMPARE(focus.ThresholdLevel(0), 1500.0);  // kept across redraws
        QCOMPARE(focus.LowThreshold(), 0.0);
        focus.SetThresholdTrack(false);
        QVERIFY(focus.ThresholdPanel()->isHidden());
        QVERIFY(s.GoToSegment(4));
        focus.SetMicroSegments(5);
        QCOMPARE(focus.EmgTable()->rowCount(), 11);
        QCOMPARE(Cell(focus.EmgTable(), 10, 0), QString("Active MS"));
        focus.MicroSegmentBox()->setCurrentText("abc");  // not a count: kept
        QCOMPARE(focus.EmgTable()->rowCount(), 11);
        // Closed: no longer linked, not redrawn.
        focus.close();
        QVERIFY(s.GoToSegment(9));
        QCOMPARE(focus.DrawnEpoch(), std::int64_t{4});
        focus.ShowLinked();
        QCOMPARE(focus.DrawnEpoch(), std::int64_t{9});

        // The text export: the samples of the page shown from its first
        // epoch (epoch 0; epoch 9 is drawn), the 2-per-second temperature
        // running on into its following seconds (37 + second / 1000).
        const QString path = QString::fromStdString(rig.Dir.File("epoch.txt"));
        focus.SaveDialog().ScriptNextPath(path);
        QCOMPARE(s.CurrentPage(), 0);
        QVERIFY(focus.SaveSamplesText());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + 640);
        QCOMPARE(lines[0], QString("Num, EEG,  EMG,  TMP,  "));
        QCOMPARE(lines[1], QString("   1,%1,%2,37,").arg(EEGSample(0), 5).arg(EMGSample(0), 5));
        QCOMPARE(lines[3], QString("   3,%1,%2,37.001,").arg(EEGSample(2), 5).arg(EMGSample(2), 5));
        QCOMPARE(lines[21], QString("  21,%1,%2,37.01,").arg(EEGSample(20), 5).arg(EMGSample(20), 5));
        QCOMPARE(lines[640], QString(" 640,%1,%2,37.319,").arg(EEGSample(639), 5).arg(EMGSample(639), 5));

        // A click on a trace turns its series green.
        QCPGraph* eeg = focus.SourceSeries(0);
        QCOMPARE(eeg->pen().color(), QColor(Qt::red));
        const auto point = eeg->data()->at(200);
        const QPoint at(qRound(focus.Chart()->xAxis->coordToPixel(point->key)),
                        qRound(focus.Chart()->yAxis->coordToPixel(point->value)));
        QTest::mouseClick(focus.Chart(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(eeg->pen().color(), QColor(Qt::green));

        // A double click on the chart opens the chart configuration dialog on
        // this chart: the channels listed, the first one's series loaded.
        TPlotConfigForm config;
        focus.SetPlotConfigForm(&config);
        QTest::mouseDClick(focus.Chart(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
        QVERIFY(config.isVisible());
        QCOMPARE(config.Chart.data(), focus.Chart());
        QCOMPARE(config.ChartSource, int(csFocus));
        QCOMPARE(config.FocusChannelCount, 3);
        QCOMPARE(config.SeriesListBox->count(), 3);  // no ECG: no wave markers
        QCOMPARE(config.SeriesListBox->item(1)->text(), QString("EMG"));
        QCOMPARE(config.FastSeries.data(), focus.SourceSeries(0));
        QVERIFY(focus.SourceSeries(3) == nullptr);
        // What it styles stays on the series from draw to draw.
        focus.SourceSeries(1)->setPen(QPen(Qt::blue));
        QCPGraph* emg = focus.SourceSeries(1);
        QVERIFY(s.GoToSegment(6));
        QCOMPARE(focus.SourceSeries(1), emg);
        QCOMPARE(emg->pen().color(), QColor(Qt::blue));
        QVERIFY(emg->dataCount() > 0);

        // The data panel: 239 pixels whatever the window's width, 64 wider
        // or narrower, never narrowed once it is 140 or less; alone in the
        // window without the chart, 205 when the chart comes back.
        focus.resize(1024, 700);
        QCoreApplication::processEvents();
        QCOMPARE(focus.DataPanel()->width(), 239);
        focus.resize(1600, 1000);
        QCoreApplication::processEvents();
        QCOMPARE(focus.DataPanel()->width(), 239);
        for (const QSize size : {QSize(1024, 700), QSize(1600, 1000)}) {
            focus.resize(size);
            focus.ChartCheck()->click();
            QCoreApplication::processEvents();
            QVERIFY(focus.ChartPanel()->isHidden());
            QVERIFY(!focus.ChartCheck()->isChecked());
            QVERIFY(focus.DataPanel()->width() > size.width() - 130);  // the whole window
            focus.ChartCheck()->click();
            QCoreApplication::processEvents();
            QVERIFY(!focus.ChartPanel()->isHidden());
            QCOMPARE(focus.DataPanel()->width(), 205);
            const struct {
                bool More;
                int Width;
            } widths[] = {{true, 269}, {false, 205}, {false, 141}, {false, 77}, {false, 77}, {true, 141}};
            for (const auto& w : widths) {
                w.More ? focus.WidthMore() : focus.WidthLess();
                QCoreApplication::processEvents();
                QCOMPARE(focus.DataPanelWidth(), w.Width);
                QCOMPARE(focus.DataPanel()->width(), w.Width);
            }
        }
        focus.DataCheck()->click();
        QVERIFY(focus.DataPanel()->isHidden());
        focus.DataCheck()->click();
        QVERIFY(!focus.DataPanel()->isHidden());

        // Pictures of the chart: a bitmap, SVG for the metafile items, the
        // format taken from the chosen name's extension.
        QCOMPARE(focus.SaveMenu()->actions().size(), 6);
        QCOMPARE(focus.PrintMenu()->actions()[1]->text(), QString("Print &Landscape"));
        const QString bmp = QString::fromStdString(rig.Dir.File("chart.bmp"));
        focus.SaveDialog().ScriptNextPath(bmp);
        focus.SaveMenu()->actions()[0]->trigger();
        QImage picture(bmp);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), focus.Chart()->size());
        const QString png = QString::fromStdString(rig.Dir.File("chart.png"));
        focus.SaveDialog().ScriptNextPath(png);
        QVERIFY(focus.SavePicture(TChartPictures::TFormat::Bmp));
        QFile pngFile(png);
        QVERIFY(pngFile.open(QIODevice::ReadOnly));
        QVERIFY(pngFile.read(8).startsWith("\x89PNG"));
        const QString svg = QString::fromStdString(rig.Dir.File("chart.svg"));
        focus.SaveDialog().ScriptNextPath(svg);
        focus.SaveMenu()->actions()[2]->trigger();
        QFile svgFile(svg);
        QVERIFY(svgFile.open(QIODevice::ReadOnly));
        QVERIFY(svgFile.readAll().contains("<svg"));
        // Printed across the page into a PDF; a cancelled print writes nothing.
        const QString pdf = QString::fromStdString(rig.Dir.File("chart.pdf"));
        bool answer = false;
        focus.AskPrinter = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return answer;
        };
        QVERIFY(!focus.PrintChart(true));
        QVERIFY(!QFile::exists(pdf));
        answer = true;
        focus.PrintMenu()->actions()[1]->trigger();
        QFile pdfFile(pdf);
        QVERIFY(pdfFile.open(QIODevice::ReadOnly));
        QVERIFY(pdfFile.read(4) == "%PDF");

        // The Score window closes: empty and inert.
        const int asked = focus.SaveDialog().ExecuteCount();
        rig.Form->close();
        delete rig.Form.data();
        QVERIFY(focus.Results().empty());
        QCOMPARE(FilledCells(focus.DataTable(), 1), 0);
        focus.RedrawCurrent();
        QVERIFY(focus.Results().empty());
        focus.SaveDialog().ScriptNextPath(path);
        QVERIFY(!focus.SaveSamplesText());
        QVERIFY(!focus.SavePicture(TChartPictures::TFormat::Bmp));
        QVERIFY(!focus.PrintChart(false));
        QCOMPARE(focus.SaveDialog().ExecuteCount(), asked);  // nothing asked without a recording
    }

    // Every EMG and ECG channel fills the one microsegment and cycle table
    // in turn: the last one's stay, with the last ECG's markers. Figures
    // worked by hand: an EMG of +-a gives microsegment means of a - 0.5; R
    // every 75 (100) samples at 512 per second is 409.6 (307.2) per minute.
    void TablesOfTheLastEmgAndEcg_data() {
        QTest::addColumn<int>("firstEmg");
        QTest::addColumn<int>("lastEmg");
        QTest::addColumn<int>("firstEcg");
        QTest::addColumn<int>("lastEcg");
        QTest::addColumn<QString>("meanOfMean");
        QTest::addColumn<QString>("heartRate");
        QTest::newRow("EMG 100 then 300, ECG 75 then 100") << 100 << 300 << 75 << 100 << " 299.50" << "   5.12/Sec,  307.20/Min";
        QTest::newRow("EMG 300 then 100, ECG 100 then 75") << 300 << 100 << 100 << 75 << "  99.50" << "   6.83/Sec,  409.60/Min";
    }

    void TablesOfTheLastEmgAndEcg() {
        QFETCH(int, firstEmg);
        QFETCH(int, lastEmg);
        QFETCH(int, firstEcg);
        QFETCH(int, lastEcg);
        QFETCH(QString, meanOfMean);
        QFETCH(QString, heartRate);
        TScoreRig rig(600);
        const std::string path = rig.Dir.File("Rat2.ODF");
        QVERIFY(WriteChannelsRecording(path,
                                       {{ctEEG, 128, [](std::int64_t i) { return 200 * std::sin(0.2 * static_cast<double>(i)); }},
                                        {ctEMG, 128, SquareEmg(firstEmg)},
                                        {ctECG, 512, Ecg(firstEcg)},
                                        {ctEMG, 128, SquareEmg(lastEmg)},
                                        {ctECG, 512, Ecg(lastEcg)}},
                                       600));
        TFocusForm focus(nullptr, rig.Registry, rig.Prompt);
        rig.Form->OpenDialog().ScriptNextPath(QString::fromStdString(path));
        QVERIFY(rig.Form->OpenRecordingDialog());
        QVERIFY(rig.Form->Session().GoToSegment(4));
        focus.ShowLinked();
        QCOMPARE(focus.Results().size(), std::size_t{5});
        // The microsegment table: the last EMG's 20 microsegments.
        QTableWidget* emg = focus.EmgTable();
        QCOMPARE(emg->rowCount(), 26);
        QCOMPARE(Cell(emg, 21, 0), QString("Mean"));
        QCOMPARE(Cell(emg, 21, 1), meanOfMean);
        QCOMPARE(Cell(emg, 1, 1), meanOfMean);
        // The cycle table (100 rows) and the heart rate: the last ECG's.
        QCOMPARE(focus.EcgTable()->rowCount(), 100);
        QCOMPARE(focus.HeartRateLabel()->text(), heartRate);
        const TEcgCycles& last = focus.Results()[4].Cycles;
        QVERIFY(last.Beats.size() != focus.Results()[2].Cycles.Beats.size());
        QCOMPARE(Cell(focus.EcgTable(), static_cast<int>(last.Beats.size()) + 5, 0),
                 QString::number(last.Beats.size() - 1));
        QVERIFY(Cell(focus.EcgTable(), static_cast<int>(last.Beats.size()) + 6, 0).isEmpty());
        // Its R markers alone on the chart (P, R, T follow the channels).
        QCOMPARE(focus.SourceSeries(6)->dataCount(), static_cast<int>(last.RMarkers.size()));
        QVERIFY(focus.HeartRateSDLabel() != nullptr);
        QCOMPARE(focus.HeartRateSDLabel()->objectName(), QString("HRateSDLabel"));
        // "Save Data Pad": the last ECG's table, all 100 rows.
        const QString pad = QString::fromStdString(rig.Dir.File("pad.txt"));
        focus.SaveDialog().ScriptNextPath(pad);
        QVERIFY(focus.SaveEcgTable());
        QFile file(pad);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 100);
        QVERIFY(lines[7].startsWith("1,"));
        QCOMPARE(lines[99], QString(",,,,,,,,,,,"));
    }

    void CorrelationFollowsAndSkips() {
        TScoreRig rig;
        TCorrelationForm corr(nullptr, rig.Registry);
        corr.show();
        QVERIFY(!corr.HasResults());
        QVERIFY(rig.Open());
        TScoringSession& s = rig.Form->Session();
        QVERIFY(corr.HasResults());  // scoring started while it was open
        QCOMPARE(corr.Pairs().PairCount, 3);
        QCOMPARE(corr.PairTable()->rowCount(), 3);
        QCOMPARE(Cell(corr.PairTable(), 0, 1), QString("Ch 1--Ch 2"));
        QCOMPARE(Cell(corr.PairTable(), 1, 2), QString("-"));  // 64 against 2 per second
        QCOMPARE(corr.Pairs().Results[0].State, TPairState::Computed);
        QCOMPARE(corr.Pairs().Results[0].SampleCount, 1280);  // two epochs at 64 per second
        QVERIFY(s.GoToSegment(s.PageSegments() + 7));
        QCOMPARE(corr.Pairs().Results[0].State, TPairState::Computed);
        QCOMPARE(corr.ChannelCountBox()->value(), 3);
        // A row per channel with its unchecked "Use" box.
        QCOMPARE(corr.ChannelTable()->rowCount(), 3);
        QCOMPARE(Cell(corr.ChannelTable(), 1, 1), QString("EMG"));
        QCOMPARE(corr.ChannelTable()->item(2, 3)->checkState(), Qt::Unchecked);
        // The box holds the Score window's channel count: a change is taken
        // back, and the pairs and the map's points stay three.
        corr.ChannelCountBox()->setValue(7);
        QCOMPARE(corr.ChannelCountBox()->value(), 3);
        QCOMPARE(corr.Pairs().PairCount, 3);
        QVERIFY(corr.HasResults());
        QCOMPARE(corr.ChannelTable()->rowCount(), 3);
        // The last epoch of the range: only its own 640 samples.
        QVERIFY(s.GoToSegment(s.EndSegment() - 1));
        QCOMPARE(corr.Pairs().Results[0].SampleCount, 640);
        // Another Score window becomes the newest: followed from now on.
        TScoringForm* second = rig.NewForm();
        QVERIFY(!corr.HasResults());  // reset: nothing of the other recording
        QVERIFY(rig.OpenCopy(second));
        QVERIFY(corr.HasResults());
        delete second;
        QVERIFY(!corr.HasResults());
        QVERIFY(s.GoToSegment(3));  // the first window is the newest again
        QVERIFY(corr.HasResults());
        rig.Form->close();
        delete rig.Form.data();
        QVERIFY(!corr.HasResults());
        QCOMPARE(Cell(corr.PairTable(), 0, 2), QString());
        corr.CorrelateCurrentEpoch();
        QVERIFY(!corr.HasResults());
    }

    void AutoFractalSizesTheValues() {
        TScoreRig rig;
        TScoringConfigForm dialog(nullptr, rig.Prompt, rig.Registry);
        dialog.Attach(*rig.Form);
        QVERIFY(rig.Open());
        QVERIFY(dialog.FractalButton->isEnabled());
        dialog.FractalButton->click();
        QCOMPARE(rig.Form->Session().FractalValues.size(), std::size_t{720});  // 7200 s in 10-s epochs
        // The click is not silent: the message line says what it did.
        QCOMPARE(dialog.MessageStaticText->text(),
                 QString("Auto Fractal: room made for the fractal values of 720 epochs; no fractal dimension is "
                         "computed or saved here"));
    }

    // "Insert" sets the channel's count to 0 and keeps the shown entries;
    // the next "Add" starts the list again from its head.
    void InsertKeepsTheShownEntries() {
        TScoreRig rig;
        TChannelOperationForm ops(nullptr, rig.Registry, rig.Prompt);
        QVERIFY(rig.Open());
        TScoringSession& s = rig.Form->Session();
        ops.ChannelList()->setCurrentRow(0);
        for (const char* op : {"+", "*"}) {
            ops.SetOperator(op);
            ops.OP1Edit()->setText("2.00");
            QVERIFY(ops.AddClick());
        }
        QCOMPARE(ops.ActionList()->count(), 2);
        ops.InsertClick();
        QCOMPARE(ops.ActionList()->count(), 2);
        QCOMPARE(ops.ActionList()->item(0)->text(), QString("+ 2.00"));
        QCOMPARE(ops.ActionList()->item(1)->text(), QString("* 2.00"));
        QCOMPARE(ops.ListLabel()->text(), QString("Channel Operation List: 0 Operation(s)"));
        QCOMPARE(s.FileConfig.ADChannels[0].OperationCount, 0);
        // Nothing is applied now: the page shows the recorded samples.
        ops.ApplyClick();
        const std::int32_t slot = s.SlotOf(s.CurrentSegment());
        const std::int64_t at = s.CurrentSegment() * 640 + 4;
        QCOMPARE(s.Samples16(0, slot)[4], static_cast<std::int16_t>(EEGSample(at)));
        // "Add" after "Insert": the new entry alone.
        ops.SetOperator("+");
        ops.OP1Edit()->setText("1.00");
        QVERIFY(ops.AddClick());
        QCOMPARE(ops.ActionList()->count(), 1);
        QCOMPARE(ops.ActionList()->item(0)->text(), QString("+ 1.00"));
        ops.ApplyClick();
        QCOMPARE(s.Samples16(0, slot)[4], static_cast<std::int16_t>(EEGSample(at) + 1));
    }

    void OperationEditorChangesThePage() {
        TScoreRig rig;
        TChannelOperationForm ops(nullptr, rig.Registry, rig.Prompt);
        TFocusForm focus(nullptr, rig.Registry, rig.Prompt);
        TCorrelationForm corr(nullptr, rig.Registry);
        QVERIFY(!ops.isEnabled());
        QVERIFY(rig.Open());
        TScoringSession& s = rig.Form->Session();
        QVERIFY(ops.isEnabled());
        QCOMPARE(ops.ChannelList()->count(), 3);
        QCOMPARE(ops.ChannelList()->item(0)->text(), QString("Ch 1 EEG"));
        focus.ShowLinked();
        corr.show();

        ops.ChannelList()->setCurrentRow(0);
        ops.SetOperator("+");
        ops.OP1Edit()->setText("5.00");
        QVERIFY(ops.AddClick());
        QCOMPARE(ops.ActionList()->count(), 1);
        QCOMPARE(ops.ActionList()->item(0)->text(), QString("+ 5.00"));
        ops.ApplyClick();
        const std::int32_t slot = s.SlotOf(s.CurrentSegment());
        QCOMPARE(s.Samples16(0, slot)[4], static_cast<std::int16_t>(EEGSample(s.CurrentSegment() * 640 + 4) + 5));
        QCOMPARE(focus.Results()[0].Measures.Maximum, 305.0);
        // "/" by 0.5 is refused.
        ops.SetOperator("/");
        ops.OP1Edit()->setText("0.5");
        QVERIFY(!ops.AddClick());
        QCOMPARE(rig.Prompt.Asked.back().Text, std::string("Cannot divide by 0"));
        QCOMPARE(ops.ActionList()->count(), 1);

        // A float channel is not duplicated; the EMG is.
        ops.ChannelList()->setCurrentRow(2);
        QVERIFY(!ops.DuplicateClick());
        ops.ChannelList()->setCurrentRow(1);
        QVERIFY(ops.DuplicateClick());
        QCOMPARE(s.FileConfig.ADChannels.size(), std::size_t{4});
        QCOMPARE(ops.ChannelList()->item(3)->text(), QString("Ch 4 EMG-D"));
        QCOMPARE(focus.Results().size(), std::size_t{4});
        QCOMPARE(focus.DataTable()->columnCount(), 5);
        QCOMPARE(corr.Pairs().PairCount, 6);
        QCOMPARE(corr.Pairs().Results[0].R, corr.Pairs().Results[2].R);  // EMG-D is the EMG again
        QCOMPARE(corr.Pairs().Results[4].R, 1.0);
        QCOMPARE(s.ChannelList().size(), std::size_t{5});  // 4 analog + the output
        // Recorded channels stay; the derived one goes.
        ops.ChannelList()->setCurrentRow(0);
        QVERIFY(!ops.DeleteChannelClick());
        ops.ChannelList()->setCurrentRow(3);
        QVERIFY(ops.DeleteChannelClick());
        QCOMPARE(s.FileConfig.ADChannels.size(), std::size_t{3});
        QCOMPARE(corr.Pairs().PairCount, 3);
        QCOMPARE(focus.DataTable()->columnCount(), 4);

        const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR");
        if (!dir.isEmpty()) {
            QVERIFY(s.GoToSegment(40));
            for (QWidget* w : std::initializer_list<QWidget*>{&focus, &corr, &ops}) {
                w->resize(1024, 700);
                QCoreApplication::processEvents();
                QVERIFY(w->grab().save(dir + "/" + w->objectName() + ".png"));
            }
            focus.resize(1600, 1000);
            QCoreApplication::processEvents();
            QVERIFY(focus.grab().save(dir + "/FocusForm-large.png"));
        }

        rig.Form->close();
        delete rig.Form.data();
        QVERIFY(!ops.isEnabled());
        QCOMPARE(ops.ChannelList()->count(), 0);
        QVERIFY(!ops.AddClick());
        QVERIFY(!ops.DuplicateClick());
    }
};

QTEST_MAIN(DetailWindowsTest)
#include "DetailWindowsTest.moc"
