// The live chart window: channel lines from the subjects' 60-second
// histories, cursors, lock, guards, pictures, clipboard and printing.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QPrinter>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <memory>
#include <qcustomplot.h>
#include <vector>

#include "common/Prompt.h"
#include "recording/FileConfig.h"
#include "recording/PlotConfigUnit.h"
#include "recording/RecordChartUnit.h"
#include "widgets/ChartStyle.h"
#include "widgets/FileDialog.h"

using korvalin::TFileConfig;

namespace {

// Remembers every message instead of showing it.
class TScriptedPrompt : public korvalin::IPrompt {
public:
    // Records the title and text of each message and always answers Ok, so code that waits on a
    // prompt carries on as if the user had confirmed; the tests read Titles and Texts afterwards.
    korvalin::TPromptAnswer Ask(const std::string& title, const std::string& text, korvalin::TPromptButtons) override {
        Titles << QString::fromStdString(title);
        Texts << QString::fromStdString(text);
        return korvalin::TPromptAnswer::Ok;
    }
    // Titles and Texts grow together, one entry for each Ask; init clears both before every test
    // function.
    QStringList Titles, Texts;
};

// One planned channel: a type code and a rate in samples per second. MakeSubject gives each
// channel 60 × Rate samples of history.
struct TChannelPlan {
    int Type;  // channel type code
    int Rate;
};

// Sample j of channel k's history: waves that differ per channel, so every
// point can be checked against a value worked out from its index.
std::int16_t Sample16(int k, std::int64_t j) {
    // A slow sine whose frequency grows with the channel index plus a fast sine shared by all
    // channels, rounded; the sum stays within ±160, so it fits an int16. For example, k = 0 and j
    // = 0 gives 0.
    return std::int16_t(std::lround(120 * std::sin(0.07 * (k + 1) * double(j)) + 40 * std::sin(0.9 * double(j))));
}
// A plain ramp for the float history: k = 0, j = 50 gives 25.0, the value
// FloatChannelsReadTheConvertedHistory reads for its first point.
float SampleFloat(int k, std::int64_t j) { return float(j) * 0.5f + float(k); }

// Builds one subject with one AD channel per plan entry and fills both the 16-bit and the float
// history with 60 seconds of samples; an empty plan gives a subject with no channels.
TFileConfig MakeSubject(const QString& name, const std::vector<TChannelPlan>& channels) {
    TFileConfig subject;
    subject.Info.SubjectName = name.toStdString();
    // The channel count is set before the loop writes ADChannels[k] for each k below it.
    subject.SetADNumber(int(channels.size()));
    for (int k = 0; k < int(channels.size()); ++k) {
        auto& channel = subject.ADChannels[k];
        korvalin::SetChannelType(channel, channels[k].Type);
        channel.Rate = channels[k].Rate;
        // Index 0 is the oldest sample and 60 × Rate − 1 the newest; at 128 per second that is
        // 7680 samples, the 7680 used in ChannelOffsets.
        channel.History16.resize(std::size_t(60 * channel.Rate));
        channel.History.resize(std::size_t(60 * channel.Rate));
        for (std::int64_t j = 0; j < 60 * channel.Rate; ++j) {
            channel.History16[std::size_t(j)] = Sample16(k, j);
            channel.History[std::size_t(j)] = SampleFloat(k, j);
        }
    }
    return subject;
}

// The fold expression pushes the arguments in order and forwards them, so temporaries from
// MakeSubject are moved in; argument position becomes the subject index the feed answers to.
template <typename... T>
std::vector<TFileConfig> Subjects(T&&... subjects) {
    std::vector<TFileConfig> list;
    (list.push_back(std::forward<T>(subjects)), ...);
    return list;
}

// A stand-in for the recording window: the subjects, the current subject and
// the shown seconds.
struct TRecorder {
    // The lifetime of this object stands for the recording window: the feed holds only its raw
    // pointer, and resetting it makes Form->FeedAlive() false.
    std::unique_ptr<QObject> Owner = std::make_unique<QObject>();
    std::vector<TFileConfig> Subjects;
    int Current = 0;
    int Seconds = 10;

    // Each lambda captures this, so Subjects, Current and Seconds are read at call time; changing
    // Recorder->Current or Seconds after SetFeed takes effect on the next refresh or ShowSubject.
    TRecordChartFeed Feed() {
        TRecordChartFeed feed;
        feed.Owner = Owner.get();
        feed.Subject = [this](int i) -> const TFileConfig* {
            // An index outside the list gives nullptr; with two subjects, ShowSubject(7) gets
            // nullptr here.
            return i >= 0 && i < int(Subjects.size()) ? &Subjects[std::size_t(i)] : nullptr;
        };
        feed.CurrentSubject = [this] { return Current; };
        feed.ShownSeconds = [this] { return Seconds; };
        return feed;
    }
};

// Three 128-per-second channels and one 4-per-second channel. The tests expect these type codes to
// show as EEG, EMG, EOG and ACT, in that order.
const std::vector<TChannelPlan> kFourChannels = {{0, 128}, {1, 128}, {4, 128}, {3, 4}};

}  // namespace

class RecordChartTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TRecordChartForm> Form;
    // Held by pointer so the address the feed lambdas capture stays fixed for the whole test;
    // cleanup destroys it only after the form.
    std::unique_ptr<TRecorder> Recorder;
    // One prompt serves every test; init empties it, so each test sees only its own messages.
    TScriptedPrompt Prompt;

    // Each call builds a new recorder and form. The prompt and feed are set before show, and
    // PrepareSeries runs only after the window is exposed.
    void Open(std::vector<TFileConfig> subjects) {
        Recorder = std::make_unique<TRecorder>();
        Recorder->Subjects = std::move(subjects);
        Form = std::make_unique<TRecordChartForm>();
        Form->SetPrompt(&Prompt);
        Form->SetFeed(Recorder->Feed());
        Form->resize(800, 600);
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
        Form->PrepareSeries();
    }

    // The replot and the processed events bring layout and painting up to date, so coordToPixel
    // and pixel reads match the current data.
    void Replot() {
        Form->Chart->replot();
        QCoreApplication::processEvents();
    }

private slots:
    void init() {
        Prompt.Titles.clear();
        Prompt.Texts.clear();
    }
    void cleanup() {
        // The form goes first so it never outlives the recorder its feed lambdas point at.
        Form.reset();
        Recorder.reset();
    }

    // A form with no feed and no subject: its defaults are sized for 128 samples per second over
    // 10 seconds (1280 on the x axis and on TrackBar1), unlocked, unprepared, and with every
    // channel line hidden.
    void StartsAsDescribed() {
        TRecordChartForm form;
        QCOMPARE(form.windowTitle(), QString("Record Chart"));
        QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(TChartStyle::Title(form.Chart)->text(), QString("Record"));
        QCOMPARE(form.Chart->yAxis->label(), QString("mirocVolts"));
        QCOMPARE(form.Chart->xAxis->label(), QString("Seconds"));
        QCOMPARE(form.Chart->yAxis->range().lower, 0.0);
        QCOMPARE(form.Chart->yAxis->range().upper, 300.0);
        QCOMPARE(form.Chart->xAxis->range().upper, 1280.0);
        QCOMPARE(TChartStyle::AxisIncrement(form.Chart->yAxis), 25.0);
        QCOMPARE(TChartStyle::AxisIncrement(form.Chart->xAxis), 128.0);
        QCOMPARE(TChartStyle::AxisTickLength(form.Chart->yAxis), 5);
        QVERIFY(!form.Chart->legend->visible());
        QCOMPARE(form.TrackBar1->maximum(), 1280);
        QCOMPARE(form.TrackBar2->maximum(), 64);
        QVERIFY(form.UnlockRadioButton->isChecked());
        QCOMPARE(form.UnlockRadioButton->text(), QString("Unlock"));
        QCOMPARE(form.LockRadioButton->text(), QString("Lock"));
        QCOMPARE(form.SaveBitBtn->toolTip(), QString("Save"));
        QCOMPARE(form.CopyBitBtn->toolTip(), QString("Copy Chart"));
        QCOMPARE(form.PrintBitBtn->toolTip(), QString("Print Chart"));
        QCOMPARE(form.SaveAsBitMap->text(), QString("Save As &BitMap"));
        QCOMPARE(form.SaveAsWindowsMetafile->text(), QString("Save As Windows &Metafile"));
        QCOMPARE(form.SaveDataAsText->text(), QString("Save Data As &Text"));
        QCOMPARE(form.Portrait->text(), QString("Print &Portrait"));
        QCOMPARE(form.Landscape->text(), QString("Print &Landscape"));
        QVERIFY(!form.Prepared);
        QVERIFY(!form.Locked);
        for (const QCPGraph* series : form.ChannelSeries) QVERIFY(!series->visible());
    }

    // Offsets worked out by hand: spacing = trunc(300 / n), offset k =
    // trunc(300 - (k + 0.5) x spacing).
    void ChannelOffsets_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QList<int>>("offsets");
        QTest::newRow("1 channel") << 1 << QList<int>{150};
        // Example: three channels give spacing 100, so channel 0 gets 300 − 0.5 × 100 = 250 and
        // channel 2 gets 300 − 2.5 × 100 = 50.
        QTest::newRow("3 channels") << 3 << QList<int>{250, 150, 50};
        QTest::newRow("4 channels") << 4 << QList<int>{262, 187, 112, 37};
        // Seven channels give spacing trunc(42.86) = 42; channel 6 gets trunc(300 − 6.5 × 42) =
        // 27.
        QTest::newRow("7 channels") << 7 << QList<int>{279, 237, 195, 153, 111, 69, 27};
    }
    void ChannelOffsets() {
        QFETCH(int, channels);
        QFETCH(QList<int>, offsets);
        // Every channel is EEG at 128 per second, so only the channel count changes between rows.
        std::vector<TChannelPlan> plan(std::size_t(channels), TChannelPlan{0, 128});
        Open(Subjects(MakeSubject("Rat7", plan)));
        Form->ShowSubject(0);
        // Points per line: rate 128 × the recorder's default 10 shown seconds = 1280.
        const int m = 128 * 10;
        for (int k = 0; k < channels; ++k) {
            const QCPGraph* series = Form->ChannelSeries[k];
            QVERIFY(series->visible());
            QCOMPARE(series->dataCount(), m);
            // Point j: (j x 10 / 1280 s, History16[7680 - 1280 + j] x 0.1 + offset).
            for (int j : {0, 1, 639, m - 1}) {
                const auto point = series->data()->at(j);
                // Keys spread m points over 10 s; j = 639 gives 4.9921875 s.
                QCOMPARE(point->key, j * 10.0 / m);
                // Only the last 10 s of the 60-s history are shown, so point 0 reads sample 6400.
                // The tolerance absorbs floating-point rounding of the 0.1 scale.
                QVERIFY(qAbs(point->value - (Sample16(k, 7680 - m + j) * 0.1 + offsets[k])) < 1e-5);
            }
        }
    }

    void SeriesRangesFollowTheShownSeconds_data() {
        QTest::addColumn<int>("seconds");
        QTest::newRow("1 s") << 1;
        QTest::newRow("10 s") << 10;
        QTest::newRow("60 s") << 60;
    }
    void SeriesRangesFollowTheShownSeconds() {
        QFETCH(int, seconds);
        Open(Subjects(MakeSubject("Rat7", kFourChannels)));
        // Set before ShowSubject because the feed's ShownSeconds is read when the subject is
        // shown.
        Recorder->Seconds = seconds;
        Form->ShowSubject(0);
        QCOMPARE(TChartStyle::Title(Form->Chart)->text(), QString("Rat7"));
        QCOMPARE(Form->Chart->xAxis->range().lower, 0.0);
        QCOMPARE(Form->Chart->xAxis->range().upper, double(seconds));
        QCOMPARE(TChartStyle::AxisIncrement(Form->Chart->xAxis), 1.0);
        // MaxRate is the 128 of the fast channels rather than the 4 of the slow one; ShownPoints
        // is MaxRate × seconds, and each bar stops one short of it, so a bar value always names a
        // point.
        QCOMPARE(Form->MaxRate, 128);
        QCOMPARE(Form->ShownPoints, 128 * seconds);
        QCOMPARE(Form->TrackBar1->maximum(), 128 * seconds - 1);
        QCOMPARE(Form->TrackBar2->maximum(), 128 * seconds - 1);
        // The 4-per-second activity channel: 4 x seconds points, the last one
        // the newest sample of the history.
        const QCPGraph* activity = Form->ChannelSeries[3];
        QCOMPARE(activity->dataCount(), 4 * seconds);
        bool found = false;
        const QCPRange keys = activity->getKeyRange(found);
        QVERIFY(found);
        QCOMPARE(keys.lower, 0.0);
        // Keys step by seconds / (4 × seconds); for 10 s the 40th point sits at 39 × 10 / 40 =
        // 9.75 s.
        QCOMPARE(keys.upper, (4.0 * seconds - 1) * seconds / (4.0 * seconds));
        // 60 s at 4 per second is 240 samples, so the newest is index 239. The fourth of four
        // channels has offset 37.
        QVERIFY(qAbs((activity->data()->end() - 1)->value - (Sample16(3, 239) * 0.1 + 37)) < 1e-5);
    }

    void FloatChannelsReadTheConvertedHistory() {
        // Type 2 at 1 per second is drawn from the float History, not History16. The second
        // channel is there only so the first gets the two-channel offset.
        Open(Subjects(MakeSubject("Rat7", {{2, 1}, {0, 128}})));
        Form->ShowSubject(0);
        const QCPGraph* temperature = Form->ChannelSeries[0];
        // One sample per second over 10 shown seconds gives 10 points.
        QCOMPARE(temperature->dataCount(), 10);
        // History[50 + j] = (50 + j) x 0.5; offset of the first of two channels: 225.
        for (int j = 0; j < 10; ++j) QVERIFY(qAbs(temperature->data()->at(j)->value - ((50 + j) * 0.5 * 0.1 + 225)) < 1e-5);
    }

    void CursorsFollowTheTrackBars() {
        // Highest rate 1024 and 10 shown seconds: position 5120 is 5 s.
        Open(Subjects(MakeSubject("Rat7", {{5, 1024}, {0, 128}})));
        Form->ShowSubject(0);
        // The 1024-per-second channel sets MaxRate, so each bar runs from 0 to 1024 × 10 − 1 =
        // 10239.
        QCOMPARE(Form->MaxRate, 1024);
        QCOMPARE(Form->TrackBar1->maximum(), 10239);
        // Series17 follows TrackBar1 and Series18 follows TrackBar2. Each cursor is a two-point
        // vertical line at key value / MaxRate, spanning the full 0 to 300 y range.
        for (auto [bar, series] : {std::pair{Form->TrackBar1, Form->Series17}, std::pair{Form->TrackBar2, Form->Series18}}) {
            bar->setValue(5120);
            QCOMPARE(series->dataCount(), 2);
            QCOMPARE(series->data()->at(0)->key, 5.0);
            QCOMPARE(series->data()->at(1)->key, 5.0);
            QCOMPARE(series->data()->at(0)->value, 0.0);
            QCOMPARE(series->data()->at(1)->value, 300.0);
            QVERIFY(series->visible());
        }
        // The bars stand under the bottom axis: value 0 lies inside both.
        Replot();
        // The pixel of key 0 must fall within the bar's horizontal extent, which checks the
        // alignment of bar and axis after layout.
        const int zero = int(Form->Chart->xAxis->coordToPixel(0));
        QVERIFY(Form->TrackBar1->x() < zero && zero < Form->TrackBar1->x() + Form->TrackBar1->width());
    }

    // While locked, a refresh takes the recorder's current subject into ChartSubject but leaves
    // ShownSubject and the drawn lines of Rat7 as they were.
    void LockKeepsThePicture() {
        Open(Subjects(MakeSubject("Rat7", kFourChannels), MakeSubject("Rat8", {{0, 128}})));
        Form->ShowSubject(0);
        Form->LockRadioButton->click();
        QVERIFY(Form->Locked);
        Recorder->Current = 1;
        Form->RefreshChart();
        QCOMPARE(Form->ChartSubject, 1);
        QCOMPARE(Form->ShownSubject, 0);
        QCOMPARE(TChartStyle::Title(Form->Chart)->text(), QString("Rat7"));
        QVERIFY(Form->ChannelSeries[3]->visible());
        Form->UnlockRadioButton->click();
        QVERIFY(!Form->Locked);
        // After unlocking, the same refresh call redraws for subject 1.
        Form->RefreshChart();
        QCOMPARE(TChartStyle::Title(Form->Chart)->text(), QString("Rat8"));
        // ShownTypeNames holds one type name per shown channel, so Rat8's single EEG channel
        // leaves a one-item list.
        QCOMPARE(Form->ShownTypeNames, QStringList{"EEG"});
        // A subject with fewer channels shows nothing of the one before.
        for (int k = 1; k < Form->ChannelSeries.size(); ++k) {
            QVERIFY(!Form->ChannelSeries[k]->visible());
            QCOMPARE(Form->ChannelSeries[k]->dataCount(), 0);
        }
    }

    void MoreChannelsThanTheFirstSubjectAreShown() {
        // Twenty 4-per-second channels give 4 × 10 = 40 points per line; the first subject has
        // only one channel, so the form must provide lines beyond what that subject used.
        std::vector<TChannelPlan> many(20, TChannelPlan{0, 4});
        Open(Subjects(MakeSubject("Rat7", {{0, 128}}), MakeSubject("Rat8", many)));
        Form->ShowSubject(1);
        QCOMPARE(Form->ShownTypeNames.size(), 20);
        for (int k = 0; k < 20; ++k) {
            QVERIFY(Form->ChannelSeries[k]->visible());
            QCOMPARE(Form->ChannelSeries[k]->dataCount(), 40);
        }
    }

    void GoneOrEmptySourcesAreHarmless() {
        Open(Subjects(MakeSubject("Rat7", kFourChannels), MakeSubject("Empty", {})));
        Form->ShowSubject(0);
        // A subject without channels: no lines, no labels, no division by zero.
        Form->ShowSubject(1);
        QCOMPARE(Form->ShownTypeNames.size(), 0);
        for (const QCPGraph* series : Form->ChannelSeries) QVERIFY(!series->visible());
        Replot();
        // A subject that does not exist leaves the picture.
        Form->ShowSubject(0);
        // Only two subjects exist, so the feed returns nullptr for 7 and ShownSubject stays at 0.
        Form->ShowSubject(7);
        QCOMPARE(Form->ShownSubject, 0);
        // The recording window is gone: nothing is read any more.
        Recorder->Owner.reset();
        QVERIFY(!Form->FeedAlive());
        Form->RefreshChart();
        Form->ShowSubject(1);
        Form->PrepareSeries();
        QCOMPARE(Form->ShownSubject, 0);
        QCOMPARE(Form->ChannelSeries[0]->dataCount(), 1280);
        Replot();
        // A chart squeezed to nothing and a chart without rate.
        Form->Chart->resize(0, 0);
        Form->AlignTrackBars();
        Form->Chart->replot();
        // A form never prepared has no rate, so moving a bar must leave its cursor line empty.
        TRecordChartForm unprepared;
        unprepared.TrackBar1->setValue(10);
        QCOMPARE(unprepared.Series17->dataCount(), 0);
    }

    void ChannelNamesAreDrawnBesideTheRows() {
        Open(Subjects(MakeSubject("Rat7", kFourChannels)));
        Form->ShowSubject(0);
        Replot();
        const QImage image = Form->Chart->toPixmap().toImage();
        const int y0 = int(Form->Chart->yAxis->coordToPixel(0));
        const int y300 = int(Form->Chart->yAxis->coordToPixel(300));
        // Pixel height of one of the four rows. Pixel y grows downward, so y300 is the top of row
        // 0, and the middle of row k lies at y300 + (k + 0.5) × rowPix.
        const int rowPix = qAbs(y300 - y0) / 4;
        for (int k = 0; k < 4; ++k) {
            // The short mark at x = 50 reaches the middle of each row.
            const int middle = int((k + 0.5) * rowPix + y300);
            QCOMPARE(QColor(image.pixel(50, middle)), QColor(Qt::black));
            // The type text lies between x = 10 and the mark.
            bool inked = false;
            // Any pixel darker than gray level 100 within x 10 to 47 and ±6 pixels of the row's
            // middle counts as type text.
            for (int x = 10; x < 48 && !inked; ++x)
                for (int y = middle - 6; y < middle + 6 && !inked; ++y) inked = qGray(image.pixel(x, y)) < 100;
            QVERIFY(inked);
        }
    }

    void ClickingAChannelNamesIt() {
        Open(Subjects(MakeSubject("Rat7", kFourChannels)));
        Form->ShowSubject(0);
        // ChartClickSeries takes a line and a point index, and for a channel line it prompts with
        // the type name and the index under the title Message.
        Form->ChartClickSeries(Form->ChannelSeries[1], 17);
        QCOMPARE(Prompt.Titles, QStringList{"Message"});
        QCOMPARE(Prompt.Texts, QStringList{"Clicked EMG channel at:17"});
        // A click on a cursor line adds no message.
        Form->ChartClickSeries(Form->Series17, 3);
        QCOMPARE(Prompt.Texts.size(), 1);
        // A real click on the EOG line (series 3) near its point 640.
        Replot();
        // Point 640 of the third line (EOG) is converted to pixels, so the click goes through the
        // chart's own hit test. The allowed difference of 3 covers pixel rounding of the nearest
        // point.
        const auto point = Form->ChannelSeries[2]->data()->at(640);
        const QPoint pixel(int(Form->Chart->xAxis->coordToPixel(point->key)),
                           int(Form->Chart->yAxis->coordToPixel(point->value)));
        QTest::mouseClick(Form->Chart, Qt::LeftButton, {}, pixel);
        QCOMPARE(Prompt.Texts.size(), 2);
        QVERIFY(Prompt.Texts[1].startsWith("Clicked EOG channel at:"));
        const int index = Prompt.Texts[1].mid(QString("Clicked EOG channel at:").size()).toInt();
        QVERIFY(qAbs(index - 640) <= 3);
    }

    void DoubleClickWithTheMouse() {
        Open(Subjects(MakeSubject("Rat7", kFourChannels)));
        Form->ShowSubject(0);
        Replot();
        TPlotConfigForm dialog;
        Form->SetPlotConfigForm(&dialog);
        // On the title, away from every line.
        QTest::mouseDClick(Form->Chart, Qt::LeftButton, {}, QPoint(Form->Chart->width() / 2, 8));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.SeriesListBox->count(), 4);
        QVERIFY(Prompt.Texts.isEmpty());
    }

    void DoubleClickOpensTheChartDialog() {
        Open(Subjects(MakeSubject("Rat7", kFourChannels)));
        Form->ShowSubject(0);
        TPlotConfigForm dialog;
        Form->SetPlotConfigForm(&dialog);
        // The dialog is tied to this chart with ChartSource 1 and lists the four type names. It
        // selects the first row and that row's line, and takes its title from the subject name.
        Form->ChartDblClick();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.ChartSource, 1);
        QCOMPARE(dialog.Chart.data(), Form->Chart);
        QCOMPARE(dialog.SeriesListBox->count(), 4);
        QCOMPARE(dialog.SeriesListBox->item(0)->text(), QString("EEG"));
        QCOMPARE(dialog.SeriesListBox->item(3)->text(), QString("ACT"));
        QCOMPARE(dialog.SeriesListBox->currentRow(), 0);
        QCOMPARE(dialog.FastSeries.data(), Form->ChannelSeries[0]);
        QCOMPARE(dialog.GraphTitleEdit->text(), QString("Rat7"));
        // The window closes for good: the dialog keeps nothing of it.
        Form.reset();
        QVERIFY(!dialog.HasTarget());
        dialog.OKButtonClick();
    }

    void SavesPictures_data() {
        QTest::addColumn<bool>("metafile");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("bitmap") << false << "rat.bmp" << QByteArray("BMP");
        // The bitmap command with a .png name is still expected to produce a PNG file.
        QTest::newRow("png from the bitmap item") << false << "rat.png" << QByteArray("PNG");
        QTest::newRow("svg") << true << "rat.svg" << QByteArray("SVG");
    }
    void SavesPictures() {
        QFETCH(bool, metafile);
        QFETCH(QString, file);
        QFETCH(QByteArray, format);
        Open(Subjects(MakeSubject("Rat7", kFourChannels)));
        Form->ShowSubject(0);
        Replot();
        // The proposal: the subject's name with the picture's extension.
        Form->ActiveSaveDialog().ScriptNextPath(QString());
        metafile ? Form->SaveAsWindowsMetafileClick() : Form->SaveAsBitMapClick();
        QCOMPARE(Form->ActiveSaveDialog().FileName, QString(metafile ? "Rat7.svg" : "Rat7.bmp"));

        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        Form->ActiveSaveDialog().ScriptNextPath(path);
        // The second click, given a real path, must write the file without any error message.
        metafile ? Form->SaveAsWindowsMetafileClick() : Form->SaveAsBitMapClick();
        QVERIFY(Prompt.Texts.isEmpty());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        if (format == "SVG") {
            QVERIFY(bytes.startsWith("<?xml") || bytes.startsWith("<svg"));
            QVERIFY(bytes.contains("<svg"));
            QVERIFY(bytes.contains("</svg>"));
        } else {
            QImage image;
            QVERIFY(image.loadFromData(bytes, format.constData()));
            // Raster output has the pixel size of the chart widget.
            QCOMPARE(image.size(), Form->Chart->size());
        }
    }

    void FailedSaveIsReported() {
        Open(Subjects(MakeSubject("Rat7", kFourChannels)));
        // The directory does not exist, so the save must fail, report under Error Message, and
        // leave no file.
        Form->ActiveSaveDialog().ScriptNextPath("/nonexistent-dir/x/rat.bmp");
        Form->SaveAsBitMapClick();
        QCOMPARE(Prompt.Titles, QStringList{"Error Message"});
        QVERIFY(!QFile::exists("/nonexistent-dir/x/rat.bmp"));
    }

    void CopiesToTheClipboard() {
        Open(Subjects(MakeSubject("Rat7", kFourChannels)));
        Form->ShowSubject(0);
        Replot();
        // The clipboard is cleared first, so what is found afterwards comes only from
        // CopyBitBtnClick.
        QApplication::clipboard()->clear();
        Form->CopyBitBtnClick();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr);
        QVERIFY(data->hasImage());
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QCOMPARE(image.size(), Form->Chart->size());
        // The copy puts both a raster image and an SVG document (under image/svg+xml) on the
        // clipboard.
        QVERIFY(data->data("image/svg+xml").contains("<svg"));
    }

    void PrintsToPdf_data() {
        QTest::addColumn<bool>("landscape");
        QTest::newRow("portrait") << false;
        QTest::newRow("landscape") << true;
    }
    void PrintsToPdf() {
        QFETCH(bool, landscape);
        Open(Subjects(MakeSubject("Rat7", kFourChannels)));
        Form->ShowSubject(0);
        QTemporaryDir dir;
        const QString path = dir.filePath("chart.pdf");
        // Starting in portrait lets the final check see that the orientation is given back after a
        // landscape print.
        Form->Printer().setPageOrientation(QPageLayout::Portrait);
        // AskPrinter takes the place of the print dialog: it points the printer at a PDF file, and
        // returning true lets printing go ahead.
        Form->AskPrinter = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        };
        landscape ? Form->LandscapeClick() : Form->PortraitClick();
        QVERIFY(Prompt.Texts.isEmpty());
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // A landscape A4/Letter page is wider than high in its media box.
        const QByteArray box = bytes.mid(bytes.indexOf("/MediaBox"), 60);
        const QList<QByteArray> numbers = box.mid(box.indexOf('[') + 1, box.indexOf(']') - box.indexOf('[') - 1).simplified().split(' ');
        QCOMPARE(numbers.size(), 4);
        const bool wide = numbers[2].toDouble() > numbers[3].toDouble();
        QCOMPARE(wide, landscape);
        // The printer's orientation is given back.
        QCOMPARE(Form->Printer().pageLayout().orientation(), QPageLayout::Portrait);
    }

    void CancelledPrintWritesNothing() {
        Open(Subjects(MakeSubject("Rat7", kFourChannels)));
        QTemporaryDir dir;
        const QString path = dir.filePath("chart.pdf");
        Form->AskPrinter = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            // Returning false stands for a cancelled print dialog, so no PDF may appear.
            return false;
        };
        Form->PortraitClick();
        QVERIFY(!QFile::exists(path));
    }

    // With KORVALIN_SHOTS set, pictures of the window for a person to look at.
    void Screenshot() {
        // The variable holds the folder for the pictures; when it is unset the test is skipped.
        const QByteArray shots = qgetenv("KORVALIN_SHOTS");
        if (shots.isEmpty()) QSKIP("KORVALIN_SHOTS not set");
        Open(Subjects(MakeSubject("Rat7", kFourChannels)));
        Form->setWindowTitle("Rat7.ODF");
        Form->ShowSubject(0);
        // With MaxRate 128, bar values 256 and 1024 put the cursors at 2 s and 8 s.
        Form->TrackBar1->setValue(256);
        Form->TrackBar2->setValue(1024);
        Replot();
        QVERIFY(Form->grab().save(QString::fromLocal8Bit(shots) + "/record_chart.png"));
        TPlotConfigForm dialog;
        Form->SetPlotConfigForm(&dialog);
        Form->ChartDblClick();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Saves one picture for each of the dialog's first three pages, numbered 0 to 2.
        for (int page = 0; page < 3; ++page) {
            dialog.Pages->setCurrentIndex(page);
            QCoreApplication::processEvents();
            QVERIFY(dialog.grab().save(QString("%1/plot_config_record_%2.png").arg(QString::fromLocal8Bit(shots)).arg(page)));
        }
    }
};

QTEST_MAIN(RecordChartTest)
#include "RecordChartTest.moc"
