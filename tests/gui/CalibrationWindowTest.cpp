// The calibration window on the simulated board: "Cal" in the Record window
// opens it and scans, a capture shows its statistics, the pairs set the
// channel's slope in both windows' grids, and closing it stops the scan.
#include <QComboBox>
#include <QStyle>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include "RecordWindowRig.h"
#include "app/TimerUnit.h"
#include "recording/CalibrationUnit.h"
#include "simulation/SimulatedBoard.h"
#include "recording/ADChannelConfig.h"
#include "signal/Conversion.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

// Seconds of calibration scan, in ticks of 100 ms.
void Scan(TRecordRig& rig, int ms) {
    for (int t = 0; t < ms; t += 100) {
        rig.Clock.Advance(100);
        rig.Daq->StepCalibration();
    }
}

int NonNavyPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != qRgb(0, 0, 128);
    return n;
}

}  // namespace

class CalibrationWindowTest : public QObject {
    Q_OBJECT
private slots:
    void CalOpensTheWindowAndScansAtItsFixedSize() {
        TRecordRig rig(4);
        TCalibrationForm* cal = rig.Main->CalibrationForm();
        QVERIFY(cal);
        QVERIFY(!cal->isVisible());
        QVERIFY(rig.Daq->CalButton()->isEnabled());
        QVERIFY(!cal->CaptureButton()->isEnabled());
        rig.Setup().SelectChannel(2, 1);
        rig.Daq->CalButton()->click();
        QVERIFY(rig.Daq->Calibrating());
        QVERIFY(cal->isVisible());
        QVERIFY(cal->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(cal->windowTitle(), QString("Calibration"));
        QCOMPARE(cal->size(), QSize(840, 680));
        cal->resize(1000, 800);
        QCOMPARE(cal->size(), QSize(840, 680));
        QVERIFY(rig.Main->TimerForm()->CalibrationTimer()->isActive());
        QVERIFY(!rig.Daq->RunButton()->isEnabled());
        QVERIFY(!rig.Daq->CalButton()->isEnabled());
        QVERIFY(rig.Daq->StopButton()->isEnabled());
        QCOMPARE(rig.Engine().CalibrationRate(), 64);  // 1024 Hz: 64 values a second
        QVERIFY(cal->CaptureButton()->isEnabled());
        // The subject clicked last is calibrated, from its channel "1" whichever channel was current.
        QCOMPARE(cal->SubjectComboBox()->count(), 4);
        QCOMPARE(cal->SubjectComboBox()->currentText(), QString("3"));
        QCOMPARE(cal->ChNumComboBox()->count(), 2);
        QCOMPARE(cal->ChNumComboBox()->currentText(), QString("1"));
        QCOMPARE(cal->Calibrator().Subject(), 2);
        QCOMPARE(cal->Calibrator().Channel(), 0);
        QCOMPARE(rig.Setup().CurrentChannel(), 0);
        const auto& ch = rig.Setup().Subjects()[2].ADChannels[0];
        QCOMPARE(cal->SubjectChLabel()->text(),
                 QString::fromStdString(rig.Setup().Subjects()[2].Info.SubjectName.Str() + "  " + ch.TypeName.Str()));
        QCOMPARE(cal->SegmentLengthUpDown()->value(), 10);
        QCOMPARE(cal->SegmentLengthUpDown()->minimum(), 1);
        QCOMPARE(cal->SegmentLengthUpDown()->maximum(), 60);
        QCOMPARE(cal->DataScrollBar()->maximum(), 639);
        // The grid: headers, ports, one row per channel.
        QTableWidget* g = cal->CalibrationSG();
        QCOMPARE(g->columnCount(), 9);
        QCOMPARE(g->rowCount(), 65);
        QCOMPARE(g->columnWidth(0), 68);
        QCOMPARE(g->rowHeight(5), 18);
        QCOMPARE(g->item(0, 0)->text(), QString("Port No."));
        QCOMPARE(g->item(0, 8)->text(), QString("Slope"));
        QCOMPARE(g->item(64, 0)->text(), QString("64"));
        QCOMPARE(g->item(1, 1)->text(), QString("1"));
        QCOMPARE(g->item(1, 2)->text(), QString("1"));

        // The live trace is drawn each second.
        QVERIFY(rig.Daq->SimulatedBoard());
        rig.Daq->SimulatedBoard()->SetConstantInput(ch.ADPort, ch.InLow + (ch.InHigh - ch.InLow) * 0.5);
        Scan(rig, 3000);
        QVERIFY(NonNavyPixels(cal->ScanImage()->Canvas()) > 100);

        // Closing the window ends the scan: nothing stays running on the board.
        cal->close();
        QVERIFY(!rig.Daq->Calibrating());
        QCOMPARE(rig.Engine().State(), TEngineState::Idle);
        QVERIFY(!rig.Main->TimerForm()->CalibrationTimer()->isActive());
        std::int16_t status = 1;
        std::int64_t count = 0, index = 0;
        rig.Daq->Board().ScanStatus(0, status, count, index);
        QVERIFY(status != kScanRunning);
        QVERIFY(rig.Daq->RunButton()->isEnabled());
        QVERIFY(rig.Daq->CalButton()->isEnabled());
        QVERIFY(!cal->ScanButton()->isEnabled());
    }

    void CaptureOfAKnownStretchShowsItsStatistics() {
        TRecordRig rig(2);
        TCalibrationForm* cal = rig.Main->CalibrationForm();
        rig.Daq->CalButton()->click();
        QVERIFY(rig.Daq->Calibrating());
        Scan(rig, 4000);
        // Before a capture the scroll bar shows nothing.
        cal->DataScrollBar()->setValue(5);
        QVERIFY(cal->CurrentEdit()->text().isEmpty());
        QVERIFY(!cal->Calibrator().Captured());
        // A stretch of 3 seconds: 64 times 1.6, -2.4, 3.9.
        cal->SegmentLengthUpDown()->setValue(3);
        auto& history = rig.Setup().Subjects()[0].ADChannels[0].History;
        QCOMPARE(int(history.size()), 64 * 60);
        const float pattern[] = {1.6f, -2.4f, 3.9f};
        for (int i = 0; i < 192; ++i) history[history.size() - 192 + std::size_t(i)] = pattern[i % 3];
        cal->ChoiceButton(TCalibrationChoice::Mean)->click();
        cal->CaptureButton()->click();
        QVERIFY(cal->Calibrator().Captured());
        QCOMPARE(cal->MaxEdit()->text(), QString("3"));
        QCOMPARE(cal->MinEdit()->text(), QString("-2"));
        QCOMPARE(cal->MeanEdit()->text(), QString("1"));     // 1.0333 + 0.5, truncated
        QCOMPARE(cal->CurrentEdit()->text(), QString("2"));  // 1.6 + 0.5
        QCOMPARE(cal->OutputEdit()->text(), QString("1"));   // the mean is chosen
        QCOMPARE(cal->DataScrollBar()->maximum(), 191);
        QCOMPARE(cal->DataScrollBar()->value(), 0);
        // The capture stays while the scan goes on.
        Scan(rig, 2000);
        QCOMPARE(cal->Calibrator().CapturedValues().size(), std::size_t(192));
        QCOMPARE(cal->Calibrator().CapturedValues()[2], 3.9f);
        // The cursor reads the value under it.
        cal->ChoiceButton(TCalibrationChoice::Current)->click();
        cal->DataScrollBar()->setValue(1);
        QCOMPARE(cal->CurrentEdit()->text(), QString("-1"));  // -2.4 + 0.5 = -1.9
        QCOMPARE(cal->OutputEdit()->text(), QString("-1"));
        cal->ChoiceButton(TCalibrationChoice::Max)->click();
        QCOMPARE(cal->OutputEdit()->text(), QString("3"));
        cal->ChoiceButton(TCalibrationChoice::Min)->click();
        QCOMPARE(cal->OutputEdit()->text(), QString("-2"));
        // The zoom buttons scale the trace.
        cal->IncreaseBitBtn()->click();
        QVERIFY(qAbs(cal->Calibrator().Zoom() - 1.2) < 1e-12);
        cal->DecreaseBitBtn()->click();
        QVERIFY(qAbs(cal->Calibrator().Zoom() - 0.96) < 1e-12);
        // "Scan" lets the trace run again.
        cal->ScanButton()->click();
        QVERIFY(!cal->Calibrator().Captured());
        rig.Daq->StopButtonClick();
        QVERIFY(!rig.Daq->Calibrating());
    }

    void APlainInputReadsItsMicrovoltsAndThePairsSetTheSlope() {
        TRecordRig rig(2);
        TCalibrationForm* cal = rig.Main->CalibrationForm();
        auto& ch = rig.Setup().Subjects()[0].ADChannels[0];
        ch.InLow = 0;
        ch.OutLow = 0;
        ch.InHigh = 100;
        ch.OutHigh = 500000;
        ch.Slope = 5000;
        ch.AIRange = 5000000;
        rig.Daq->CalButton()->click();
        // 100 units at 5000 µV per unit: 500000 µV, 3276.8 counts, 3277 on the board.
        rig.Daq->SimulatedBoard()->SetConstantInput(ch.ADPort, 100.0);
        Scan(rig, 13000);
        cal->ChoiceButton(TCalibrationChoice::Mean)->click();
        cal->CaptureButton()->click();
        QCOMPARE(cal->MeanEdit()->text(), QString("500031"));  // 3277 x 152.587890625 = 500030.52
        QCOMPARE(cal->MaxEdit()->text(), QString("500030"));
        QCOMPARE(cal->MinEdit()->text(), QString("500030"));

        // Pressing the pair buttons with text that is no number changes nothing.
        cal->InputEdit()->setText("abc");
        cal->LowPairButton()->click();
        QVERIFY(rig.Prompt.WasAsked(TCalibrator::InputNotNumberText));
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Error Message"));
        QCOMPARE(ch.Slope, 5000.0);
        // Equal outputs would give a slope of 0.
        cal->InputEdit()->setText("10");
        cal->OutputEdit()->setText("500000");
        cal->LowPairButton()->click();
        QVERIFY(rig.Prompt.WasAsked(TCalibrator::SameOutputsText));
        cal->InputEdit()->setText("100");
        cal->OutputEdit()->setText("0");
        cal->LowPairButton()->click();
        QVERIFY(rig.Prompt.WasAsked(TCalibrator::SameInputsText));
        QCOMPARE(ch.Slope, 5000.0);
        QCOMPARE(ch.InLow, 0.0);
        const std::size_t refusals = rig.Prompt.Asked.size();

        // Low pair (0, 0), high pair (100, 5000): slope 50.
        cal->InputEdit()->setText("0");
        cal->OutputEdit()->setText("0");
        cal->LowPairButton()->click();
        cal->InputEdit()->setText("100");
        cal->OutputEdit()->setText("5000");
        cal->HighPairButton()->click();
        QCOMPARE(rig.Prompt.Asked.size(), refusals);
        QCOMPARE(ch.Slope, 50.0);
        QCOMPARE(ch.OutHigh, 5000.0);
        // Both windows' grids show it.
        QCOMPARE(cal->CalibrationSG()->item(1, 8)->text(), QString("50"));
        QCOMPARE(cal->CalibrationSG()->item(1, 7)->text(), QString("5000"));
        QTableWidget* channels = rig.Daq->ConfigurationPage()->ADConfigSG();
        QCOMPARE(channels->item(0, 12)->text(), QString("50"));
        QCOMPARE(channels->item(0, 11)->text(), QString("5000"));
        QCOMPARE(channels->item(0, 9)->text(), QString("100"));
        rig.Daq->StopButtonClick();
        QVERIFY(!rig.Daq->Calibrating());
    }

    void ATemperatureChannelIsCalibratedWithTwoKnownInputs() {
        TRecordRig rig(2);
        TCalibrationForm* cal = rig.Main->CalibrationForm();
        // Subject 1's second channel becomes a temperature probe of the type's
        // defaults: 30 degrees at 0 µV, 200000 / 12 µV per degree, ±5 V.
        auto& ch = rig.Setup().Subjects()[0].ADChannels[1];
        SetChannelType(ch, ctTMP);
        rig.Setup().SelectChannel(0, 1);
        rig.Daq->CalButton()->click();
        QCOMPARE(cal->ChNumComboBox()->currentText(), QString("1"));
        QCOMPARE(cal->SubjectChLabel()->text().right(3), QString("EEG"));
        // The probe is chosen in the channel box.
        cal->ChNumComboBox()->setCurrentIndex(1);
        cal->ChNumComboBoxSelect(1);
        QCOMPARE(cal->Calibrator().Channel(), 1);
        QCOMPARE(cal->SubjectChLabel()->text().right(3), QString("TMP"));
        auto* board = rig.Daq->SimulatedBoard();
        cal->ChoiceButton(TCalibrationChoice::Mean)->click();
        // The probe in a 37 degree bath: 7 x 16666.67 µV = 764.6 counts, 765 on the board.
        board->SetConstantInput(ch.ADPort, 37.0);
        Scan(rig, 13000);
        cal->CaptureButton()->click();
        QCOMPARE(cal->OutputEdit()->text(), QString("116730"));  // 765 x 152.587890625 = 116729.74
        cal->InputEdit()->setText("37");
        cal->LowPairButton()->click();
        // Then at 40 degrees: 1092.3 counts, 1092 on the board.
        cal->ScanButton()->click();
        board->SetConstantInput(ch.ADPort, 40.0);
        Scan(rig, 13000);
        cal->CaptureButton()->click();
        QCOMPARE(cal->OutputEdit()->text(), QString("166626"));  // 1092 x 152.587890625 = 166625.98
        cal->InputEdit()->setText("40");
        cal->HighPairButton()->click();
        QVERIFY(rig.Prompt.Asked.empty());
        QCOMPARE(ch.InLow, 37.0);
        QCOMPARE(ch.OutLow, 116730.0);
        QCOMPARE(ch.InHigh, 40.0);
        QCOMPARE(ch.OutHigh, 166626.0);
        QCOMPARE(ch.Slope, (166626.0 - 116730.0) / 3.0);  // 16632 µV per degree
        QCOMPARE(cal->CalibrationSG()->item(2, 8)->text(), QString("16632"));
        QCOMPARE(rig.Daq->ConfigurationPage()->ADConfigSG()->item(1, 12)->text(), QString("16632"));
        // A recording then reads the probe in degrees: 38.5 degrees on the board
        // (8.5 x 16666.67 µV = 928.4 counts, 928) reads 37 + (141601.56 - 116730) / 16632 = 38.4954.
        const float reading = ConvertCount(ch, 32768 + 928, ch.AIRange);
        QVERIFY2(qAbs(reading - 38.4954f) < 1e-3f, qPrintable(QString::number(reading, 'f', 5)));
        rig.Daq->StopButtonClick();
    }

    // Every text of the channel grid shows whole in the grid's width: a
    // calibrated slope's many digits, a temperature probe's default slope
    // (200000 / 12 µV per degree) and the captions in their smaller type.
    void TheGridShowsLongSlopesWhole() {
        TRecordRig rig(2);
        TCalibrationForm* cal = rig.Main->CalibrationForm();
        SetChannelType(rig.Setup().Subjects()[1].ADChannels[1], ctTMP);
        auto& ch = rig.Setup().Subjects()[0].ADChannels[0];
        rig.Daq->CalButton()->click();
        Scan(rig, 2000);
        cal->CaptureButton()->click();
        // Low pair (0, 0), high pair (3, 15366.37): 5122.12333... µV per unit.
        cal->InputEdit()->setText("0");
        cal->OutputEdit()->setText("0");
        cal->LowPairButton()->click();
        cal->InputEdit()->setText("3");
        cal->OutputEdit()->setText("15366.37");
        cal->HighPairButton()->click();
        QVERIFY(std::abs(ch.Slope - 15366.37 / 3) < 1e-9);
        QTableWidget* grid = cal->CalibrationSG();
        QVERIFY(grid->item(1, 8)->text().startsWith("5122.1233"));
        QVERIFY(grid->item(4, 8)->text().startsWith("16666.66"));
        // The item view's margins on both sides and the grid line.
        const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 1;
        int texts = 0, widths = 0;
        for (int c = 0; c < grid->columnCount(); ++c) {
            widths += grid->columnWidth(c);
            for (int r = 0; r < grid->rowCount(); ++r) {
                const QTableWidgetItem* item = grid->item(r, c);
                if (!item || item->text().isEmpty()) continue;
                ++texts;
                const QFont font = item->data(Qt::FontRole).isValid() ? item->font() : grid->font();
                // The exact width: a text a fraction of a pixel too wide is drawn elided.
                QVERIFY2(grid->columnWidth(c) >= QFontMetricsF(font).horizontalAdvance(item->text()) + margins,
                         qPrintable(QString("row %1, column %2: \"%3\" in %4 pixels")
                                        .arg(r).arg(c).arg(item->text()).arg(grid->columnWidth(c))));
            }
        }
        QVERIFY(texts >= 9 + 64 + 4 * 8);
        // Inside the grid's view: nothing to scroll sideways.
        QVERIFY2(widths <= grid->viewport()->width(), qPrintable(QString("%1 in %2").arg(widths).arg(grid->viewport()->width())));
        QCOMPARE(cal->size(), QSize(840, 680));
        if (const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR"); !dir.isEmpty())
            cal->grab().save(dir + "/calibration-long-slopes.png");
        rig.Daq->StopButtonClick();
    }

    void ScreenshotsWhileScanning() {
        const QByteArray dir = qgetenv("KORVALIN_SHOTS_DIR");
        if (dir.isEmpty()) QSKIP("KORVALIN_SHOTS_DIR is not set");
        TRecordRig rig(4);
        TCalibrationForm* cal = rig.Main->CalibrationForm();
        auto& ch = rig.Setup().Subjects()[0].ADChannels[0];
        rig.Daq->CalButton()->click();
        // A transducer taken through three known inputs.
        auto* board = rig.Daq->SimulatedBoard();
        const double mid = (ch.InLow + ch.InHigh) / 2;
        for (double value : {ch.InLow, mid, ch.InHigh, mid}) {
            board->SetConstantInput(ch.ADPort, value);
            Scan(rig, 2500);
        }
        QDir().mkpath(QString::fromUtf8(dir));
        cal->grab().save(QString::fromUtf8(dir) + "/calibration-scan.png");
        cal->CaptureButton()->click();
        cal->DataScrollBar()->setValue(300);
        cal->IncreaseBitBtn()->click();
        cal->grab().save(QString::fromUtf8(dir) + "/calibration-capture.png");
        rig.Daq->StopButtonClick();
    }
};

QTEST_MAIN(CalibrationWindowTest)
#include "CalibrationWindowTest.moc"
