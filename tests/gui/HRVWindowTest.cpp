// The "ECG - HRV" window opened from a Score window's ECG channel button on
// a recording with a synthetic ECG of known beats: its controls, table,
// markers, tachogram, cursors, pop-ups and chart dialog; it follows the
// current epoch while shown, and is cleared when the Score window opens
// another recording or closes.
#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <cmath>

#include "ScoreWindowRig.h"
#include "WindowShots.h"
#include "analyses/CorrelationUnit.h"
#include "analyses/EMGUnit.h"
#include "analyses/FocusUnit.h"
#include "analyses/HRVUnit.h"
#include "analyses/RSPDataUnit.h"
#include "analyses/RSPUnit.h"
#include "analyses/ReviewWindows.h"
#include "app/MainUnit.h"
#include "recording/PlotConfigUnit.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// One 10-s epoch of the ECG at 1000 per second, the same in every epoch:
// R waves every 150, 160, 140 and 175 ms from 80 ms on (64 per epoch, the
// last 95 ms before the epoch ends), P 45 ms before R, a Q dip from 11 to
// 5 ms before it, T 30 ms after it.
std::vector<std::int16_t> EcgEpoch(std::vector<std::int64_t>& rs) {
    const std::int64_t rr[] = {150, 160, 140, 175};
    rs.clear();
    for (std::int64_t r = 80, k = 0; r < 10000; r += rr[k++ % 4]) rs.push_back(r);
    std::vector<double> v(10000, 0.0);
    auto bump = [&v](std::int64_t centre, std::int64_t half, double height) {
        for (std::int64_t i = centre - half; i <= centre + half; ++i)
            v[static_cast<std::size_t>((i + 10000) % 10000)] +=
                std::trunc(height * (1.0 - std::fabs(static_cast<double>(i - centre)) / (half + 1)));
    };
    for (std::int64_t r : rs) {
        bump(r, 5, 800);
        bump(r - 45, 8, 100);
        bump(r + 30, 12, 200);
        bump(r - 8, 3, -100);
    }
    std::vector<std::int16_t> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = static_cast<std::int16_t>(v[i]);
    return out;
}

// EEG and EMG at 100 per second, the ECG at 1000, `seconds` seconds.
bool WriteEcgRecording(const std::string& path, std::int64_t seconds) {
    constexpr std::int32_t kBlock = kTestBlockSeconds;
    TRecordingConfig config;
    TFileConfig f;
    StartTestRecording(config, f, "Rat1");
    config.FrequencyBase = 10000;
    f.SetADNumber(3);
    SetChannelType(f.ADChannels[0], ctEEG).Rate = 100;
    SetChannelType(f.ADChannels[1], ctEMG).Rate = 100;
    SetChannelType(f.ADChannels[2], ctECG).Rate = 1000;
    for (auto& c : f.ADChannels) c.SamplesPerBlock = c.Rate * kBlock;
    if (!CreateRecordingFile(path, config, f).Ok) return false;
    std::vector<std::int64_t> rs;
    const auto ecg = EcgEpoch(rs);
    for (std::int64_t b = 0; b * kBlock < seconds; ++b) {
        for (int c = 0; c < 2; ++c) {
            auto& ch = f.ADChannels[c];
            ch.History16.assign(static_cast<std::size_t>(ch.Rate) * kBlock, 0);
            for (std::size_t i = 0; i < ch.History16.size(); ++i)
                ch.History16[i] = c == 0 ? EEGSample(static_cast<std::int64_t>(i)) : EMGSample(static_cast<std::int64_t>(i));
        }
        f.ADChannels[2].History16 = ecg;
        if (!f.WriteBlock()) return false;
    }
    f.CloseFile();
    return true;
}

// A Score window for a 1024-pixel screen (pages of 120 epochs) on a
// recording of 150 epochs with the ECG as its third channel.
struct THrvRig : TScoreRig {
    THRVForm HRV{nullptr, Registry};
    TPlotConfigForm Dialog;
    explicit THrvRig(std::int64_t seconds = 1500) : TScoreRig(10, 1024, 1024, 700) {
        if (!WriteEcgRecording(Recording, seconds)) qFatal("the ECG recording could not be written");
        TReviewWindows::Connect(*Form, {nullptr, nullptr, nullptr, nullptr, nullptr, &HRV});
        HRV.SetPlotConfigForm(&Dialog);
    }
    TScoringSession& Session() { return Form->Session(); }
};

QString Cell(QTableWidget* t, int row, int column) {
    const QTableWidgetItem* item = t->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

class HRVWindowTest : public QObject {
    Q_OBJECT
private slots:
    void CreatedHiddenByTheMainWindow() {
        TMainForm main;
        THRVForm* hrv = main.HRVForm();
        QVERIFY(hrv != nullptr);
        QVERIFY(!hrv->isVisible());
        QCOMPARE(hrv->windowTitle(), QString("ECG - HRV"));
        QVERIFY(hrv->windowFlags() & Qt::WindowStaysOnTopHint);
        // Created before the respiration windows and the EMG window.
        const QObjectList children = main.children();
        QVERIFY(children.indexOf(main.CorrelationForm()) >= 0);
        QVERIFY(children.indexOf(hrv) < children.indexOf(main.RSPForm()));
        QVERIFY(children.indexOf(main.RSPDataForm()) < children.indexOf(main.EMGForm()));
        QVERIFY(children.indexOf(main.FocusForm()) < children.indexOf(hrv));
    }

    void ControlsAndDefaults() {
        THrvRig rig;
        THRVForm& w = rig.HRV;
        QCOMPARE(w.SegmentLengthUpDown()->value(), 120);
        QCOMPARE(w.SegmentLengthUpDown()->minimum(), 10);
        QCOMPARE(w.SegmentLengthUpDown()->maximum(), 120);
        QCOMPARE(w.SegmentLengthUpDown()->singleStep(), 10);
        QCOMPARE(w.ShowTimeUpDown()->value(), 10);
        QCOMPARE(w.ShowTimeUpDown()->minimum(), 1);
        QCOMPARE(w.ShowTimeUpDown()->maximum(), 10);
        QCOMPARE(w.ChartScrollBar()->value(), 0);
        QCOMPARE(w.ChartScrollBar()->maximum(), 110);
        QVERIFY(!w.HCheckBox()->isChecked());
        QCOMPARE(w.HCheckBox()->text(), QString("Time Track"));
        QVERIFY(w.ChartCheckBox()->isChecked());
        QVERIFY(w.DataCheckBox()->isChecked());
        QCOMPARE(w.PWaveCheckBox()->text(), QString("P Wave Marker"));
        QVERIFY(!w.PWaveCheckBox()->isChecked());
        QVERIFY(w.RWaveCheckBox()->isChecked());
        QVERIFY(!w.TWaveCheckBox()->isChecked());
        QCOMPARE(w.SegmentLength(), 140);  // until the user sets a length
        QCOMPARE(w.ECGDataSG()->columnCount(), 15);
        QCOMPARE(w.ECGDataSG()->rowCount(), 5000);
        const QStringList heads = {"Cycle", "QRS(ms)", "RR(ms)", "Rate", "P(ms)", "PR(ms)", "T(ms)", "QT(ms)"};
        for (int c = 0; c < heads.size(); ++c) QCOMPARE(Cell(w.ECGDataSG(), 0, c), heads[c]);
        const QStringList rows = {"Means", "SD", "SE", "Max", "Min"};
        for (int r = 0; r < rows.size(); ++r) QCOMPARE(Cell(w.ECGDataSG(), r + 1, 0), rows[r]);
        QCustomPlot* ecg = w.ECGChart();
        QCOMPARE(ecg->yAxis->range().lower, -500.0);
        QCOMPARE(ecg->yAxis->range().upper, 1000.0);
        QCOMPARE(ecg->yAxis->label(), QString("ECG (uV)"));
        QCOMPARE(ecg->xAxis->label(), QString("Seconds"));
        QCOMPARE(w.TachogramChart()->yAxis->range().lower, 100.0);
        QCOMPARE(w.TachogramChart()->yAxis->range().upper, 200.0);
        QCOMPARE(w.EcgSeries()->pen().color(), QColor(Qt::red));
        QCOMPARE(w.MarkerSeries(0)->pen().color(), QColor(Qt::green));
        QCOMPARE(w.MarkerSeries(2)->pen().color(), QColor(Qt::blue));
        QCOMPARE(w.MarkerSeries(1)->scatterStyle().shape(), QCPScatterStyle::ssCustom);  // the down triangle
        QCOMPARE(w.RRSeries()->pen().color(), QColor(Qt::red));
        QCOMPARE(w.SplineSeries()->pen().color(), QColor(Qt::green));
        const QStringList copy = {"Copy ECG Chart", "Copy Tachogram", "Copy ECG Summary"};
        for (int i = 0; i < copy.size(); ++i) QCOMPARE(w.CopyPopupMenu()->actions()[i]->text(), copy[i]);
        const QStringList save = {"Save ECG", "Save Tachogram", "Save Original ECG  data", "Save ECG Summary"};
        for (int i = 0; i < save.size(); ++i) QCOMPARE(w.SavePopupMenu()->actions()[i]->text(), save[i]);
        // The save items do nothing, so they are disabled and say why.
        for (QAction* a : w.SavePopupMenu()->actions()) {
            QVERIFY(!a->isEnabled());
            QVERIFY(a->toolTip().contains("not offered"));
        }
        QVERIFY(w.SavePopupMenu()->toolTipsVisible());
        // Nothing to analyse before a Score window has a recording.
        w.AnalyzeSegment(0);
        QCOMPARE(w.StretchSamples(), std::size_t{0});
        QVERIFY(Cell(w.ECGDataSG(), 6, 0).isEmpty());
    }

    void OpenedFromTheEcgChannelButton() {
        THrvRig rig;
        QVERIFY(rig.Open());
        QCOMPARE(rig.Session().PageSegments(), 120);
        THRVForm& w = rig.HRV;
        QVERIFY(!w.isVisible());
        rig.Form->ChannelButton(1)->click();  // the EMG channel: not this window
        QVERIFY(!w.isVisible());
        rig.Form->ChannelButton(2)->click();  // the ECG channel
        QVERIFY(w.isVisible());
        QCOMPARE(w.Channel(), 2);
        QCOMPARE(w.SegmentIndex(), 0);
        QCOMPARE(w.SampleRate(), 1000u);
        // 120 s from epoch 0: 12 epochs of 64 beats.
        QCOMPARE(w.StretchSamples(), std::size_t{120000});
        QCOMPARE(w.BeatCount(), 767);
        QTableWidget* t = w.ECGDataSG();
        QCOMPARE(Cell(t, 6, 0), QString("0"));
        QCOMPARE(Cell(t, 6, 1), QString("  80.00"));
        QCOMPARE(Cell(t, 7, 0), QString("1"));
        QCOMPARE(Cell(t, 7, 1), QString(" 230.00"));
        QCOMPARE(Cell(t, 7, 2), QString(" 150.00"));
        QCOMPARE(Cell(t, 7, 3), QString("   6.67"));
        QCOMPARE(Cell(t, 7, 4), QString(" 185.00"));
        QCOMPARE(Cell(t, 7, 5), QString("  45.00"));
        QCOMPARE(Cell(t, 7, 6), QString(" 260.00"));
        QCOMPARE(Cell(t, 7, 7), QString("  41.00"));
        QCOMPARE(Cell(t, 7, 8), QString("  40.00"));
        QCOMPARE(Cell(t, 8, 2), QString(" 160.00"));
        QCOMPARE(Cell(t, 6 + 767, 0), QString("767"));
        QCOMPARE(Cell(t, 6 + 767, 1), QString("119905.00"));  // 95 ms before the stretch ends
        QVERIFY(Cell(t, 6 + 768, 0).isEmpty());
        // Means: RR of 767 intervals over 119825 ms; PR 45 (the first beat's
        // P is its P wave, 45 ms before R, as every later beat's); the heart
        // rate label.
        QCOMPARE(Cell(t, 6, 4), QString("  35.00"));
        QCOMPARE(Cell(t, 1, 2), QString::asprintf("%7.2f", 119825.0 / 767));
        QCOMPARE(Cell(t, 1, 5), QString("  45.00"));
        const double hr = 767 * 1000.0 / 119825.0;
        QCOMPARE(w.HRateLabel()->text(), QString::asprintf("%7.2f/Sec, %7.2f/Min", hr, hr * 60));
        // Markers: every R at 900 (red, shown), P at 400 and T at 500 (hidden).
        QCOMPARE(w.MarkerSeries(1)->data()->size(), 768);
        QCOMPARE(w.MarkerSeries(1)->data()->at(1)->key, 0.23);
        QCOMPARE(w.MarkerSeries(1)->data()->at(1)->value, 900.0);
        QCOMPARE(w.MarkerSeries(0)->data()->at(1)->key, 0.185);
        QCOMPARE(w.MarkerSeries(0)->data()->at(1)->value, 400.0);
        QCOMPARE(w.MarkerSeries(2)->data()->at(1)->value, 500.0);
        QVERIFY(w.MarkerSeries(1)->visible());
        QVERIFY(!w.MarkerSeries(0)->visible());
        QVERIFY(!w.MarkerSeries(2)->visible());
        w.PWaveCheckBox()->click();
        QVERIFY(w.MarkerSeries(0)->visible());
        // The tachogram and its spline at 16 points per second within the
        // beats' span (0.23 to 119.905 s): i / 16 + 0.1 for i = 3 .. 1915.
        QCOMPARE(w.RRSeries()->data()->size(), 767);
        QCOMPARE(w.RRSeries()->data()->at(0)->key, 0.23);
        QCOMPARE(w.RRSeries()->data()->at(0)->value, 150.0);
        QCOMPARE(w.SplineSeries()->data()->size(), 1913);
        QCOMPARE(w.SplineSeries()->data()->at(0)->key, 3 / 16.0 + 0.1);
        for (auto it = w.SplineSeries()->data()->constBegin(); it != w.SplineSeries()->data()->constEnd(); ++it)
            QVERIFY2(it->value > 120 && it->value < 200, qPrintable(QString::number(it->value)));
        // A click on R marker 5 or T marker 5 selects beat 5's row.
        w.MarkerClicked(w.MarkerSeries(1), 5);
        QCOMPARE(t->currentRow(), 11);
        w.MarkerClicked(w.MarkerSeries(2), 9);
        QCOMPARE(t->currentRow(), 15);
        // Copy ECG Summary: the frame and every beat, tab-separated.
        w.CopyPopupMenu()->actions()[2]->trigger();
        const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 6 + 768);
        QCOMPARE(lines[0], QString("Cycle\tQRS(ms)\tRR(ms)\tRate\tP(ms)\tPR(ms)\tT(ms)\tQT(ms)"));
        QVERIFY(lines[7].startsWith("1\t 230.00\t 150.00\t"));
        // Copy ECG Chart and Copy Tachogram: pictures on the clipboard.
        QApplication::clipboard()->clear();
        w.CopyPopupMenu()->actions()[0]->trigger();
        QVERIFY(!QApplication::clipboard()->image().isNull());
        QApplication::clipboard()->clear();
        w.CopyPopupMenu()->actions()[1]->trigger();
        QVERIFY(!QApplication::clipboard()->image().isNull());
        Shot(w, "hrv");

        // The cursors: sample positions of the shown seconds.
        w.HCheckBox()->click();
        QVERIFY(w.TrackPanel()->isVisible());
        QCOMPARE(w.TrackBar1()->minimum(), 0);
        QCOMPARE(w.TrackBar1()->maximum(), 10000);
        w.TrackBar1()->setValue(1000);
        w.TrackBar2()->setValue(2500);
        QCOMPARE(w.StartLabel()->text(), QString("Start (ms):  1000.0"));
        QCOMPARE(w.EndLabel()->text(), QString("End (ms):  2500.0"));
        QCOMPARE(w.DifferenceLabel()->text(), QString("Difference (ms):  1500.0"));
        QCOMPARE(w.TimeDifference(), 1500.0);
        QCOMPARE(w.CursorSeries(0)->data()->at(0)->key, 1.0);
        QCOMPARE(w.CursorSeries(1)->data()->at(1)->value, 1000.0);
        // The bars lie under the ECG chart's plot area.
        const QRect area = w.ECGChart()->axisRect()->rect();
        QVERIFY(std::abs(w.TrackBar1()->geometry().center().x() - (w.ECGChart()->x() + area.center().x())) <= 2);
        // Scrolling moves both charts and the cursor ranges.
        w.ShowTimeUpDown()->setValue(4);
        QCOMPARE(w.ChartScrollBar()->maximum(), 116);
        w.ChartScrollBar()->setValue(20);
        QCOMPARE(w.ECGChart()->xAxis->range().lower, 20.0);
        QCOMPARE(w.TachogramChart()->xAxis->range().upper, 24.0);
        QCOMPARE(w.TrackBar2()->minimum(), 20000);
        QCOMPARE(w.TrackBar2()->maximum(), 24000);
        Shot(w, "hrv_cursors");
        w.ChartScrollBar()->setValue(0);
        w.ShowTimeUpDown()->setValue(10);

        // "Chart" off: the data panel fills the window; on again: 205 px.
        w.ChartCheckBox()->click();
        QVERIFY(w.ChartPanel()->isHidden());
        QVERIFY(!w.ChartCheckBox()->isChecked());
        w.ChartCheckBox()->click();
        QVERIFY(!w.ChartPanel()->isHidden());
        QCOMPARE(w.DataPanel()->maximumWidth(), 205);
        w.DataCheckBox()->click();
        QVERIFY(w.DataPanel()->isHidden());
        w.DataCheckBox()->click();

        // The chart settings dialog on the ECG chart.
        w.ChartDblClick();
        QVERIFY(rig.Dialog.isVisible());
        QCOMPARE(rig.Dialog.ChartSource, 5);
        QCOMPARE(rig.Dialog.SeriesListBox->count(), 4);
        const QStringList names = {"ECG", "P-Wave Peak", "R-Wave Peak", "T-Wave Peak"};
        for (int i = 0; i < 4; ++i) QCOMPARE(rig.Dialog.SeriesListBox->item(i)->text(), names[i]);
        QVERIFY(rig.Dialog.FastSeries.data() == w.EcgSeries());
        rig.Dialog.hide();
    }

    void FollowsTheCurrentEpoch() {
        THrvRig rig;
        QVERIFY(rig.Open());
        THRVForm& w = rig.HRV;
        rig.Form->ChannelButton(2)->click();
        QCOMPARE(w.SegmentIndex(), 0);
        rig.Key(Qt::Key_Space, 3);
        QCOMPARE(w.SegmentIndex(), 3);
        QCOMPARE(w.StretchSamples(), std::size_t{120000});
        QCOMPARE(w.BeatCount(), 767);
        // The segment length takes effect at the next analysis.
        w.SegmentLengthUpDown()->setValue(30);
        QCOMPARE(w.SegmentLength(), 30);
        QCOMPARE(w.ChartScrollBar()->maximum(), 20);
        rig.Key(Qt::Key_Space);
        QCOMPARE(w.SegmentIndex(), 4);
        QCOMPARE(w.StretchSamples(), std::size_t{30000});
        QCOMPARE(w.BeatCount(), 191);
        w.SegmentLengthUpDown()->setValue(120);
        // Onto the second page (epochs 120-149, the last recorded one 149):
        // from epoch 145 only 5 epochs are recorded.
        QVERIFY(rig.Session().GoToSegment(145));
        QCOMPARE(w.SegmentIndex(), 25);
        QCOMPARE(w.StretchSamples(), std::size_t{50000});
        QCOMPARE(w.BeatCount(), 319);
        QCOMPARE(Cell(w.ECGDataSG(), 6 + 319, 0), QString("319"));
        QVERIFY(Cell(w.ECGDataSG(), 6 + 320, 0).isEmpty());  // no row of the longer stretch stays
        // Hidden, it does not follow.
        w.hide();
        QVERIFY(rig.Session().GoToSegment(130));
        QCOMPARE(w.SegmentIndex(), 25);
        // Shown again from the button: the current epoch.
        rig.Form->ChannelButton(2)->click();
        QCOMPARE(w.SegmentIndex(), 10);
        QCOMPARE(w.StretchSamples(), std::size_t{120000});
    }

    void ClearedWhenTheScoreWindowOpensAnotherRecordingOrCloses() {
        THrvRig rig;
        QVERIFY(rig.Open());
        THRVForm& w = rig.HRV;
        rig.Form->ChannelButton(2)->click();
        QCOMPARE(w.BeatCount(), 767);
        QVERIFY(rig.Open());  // another recording (the same file again)
        QCOMPARE(w.Channel(), -1);
        QCOMPARE(w.BeatCount(), 0);
        QVERIFY(Cell(w.ECGDataSG(), 6, 0).isEmpty());
        QVERIFY(w.HRateLabel()->text().isEmpty());
        QCOMPARE(w.EcgSeries()->data()->size(), 0);
        rig.Form->ChannelButton(2)->click();
        QCOMPARE(w.BeatCount(), 767);
        // The Score window closes: the window is inert.
        rig.Form->close();
        delete rig.Form.data();
        QVERIFY(w.Session() == nullptr);
        QCOMPARE(w.BeatCount(), 0);
        QCOMPARE(w.RRSeries()->data()->size(), 0);
        w.AnalyzeSegment(3);
        QCOMPARE(w.StretchSamples(), std::size_t{0});
        QVERIFY(Cell(w.ECGDataSG(), 6, 0).isEmpty());
        w.HCheckBox()->click();
        w.TrackBar1()->setValue(5);
        w.ChartDblClick();
        rig.Dialog.hide();
    }
};

QTEST_MAIN(HRVWindowTest)
#include "HRVWindowTest.moc"
