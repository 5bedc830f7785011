// The "Score Config" window with a Score window, offscreen: the recording's
// lengths and the channel grid at open, the window rule's texts, "OK" into
// the current row, "Manual Score" and its refusal, "Auto FFT" with the
// spectra drawn and a cancelled run, "Auto EMG", the range as the fields
// show it and bounded by the recording, and the dialog following the newest
// Score window and never serving a closed one.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "ScoreWindowRig.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/ScoreChannelPage.h"
#include "scoring/ScoreImage.h"
#include "scoring/ScoreLayout.h"
#include "scoring/ScoringConfigUnit.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// A Score window with the dialog attached.
struct TConfigRig : TScoreRig {
    TScoringConfigForm Dialog{nullptr, Prompt, Registry};

    explicit TConfigRig(std::int64_t seconds = 7200, std::int32_t rate = 64) : TScoreRig(seconds) {
        if (rate != 64) {
            Recording = Dir.File("Rat2.ODF");
            if (!WriteScoreRecording(Recording, seconds, rate)) qFatal("the test recording could not be written");
        }
        Dialog.Attach(*Form);
    }
    std::string SpectraPath() const {
        return Dir.File(QFileInfo(QString::fromStdString(Recording)).completeBaseName().toStdString() + ".PDD");
    }
    QString Cell(int row, int column) const {
        QTableWidgetItem* item = Dialog.FileSG->item(row, column);
        return item ? item->text() : QString();
    }
};

// Pixels of `colour` in the columns [left, right) of the image inside its
// one-pixel frame.
int CountColour(const QImage& image, int left, int right, const QColor& colour) {
    int n = 0;
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = std::max(left, 1); x < std::min(right, image.width() - 1); ++x)
            n += image.pixelColor(x, y).rgb() == colour.rgb();
    return n;
}

}  // namespace

class ScoreConfigTest : public QObject {
    Q_OBJECT
private slots:
    void OpeningShowsTheLengthsAndTheGrid_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("length");
        QTest::addColumn<int>("endDay");
        QTest::addColumn<int>("endHour");
        QTest::newRow("2 h") << qint64(7200) << "0 Day 2 H 0 M 0 S " << 0 << 2;
        QTest::newRow("24 h") << qint64(86400) << "1 Day 0 H 0 M 0 S " << 1 << 0;
    }
    void OpeningShowsTheLengthsAndTheGrid() {
        QFETCH(qint64, seconds);
        QFETCH(QString, length);
        QFETCH(int, endDay);
        QFETCH(int, endHour);
        TConfigRig rig(seconds);
        QVERIFY(!rig.Dialog.isVisible());
        QVERIFY(rig.Open());
        TScoringConfigForm& d = rig.Dialog;
        // The dialog replaces the automatic start of scoring.
        QVERIFY(d.isVisible());
        QVERIFY(!rig.Form->Session().ScoringActive());
        QCOMPARE(d.windowTitle(), QString("Score Config"));
        QCOMPARE(d.RawDataFileEdit->text(), QString::fromStdString(rig.Recording));
        QCOMPARE(d.RawDataLengthText->text(), length);
        QCOMPARE(d.StartDayEdit->value() + d.StartHourEdit->value() + d.StartMinEdit->value() + d.StartSecEdit->value(), 0);
        QCOMPARE(d.EndDayEdit->value(), endDay);
        QCOMPARE(d.EndHourEdit->value(), endHour);
        QCOMPARE(d.EndMinEdit->value(), 0);
        QCOMPARE(d.EndSecEdit->value(), 0);
        QCOMPARE(d.RecordSegmentLengthEdit->text(), QString("10"));
        QVERIFY(!d.RecordSegmentLengthEdit->isEnabled());
        QCOMPARE(d.ScoreSegmentLengthComboBox->currentText(), QString("10"));
        QCOMPARE(d.FFTWindowTypeComboBox->currentText(), QString("Hanning"));
        QCOMPARE(d.WindowSizeComboBox->currentText(), QString("256"));
        QVERIFY(d.FFTCheckBox->isChecked());
        QCOMPARE(d.MessageStaticText->text(), QString("FFT file does not exist"));
        QCOMPARE(d.OutDataFileEdit->text(), QString::fromStdString(rig.ScorePath()));
        // Disabled commands.
        QVERIFY(!d.AutoTempButton->isEnabled());
        QVERIFY(!d.AutoECGButton->isEnabled());
        QVERIFY(d.ManualScoreButton->isEnabled() && d.AutoEMGButton->isEnabled() && d.AutoActButton->isEnabled());
        // The grid: 15 columns, one row per analog channel.
        QCOMPARE(d.ChannelGroup->title(), QString("File Information: 3 AD Channels 1 DO Channels"));
        QCOMPARE(d.FileSG->columnCount(), 15);
        const QStringList header = {"Channel", "Type", "Name", "Rate", "FFT", "Window", "W Size", "W Num",
                                    "Bin Size", "Low ", "High", "Show", "Window Index", "Overlap", "Non-Overlap"};
        for (int c = 0; c < 15; ++c) QCOMPARE(d.FileSG->horizontalHeaderItem(c)->text(), header[c]);
        QCOMPARE(d.FileSG->rowCount(), 3);
        QCOMPARE(rig.Cell(0, 0), QString("1"));
        QCOMPARE(rig.Cell(0, 3), QString("64"));
        QCOMPARE(rig.Cell(0, 4), QString("Yes"));  // EEG has spectra
        QCOMPARE(rig.Cell(0, 11), QString("true"));
        QCOMPARE(rig.Cell(2, 0), QString("3"));
        QCOMPARE(rig.Cell(2, 3), QString("2"));
        QCOMPARE(rig.Cell(2, 4), QString("No"));  // temperature has none
    }

    // Window counts worked out by hand: n = rate x 10 samples per epoch.
    // 1280 / 256 is whole: 2 x 5 - 1 = 9 windows, overlap 128. 640 / 256 is
    // not: from 3 windows, (640 - 256) / 2 = 192 step, overlap 64.
    void WindowRuleTexts_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("overlap");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("resolution");
        QTest::newRow("128 Hz") << 128 << "9" << "128" << "128" << "0.5";
        QTest::newRow("64 Hz") << 64 << "3" << "64" << "192" << "0.25";
    }
    void WindowRuleTexts() {
        QFETCH(int, rate);
        QFETCH(QString, number);
        QFETCH(QString, overlap);
        QFETCH(QString, step);
        QFETCH(QString, resolution);
        TConfigRig rig(600, rate);
        QVERIFY(rig.Open());
        TScoringConfigForm& d = rig.Dialog;
        // Choosing another size and then 256 again applies the rule anew.
        d.WindowSizeComboBox->setCurrentText("512");
        QCOMPARE(d.HighFrequencyUpDown->maximum(), 255);
        d.WindowSizeComboBox->setCurrentText("256");
        QCOMPARE(d.WindowNumberStaticText->text(), number);
        QCOMPARE(d.OverlapStaticText->text(), overlap);
        QCOMPARE(d.ResolutionStaticText->text(), resolution);
        QCOMPARE(d.HighFrequencyUpDown->maximum(), 127);
        QCOMPARE(rig.Cell(0, 6), QString("256"));
        QCOMPARE(rig.Cell(0, 7), number);
        QCOMPARE(rig.Cell(0, 8), resolution);
        QCOMPARE(rig.Cell(0, 13), overlap);
        QCOMPARE(rig.Cell(0, 14), step);
    }

    void TriangleAndOKWriteFiveIntoTheCurrentRow() {
        TConfigRig rig(600);
        QVERIFY(rig.Open());
        TScoringConfigForm& d = rig.Dialog;
        QCOMPARE(rig.Cell(0, 12), QString("1"));
        d.FFTWindowTypeComboBox->setCurrentText("Triangle");
        QCOMPARE(rig.Cell(0, 12), QString("1"));  // nothing before "OK"
        QTest::mouseClick(d.FFTOKButton, Qt::LeftButton);
        QCOMPARE(d.FileSG->currentRow(), 0);
        QCOMPARE(rig.Cell(0, 12), QString("5"));
        QCOMPARE(rig.Cell(0, 5), QString("Triangle"));
        // Another row selected shows its "Apply FFT"; unchecked "OK" says "No".
        d.FileSG->setCurrentCell(1, 0);
        d.FFTCheckBox->setChecked(false);
        QTest::mouseClick(d.FFTOKButton, Qt::LeftButton);
        QCOMPARE(rig.Cell(1, 4), QString("No"));
        d.FileSG->setCurrentCell(0, 0);
        QVERIFY(d.FFTCheckBox->isChecked());
    }

    void ManualScoreChecksTheRange() {
        TConfigRig rig(7200);
        QVERIFY(rig.Open());
        TScoringConfigForm& d = rig.Dialog;
        // Start = end: refused, nothing starts, the dialog stays.
        d.SetRange(3600, 3600);
        QTest::mouseClick(d.ManualScoreButton, Qt::LeftButton);
        QVERIFY(rig.Prompt.WasAsked("Start time is greater than recording length!"));
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Message"));
        QVERIFY(!rig.Form->Session().ScoringActive());
        QVERIFY(d.isVisible());
        // At the recording's end: the message gives the recording's length.
        d.SetRange(7200, 7200);
        QTest::mouseClick(d.ManualScoreButton, Qt::LeftButton);
        QVERIFY(rig.Prompt.WasAsked(
            "Start time is greater than recording length! The recording is 0 Day 2 H 0 M 0 S long."));
        QVERIFY(!rig.Form->Session().ScoringActive());
        // 0:30 to 1:30: epochs 180 to 540.
        d.SetRange(1800, 5400);
        QTest::mouseClick(d.ManualScoreButton, Qt::LeftButton);
        TScoringSession& s = rig.Form->Session();
        QVERIFY(s.ScoringActive());
        QCOMPARE(s.StartSegment(), std::int64_t(180));
        QCOMPARE(s.EndSegment(), std::int64_t(540));
        QVERIFY(!d.isVisible());
    }

    void AutoFFTWritesTheFileAndTheWindowDrawsIt() {
        TConfigRig rig(7200);
        QVERIFY(rig.Open());
        TScoringConfigForm& d = rig.Dialog;
        double last = -1;
        bool barShown = false;
        d.OnProgress = [&](double f) {
            QVERIFY(f >= last);
            last = f;
            barShown = barShown || d.RunProgressBar->isVisible();
            QVERIFY(!rig.Form->isEnabled());  // the window takes no input meanwhile
        };
        QTest::mouseClick(d.FFTButton, Qt::LeftButton);
        QVERIFY(barShown);
        QVERIFY(!d.RunProgressBar->isVisible());
        QVERIFY(rig.Form->isEnabled());
        QCOMPARE(d.MessageStaticText->text(), QString("FFT file is opened for processing"));
        QCOMPARE(d.FFTDataFileEdit->text(), QString::fromStdString(rig.SpectraPath()));
        QCOMPARE(d.FFTDataLengthText->text(), QString("0 Day 2 H 0 M 0 S "));
        // 720 epochs of the EEG's bins 0 .. 100: 404 bytes each, after the
        // 1224-byte configuration and a header of 1496 + 3 x 512 + 128 bytes.
        QCOMPARE(QFileInfo(QString::fromStdString(rig.SpectraPath())).size(), qint64(1224 + 1496 + 3 * 512 + 128 + 720 * 404));

        QTest::mouseClick(d.ManualScoreButton, Qt::LeftButton);
        TScoringForm* form = rig.Form;
        QVERIFY(form->Session().ScoringActive());
        const QImage& image = form->FFTImage()->Canvas();
        const QColor pen = ToQColor(form->View().Colours.SpectrumPen);
        const int margin = static_cast<int>(TScoreLayout::TraceMargin(false));
        const int column = (image.width() - margin) / 3;
        // Epoch 0: the current and the next epoch only (middle, right).
        QCOMPARE(CountColour(image, margin + 1, margin + column, pen), 0);
        QVERIFY(CountColour(image, margin + column, margin + 2 * column, pen) > 0);
        QVERIFY(CountColour(image, margin + 2 * column, image.width() - 1, pen) > 0);
        // The EEG is a 4 Hz sine: its median frequency lies within a bin of 4 Hz.
        const QString sef50 = form->SEFLabel(0)->text();
        QVERIFY2(sef50.startsWith("SEF50: ") && sef50.endsWith("Hz"), qPrintable(sef50));
        const double hz = sef50.mid(7, sef50.size() - 9).toDouble();
        QVERIFY2(hz >= 3.75 && hz <= 4.25, qPrintable(sef50));
        QVERIFY(form->SEFLabel(3)->text().startsWith("SEF95: "));
        // A move draws the previous epoch too.
        rig.Key(Qt::Key_Space);
        QVERIFY(CountColour(image, margin + 1, margin + column, pen) > 0);

        // The spectrum controls of the selected channel (EEG).
        TScoreChannelPage* page = form->ChannelPage();
        QVERIFY(page->FFTBinsUpDown->isEnabled());
        QCOMPARE(page->FFTBinsUpDown->value(), 41);
        QCOMPARE(page->FFTBinsUpDown->maximum(), 101);
        const int full = CountColour(image, 0, image.width(), pen);
        QTest::mouseClick(page->HideFFTButton, Qt::LeftButton);
        QCOMPARE(CountColour(image, 0, image.width(), pen), 0);
        QTest::mouseClick(page->ShowFFTButton, Qt::LeftButton);
        QCOMPARE(CountColour(image, 0, image.width(), pen), full);
        const float scale = form->SpectralFile().Channels()[0].Scale;
        QTest::mouseClick(page->FFTZoomInButton, Qt::LeftButton);
        QCOMPARE(form->SpectralFile().Channels()[0].Scale, scale * 1.1f);
        QTest::mouseClick(page->FFTZoomOutButton, Qt::LeftButton);
        QCOMPARE(form->SpectralFile().Channels()[0].Scale, scale * 1.1f * 0.9f);
        page->FFTBinsUpDown->setValue(10);
        QCOMPARE(form->SpectralFile().Channels()[0].ShownBins, 10);
        QVERIFY(CountColour(image, 0, image.width(), pen) < full);
        QTest::mouseClick(page->HideSEFButton, Qt::LeftButton);
        QVERIFY(!form->SEFLabel(0)->isVisible());

        // Reopening the recording reads the file back; no edges before a run.
        QVERIFY(rig.Open());
        QCOMPARE(d.MessageStaticText->text(), QString("FFT file is opened for processing"));
        QTest::mouseClick(d.ManualScoreButton, Qt::LeftButton);
        QVERIFY(CountColour(form->FFTImage()->Canvas(), 0, image.width(), pen) > 0);
        QCOMPARE(form->SEFLabel(0)->text(), QString());
    }

    void CancelledAutoFFTLeavesTheFileAsItWas() {
        TConfigRig rig(7200);
        QVERIFY(rig.Open());
        TScoringConfigForm& d = rig.Dialog;
        int pages = 0;
        d.OnProgress = [&](double) {
            if (++pages == 2) d.CancelButton->click();
        };
        QTest::mouseClick(d.FFTButton, Qt::LeftButton);
        QVERIFY(!QFile::exists(QString::fromStdString(rig.SpectraPath())));
        QCOMPARE(d.MessageStaticText->text(), QString("FFT cancelled; the FFT file is unchanged"));
        QVERIFY(rig.Form->isEnabled() && !d.Running());
        // Nothing else is left beside the recording either.
        QCOMPARE(QDir(QString::fromStdString(rig.Dir.Path())).entryList(QDir::Files).size(), 2);  // .ODF, .slp

        // A complete run, then a cancelled one with another window size.
        d.OnProgress = {};
        QTest::mouseClick(d.FFTButton, Qt::LeftButton);
        QFile file(QString::fromStdString(rig.SpectraPath()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        pages = 0;
        d.OnProgress = [&](double) {
            if (++pages == 2) d.CancelRun();
        };
        d.WindowSizeComboBox->setCurrentText("128");
        QTest::mouseClick(d.FFTButton, Qt::LeftButton);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QVERIFY(rig.Form->SpectralFile().IsOpen());
    }

    void AutoEMGScoresTheRange() {
        TConfigRig rig(1800);
        QVERIFY(rig.Open());
        TScoringConfigForm& d = rig.Dialog;
        TScoringForm* form = rig.Form;
        QTest::mouseClick(d.AutoEMGButton, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        TScoringSession& s = form->Session();
        QVERIFY(s.ScoringActive());
        QCOMPARE(s.AutoChannelType, 1);
        // The EMG is a steady sine: every epoch is quiet, so NREMS (2),
        // with the automatic nibble equal to the state.
        for (std::int64_t e = 0; e < 180; ++e) QCOMPARE(int(s.EpochScore(e).Byte), 2 * 17);
        TScoreFile saved;
        QVERIFY(saved.Read(rig.ScorePath()).Ok);
        QVERIFY(saved.Score.size() >= 180);
        for (std::int64_t e = 0; e < 180; ++e) QCOMPARE(int(saved.Score[static_cast<std::size_t>(e)].Byte), 2 * 17);
        // The overview shows the page's cells in the NREMS colour.
        const QColor nrems = ToQColor(form->View().Colours.StateColour(2));
        const TOverviewGeometry& g = form->OverviewGeometry();
        for (int p : {1, 100, 179}) {
            const QRect cell(TScoreLayout::FilledCellLeft(g, p), 1, TScoreLayout::FilledCellWidth(g),
                             form->CompressedImage()->Canvas().height() - 2);
            QVERIFY(HasColour(form->CompressedImage()->Canvas(), cell, nrems));
        }
    }

    // The "Score Data File" length is what the score file holds, in the
    // score file's own format, not the scoring range.
    void TheScoreFileLengthAndTheWayBack_data() {
        QTest::addColumn<int>("epochs");  // -1: no score file yet
        QTest::addColumn<QString>("length");
        QTest::newRow("new file") << -1 << "0 day 0 hour 0 min 0 sec ";
        QTest::newRow("half an hour") << 180 << "0 day 0 hour 30 min 0 sec ";
        QTest::newRow("a day") << 8640 << "1 day 0 hour 0 min 0 sec ";
    }
    void TheScoreFileLengthAndTheWayBack() {
        QFETCH(int, epochs);
        QFETCH(QString, length);
        TConfigRig rig(7200);
        if (epochs >= 0) {
            QFile f(QString::fromStdString(rig.ScorePath()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray bytes(520 + epochs, '\0');
            bytes[472] = 10;
            QCOMPARE(f.write(bytes), qint64(bytes.size()));
            f.close();
        }
        QVERIFY(rig.Open());
        TScoringConfigForm& d = rig.Dialog;
        QCOMPARE(d.OutDataLengthText->text(), length);
        QCOMPARE(d.RawDataLengthText->text(), QString("0 Day 2 H 0 M 0 S "));

        // Manual Score over the first hour hides the dialog; the window's
        // "Score Config" brings it back as it was left.
        QPushButton* back = rig.Form->ChannelPage()->ScoreConfigButton;
        QVERIFY(back->isEnabled());
        d.EndHourEdit->setValue(1);
        QTest::mouseClick(d.ManualScoreButton, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QVERIFY(rig.Form->Session().ScoringActive());
        rig.Key(Qt::Key_3, 180);  // the first page by hand: saved
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(d.isVisible());
        QCOMPARE(d.EndHourEdit->value(), 1);
        QCOMPARE(d.EndDayEdit->value(), 0);
        QCOMPARE(d.OutDataLengthText->text(), epochs > 180 ? length : QString("0 day 0 hour 30 min 0 sec "));

        // "Auto EMG" over the hand scores asks; Cancel changes nothing.
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        QTest::mouseClick(d.AutoEMGButton, Qt::LeftButton);
        QVERIFY(rig.Prompt.WasAsked(HandScoredQuestionText(180)));
        QVERIFY(d.isVisible());
        QCOMPARE(d.MessageStaticText->text(), QString(kAutoScoreCancelledText));
        for (std::int64_t e = 0; e < 180; ++e) QCOMPARE(int(rig.Form->Session().EpochScore(e).Byte), 3);
        // OK runs.
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        QTest::mouseClick(d.AutoEMGButton, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        for (std::int64_t e = 0; e < 180; ++e) QCOMPARE(int(rig.Form->Session().EpochScore(e).Byte), 2 * 17);
    }

    // Typed into the "Score Time" edits of a 2-h recording (720 epochs):
    // "field=text" pairs; the text each field shows afterwards is what was
    // typed; the message asked (none when empty) and the range started.
    void TheRangeIsWhatTheFieldsShowAndTheRecordingHolds_data() {
        QTest::addColumn<QString>("typing");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("endSegment");  // -1: nothing starts
        const QString cut = "End time is greater than recording length! Scoring ends with the recording, at 0 Day 2 H 0 M 0 S.";
        const QString past = "Start time is greater than recording length! The recording is 0 Day 2 H 0 M 0 S long.";
        QTest::newRow("hour 99") << "StartHourEdit=99" << "Error Message"
                                 << "Start Hour \"99\" is not a whole number from 0 to 23." << -1;
        QTest::newRow("day -5abc") << "EndDayEdit=-5abc" << "Error Message"
                                   << "End Day \"-5abc\" is not a whole number from 0 to 999." << -1;
        QTest::newRow("empty minute") << "StartMinEdit=" << "Error Message"
                                      << "Start Min \"\" is not a whole number from 0 to 59." << -1;
        QTest::newRow("start past the end") << "StartHourEdit=3;EndDayEdit=1" << "Message" << past << -1;
        // Not cut to an empty range: refused as a start past the end.
        QTest::newRow("start at the end, end past it") << "StartHourEdit=2;EndHourEdit=6" << "Message" << past << -1;
        QTest::newRow("end past the end: cut") << "EndHourEdit=6" << "Message" << cut << 720;
        QTest::newRow("a day from 1 h: cut") << "StartHourEdit=1;EndDayEdit=1;EndHourEdit=0" << "Message" << cut << 720;
        QTest::newRow("inside") << "StartMinEdit=30;EndHourEdit=1" << "" << "" << 360;
    }
    void TheRangeIsWhatTheFieldsShowAndTheRecordingHolds() {
        QFETCH(QString, typing);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(int, endSegment);
        TConfigRig rig(7200);
        QVERIFY(rig.Open());
        TScoringConfigForm& d = rig.Dialog;
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QList<QPair<TScoreTimeEdit*, QString>> typed;
        for (const QString& pair : typing.split(';')) {
            auto* field = d.findChild<TScoreTimeEdit*>(pair.section('=', 0, 0));
            QVERIFY(field);
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Delete);
            QTest::keyClicks(field, pair.section('=', 1));
            typed.append({field, pair.section('=', 1)});
        }
        // Leaving a field keeps its text: the range read is the one shown.
        d.ManualScoreButton->setFocus();
        for (const auto& [field, text] : typed) QCOMPARE(field->ShownText(), text);
        rig.Prompt.Asked.clear();
        QTest::mouseClick(d.ManualScoreButton, Qt::LeftButton);
        if (message.isEmpty()) {
            QVERIFY(rig.Prompt.Asked.empty());
        } else {
            QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(rig.Prompt.Asked[0].Title), title);
            QCOMPARE(QString::fromStdString(rig.Prompt.Asked[0].Text), message);
        }
        TScoringSession& s = rig.Form->Session();
        QCOMPARE(s.ScoringActive(), endSegment >= 0);
        QCOMPARE(d.isVisible(), endSegment < 0);
        if (endSegment < 0) return;
        QCOMPARE(s.EndSegment(), std::int64_t(endSegment));
        // The dialog shows the range scored; keys never pass the recording.
        QCOMPARE(d.EndSecond(), std::int64_t(endSegment) * 10);
        QVERIFY(s.GoToSegment(endSegment - 1));
        rig.Key(Qt::Key_2, 3);
        rig.Form->close();
        QCOMPARE(QFileInfo(QString::fromStdString(rig.ScorePath())).size(), qint64(520 + endSegment));
    }

    // A 2-h window scored by "Auto EMG", a 6-h window scored by hand and
    // closed: the dialog then describes the 2-h window, and "Manual Score"
    // there scores its 720 epochs, never the 6-h range.
    void TheDialogNeverServesAClosedWindow() {
        TConfigRig rig(7200);
        TScoringConfigForm& d = rig.Dialog;
        QPointer<TScoringForm> first = rig.Form.data();
        QVERIFY(rig.Open());
        QTest::mouseClick(d.AutoEMGButton, Qt::LeftButton);
        QVERIFY(first->Session().ScoringActive());
        QVERIFY(!d.isVisible());

        const std::string six = rig.Dir.File("Rat6.ODF");
        QVERIFY(WriteScoreRecording(six, 6 * 3600));
        QPointer<TScoringForm> second = rig.NewForm();
        d.Attach(*second);
        second->OpenDialog().ScriptNextPath(QString::fromStdString(six));
        QVERIFY(second->OpenRecordingDialog());
        QCOMPARE(d.Described(), second.data());
        QCOMPARE(d.RawDataLengthText->text(), QString("0 Day 6 H 0 M 0 S "));
        QCOMPARE(d.EndHourEdit->value(), 6);
        QTest::mouseClick(d.ManualScoreButton, Qt::LeftButton);
        QVERIFY(second->Session().ScoringActive());
        QVERIFY(second->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(second.isNull());

        // Following the 2-h window at once, while hidden.
        QVERIFY(!d.isVisible());
        QCOMPARE(d.Described(), first.data());
        QTest::mouseClick(first->ChannelPage()->ScoreConfigButton, Qt::LeftButton);
        QVERIFY(d.isVisible());
        QCOMPARE(d.RawDataFileEdit->text(), QString::fromStdString(rig.Recording));
        QCOMPARE(d.RawDataLengthText->text(), QString("0 Day 2 H 0 M 0 S "));
        QCOMPARE(d.OutDataFileEdit->text(), QString::fromStdString(rig.ScorePath()));
        QCOMPARE(d.StartSecond(), std::int64_t(0));
        QCOMPARE(d.EndSecond(), std::int64_t(7200));
        QCOMPARE(d.FileSG->rowCount(), 3);
        QTest::mouseClick(d.ManualScoreButton, Qt::LeftButton);
        TScoringSession& s = first->Session();
        QCOMPARE(s.EndSegment(), std::int64_t(720));
        QCOMPARE(s.RecordCount(), 720);
        rig.Key(Qt::Key_3, 130);  // past the first page: saved
        QVERIFY(first->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(QFileInfo(QString::fromStdString(rig.ScorePath())).size(), qint64(520 + 720));

        // No window left: the dialog is empty and hidden.
        QCOMPARE(d.Described(), static_cast<TScoringForm*>(nullptr));
        QVERIFY(!d.isVisible());
        QVERIFY(d.RawDataFileEdit->text().isEmpty());
        QVERIFY(d.RawDataLengthText->text().isEmpty());
        QCOMPARE(d.FileSG->rowCount(), 0);
    }

    void TheDialogFollowsTheNewestWindow() {
        TConfigRig rig(600);
        QVERIFY(rig.Open());
        TScoringForm* first = rig.Form;
        QCOMPARE(rig.Dialog.Target(), first);
        QPointer<TScoringForm> second = rig.NewForm();
        rig.Dialog.Attach(*second);
        QVERIFY(rig.OpenCopy(second));
        QCOMPARE(rig.Dialog.Target(), second.data());
        // The older window's "Score Config" says which window it works on.
        rig.Dialog.hide();
        QTest::mouseClick(first->ChannelPage()->ScoreConfigButton, Qt::LeftButton);
        QVERIFY(!rig.Dialog.isVisible());
        QCOMPARE(rig.Prompt.Asked.back().Text,
                 "Score Config works on the newest Score window (" + second->Session().Caption() + ").");
        QTest::mouseClick(second->ChannelPage()->ScoreConfigButton, Qt::LeftButton);
        QVERIFY(rig.Dialog.isVisible());
        // Closing the dialog closes the newest window; the first remains.
        rig.Dialog.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(second.isNull());
        QCOMPARE(rig.Dialog.Target(), first);
        QVERIFY(!first->Session().ScoringActive());
        // With no window open the commands do nothing.
        rig.Dialog.show();
        rig.Dialog.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(rig.Form.isNull());
        QCOMPARE(rig.Dialog.Target(), static_cast<TScoringForm*>(nullptr));
        const std::size_t asked = rig.Prompt.Asked.size();
        const QStringList files = QDir(QString::fromStdString(rig.Dir.Path())).entryList(QDir::Files);
        QTest::mouseClick(rig.Dialog.ManualScoreButton, Qt::LeftButton);
        QTest::mouseClick(rig.Dialog.FFTButton, Qt::LeftButton);
        QTest::mouseClick(rig.Dialog.AutoEMGButton, Qt::LeftButton);
        // Nothing asked, written or started; the dialog stays empty.
        QCOMPARE(rig.Prompt.Asked.size(), asked);
        QCOMPARE(QDir(QString::fromStdString(rig.Dir.Path())).entryList(QDir::Files), files);
        QVERIFY(!QFile::exists(QString::fromStdString(rig.SpectraPath())));
        QCOMPARE(rig.Dialog.Described(), static_cast<TScoringForm*>(nullptr));
        QVERIFY(rig.Dialog.RawDataFileEdit->text().isEmpty());
        QCOMPARE(rig.Dialog.FileSG->rowCount(), 0);
        QVERIFY(!rig.Dialog.Running());
    }

    // A 6-h window is the newest when the older window opens a 1-h
    // recording: the dialog goes on describing the 6-h recording (the
    // older window is told which window it works on), and its commands
    // run on the 6-h window with the 6-h range, never with the 1-h one;
    // the older window scores nothing.
    void AnOlderWindowOpeningARecordingLeavesTheDialogOnTheNewest() {
        TConfigRig rig(3600);
        TScoringConfigForm& d = rig.Dialog;
        QPointer<TScoringForm> older = rig.Form.data();
        const std::string six = rig.Dir.File("Rat6.ODF");
        QVERIFY(WriteScoreRecording(six, 6 * 3600));
        QPointer<TScoringForm> newest = rig.NewForm();
        d.Attach(*newest);
        newest->OpenDialog().ScriptNextPath(QString::fromStdString(six));
        QVERIFY(newest->OpenRecordingDialog());
        QCOMPARE(d.Described(), newest.data());

        rig.Prompt.Asked.clear();
        QVERIFY(rig.Open(older));  // the 1-h recording, in the older window
        QCOMPARE(rig.Prompt.Asked.back().Text,
                 "Score Config works on the newest Score window (" + newest->Session().Caption() + ").");
        QCOMPARE(d.Described(), newest.data());
        QCOMPARE(d.RawDataFileEdit->text(), QString::fromStdString(six));
        QCOMPARE(d.RawDataLengthText->text(), QString("0 Day 6 H 0 M 0 S "));
        QCOMPARE(d.EndSecond(), std::int64_t(6 * 3600));

        QTest::mouseClick(d.ManualScoreButton, Qt::LeftButton);
        QVERIFY(newest->Session().ScoringActive());
        QCOMPARE(newest->Session().EndSegment(), std::int64_t(2160));
        QVERIFY(!older->Session().ScoringActive());
        // "Auto FFT" writes the 6-h recording's spectra only.
        d.show();
        QTest::mouseClick(d.FFTButton, Qt::LeftButton);
        QVERIFY(QFile::exists(QString::fromStdString(rig.Dir.File("Rat6.PDD"))));
        QVERIFY(!QFile::exists(QString::fromStdString(rig.SpectraPath())));
        QCOMPARE(d.FFTDataLengthText->text(), QString("0 Day 6 H 0 M 0 S "));
        delete newest.data();
    }
};

QTEST_MAIN(ScoreConfigTest)
#include "ScoreConfigTest.moc"
