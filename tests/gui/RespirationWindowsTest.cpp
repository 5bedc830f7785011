// The "Respiration" and "RSP Data" windows with a Score window, offscreen,
// on the recording of RespirationRecording.h: the RSP channel button, Run
// with its lists and data table, the kind radios, notes, a row click
// moving the Score window, the saved table, the breath markers on the
// respiration trace, "Auto RSP" of the score configuration, and the
// results forgotten with their recording.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "RespirationRecording.h"
#include "ScoreWindowRig.h"
#include "WindowShots.h"
#include "analyses/RSPDataUnit.h"
#include "analyses/RSPUnit.h"
#include "analyses/RespirationTables.h"
#include "analyses/ReviewWindows.h"
#include "scoring/AnalysisTexts.h"
#include "scoring/ScoreImage.h"
#include "scoring/ScoreLayout.h"
#include "scoring/ScoringConfigUnit.h"
#include "scoring/TraceEnvelope.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// The respiration windows wired to a Score window (1024 x 700 on a
// 1024-pixel screen: pages of 120 epochs) on the recording above.
struct TRespirationRig : TScoreRig {
    // The respiration window, built without a parent on the rig's Prompt and Registry; tests
    // script Prompt's answers and read back the questions it was asked.
    TRSPForm RSP{nullptr, Prompt, Registry};
    // The "RSP Data" window; the constructor hands it to RSP, so a run fills it and "Show Data"
    // shows it.
    TRSPDataForm Data;

    // Passing false writes the recording without its respiration channel, which is what
    // NoRespirationChannel needs; every other test takes the default.
    explicit TRespirationRig(bool withRespiration = true) : TScoreRig(600, 1024, 1024, 700) {
        Recording = Dir.File("Rat3.ODF");
        // qFatal ends the whole run rather than one test, since no test can do anything without
        // the recording.
        if (!WriteRespirationRecording(Recording, withRespiration)) qFatal("the test recording could not be written");
        RSP.SetDataForm(&Data);
        // Only the fifth slot is filled, so the Score window is wired to the respiration window
        // alone; later tests reconnect new Score windows the same way.
        TReviewWindows::Connect(*Form, {nullptr, nullptr, nullptr, nullptr, &RSP});
    }
    TScoringSession& Session() { return Form->Session(); }
    // Returns an empty string for a cell that has no item, so cells of a list that was cleared or
    // never filled compare like empty ones.
    QString ListCell(int row, int column) const {
        QTableWidgetItem* item = RSP.DataListSG()->item(row, column);
        return item ? item->text() : QString();
    }
    // Collects each event's Segment into a set, so event order and repeats drop out; apneas found
    // in epochs 40 and 130 give {40, 130}.
    std::set<std::int32_t> Epochs(TRespirationKind kind) const {
        std::set<std::int32_t> epochs;
        for (int i = 0; i < RSP.Results().Count(kind); ++i) epochs.insert(RSP.Results().Event(kind, i)->Segment);
        return epochs;
    }
    // The trace image as drawn now.
    QImage Traces() { return Form->ExpandedImage()->Canvas(); }
};

// Copies each segment's Byte so that a whole score taken before an action can be compared with ==
// to the score after it.
std::vector<std::uint8_t> Bytes(const std::vector<TScoreSegment>& score) {
    std::vector<std::uint8_t> b;
    for (const TScoreSegment& s : score) b.push_back(s.Byte);
    return b;
}

// Gives an empty string when the file cannot be opened, so a missing file reads as empty text
// rather than failing.
QString ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Yellow is the breath-marker colour and red the event box colour that the pixel checks look for.
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);

}  // namespace

// Each slot builds its own rig, so no results, notes or files carry over from one test to the
// next.
class RespirationWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs without opening a recording, so every value seen here is the windows' default before
    // any analysis.
    void ControlsAndDefaults() {
        TRespirationRig rig;
        TRSPForm& w = rig.RSP;
        QCOMPARE(w.windowTitle(), QString("Respiration"));
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(w.ALengthUpDown()->minimum(), 500);
        QCOMPARE(w.ALengthUpDown()->maximum(), 3000);
        QCOMPARE(w.ALengthUpDown()->singleStep(), 10);
        QCOMPARE(w.ALengthUpDown()->value(), 1000);
        QCOMPARE(w.ABAreaUpDown()->minimum(), 1);
        QCOMPARE(w.ABAreaUpDown()->maximum(), 25);
        QCOMPARE(w.ABAreaUpDown()->value(), 20);
        QCOMPARE(w.HBAreaUpDown()->minimum(), 25);
        QCOMPARE(w.HBAreaUpDown()->maximum(), 60);
        QCOMPARE(w.HBAreaUpDown()->value(), 40);
        QVERIFY(w.PZARadioButton()->isChecked());
        QCOMPARE(w.PZARadioButton()->text(), QString("Piezo Score"));
        QCOMPARE(w.EMGRadioButton()->text(), QString("EMG Score"));
        // The piezo radio gives channel type 9 and the EMG radio 1; the Auto RSP test expects 1 as
        // the session's AutoChannelType after choosing EMG.
        QCOMPARE(w.ChannelType(), 9);
        w.EMGRadioButton()->setChecked(true);
        QCOMPARE(w.ChannelType(), 1);
        QVERIFY(w.HypopneaRadioButton()->isChecked());
        QCOMPARE(w.RunButton()->text(), QString("Run"));
        QCOMPARE(w.SaveBitBtn()->toolTip(), QString("Save To XLS File"));
        QCOMPARE(w.CopyBitBtn()->toolTip(), QString("Copy Data To Clipboard"));
        QCOMPARE(w.PrintBitBtn()->toolTip(), QString("Print Chart"));
        QCOMPARE(w.ShowDataButton()->toolTip(), QString("Show Data"));
        QVERIFY(!w.MessagePanel()->isVisible());
        QCOMPARE(w.ProgressBar1()->maximum(), 100);
        QCOMPARE(w.MessagePanel()->findChild<QLabel*>("ProgressLabel")->text(), QString("   Progress"));
        QCOMPARE(w.DataListSG()->columnCount(), 6);
        // With no results, the list holds only its two heading rows.
        QCOMPARE(w.DataListSG()->rowCount(), 2);
        // The thresholds as the search takes them.
        w.ALengthUpDown()->setValue(1500);
        w.ABAreaUpDown()->setValue(10);
        w.HBAreaUpDown()->setValue(50);
        const TRespirationThresholds t = w.Thresholds();
        QCOMPARE(t.ApneaLength, 1500.0);
        QCOMPARE(t.HypopneaLength, 1500.0);
        QCOMPARE(t.ApneaFraction, 0.10);
        QCOMPARE(t.HypopneaFraction, 0.50);
        TRSPDataForm& d = rig.Data;
        QCOMPARE(d.windowTitle(), QString("RSP Data"));
        QVERIFY(d.AllRadioButton()->isChecked());
        QCOMPARE(d.DataSG()->model()->columnCount(), 13);
        // Before any run, the data table has only its summary row, which counts zero segments.
        QCOMPARE(d.Cell(0, 0), QString("Segment=   0"));
    }

    void RunFromTheChannelButton() {
        TRespirationRig rig;
        QVERIFY(rig.Open());
        QVERIFY(rig.Session().ScoringActive());
        // The EMG channel's button does not show it; the RSP channel's does.
        rig.Form->ChannelButton(1)->click();
        QVERIFY(!rig.RSP.isVisible());
        rig.Form->ChannelButton(2)->click();
        QVERIFY(rig.RSP.isVisible());

        // Clicking Run goes through the same path as calling Run() directly, which the other tests
        // use.
        rig.RSP.RunButton()->click();
        QVERIFY(rig.RSP.Analyzed());
        // The message panel is hidden again, and the Score window is enabled again once the run
        // ends.
        QVERIFY(!rig.RSP.MessagePanel()->isVisible());
        QVERIFY(rig.Form->isEnabled());
        // Piezo scoring found the awake and asleep epochs.
        std::int64_t wake = 0, sleep = 0;
        // Awake(e) comes from the recording header and says which epochs were written awake (state
        // 1) or asleep (state 2); the counts feed the Wake and Sleep filters below.
        for (std::int64_t e = 0; e < 180; ++e) {
            const auto s = rig.Session().EpochScore(e).State();
            QVERIFY2(s == (Awake(e) ? 1 : 2), qPrintable(QString("epoch %1 state %2").arg(e).arg(s)));
            wake += s == 1;
            sleep += s == 2;
        }
        // The events where they were put, none in the awake epoch 95.
        QCOMPARE(rig.Epochs(TRespirationKind::Apnea), (std::set<std::int32_t>{40, 130}));
        QCOMPARE(rig.Epochs(TRespirationKind::Hypopnea), (std::set<std::int32_t>{60, 150}));
        // The bounds allow for where the search puts the edges of the flat stretch, which the
        // breath-marker test places from 3 s to 5 s into the epoch.
        const TApnea* a = rig.RSP.Results().Event(TRespirationKind::Apnea, 0);
        QVERIFY2(std::abs(a->StartMs - 3000) <= 1000 && a->DurationMs >= 1500 && a->DurationMs <= 3000,
                 qPrintable(QString("apnea %1 ms for %2 ms").arg(a->StartMs).arg(a->DurationMs)));

        // Hypopneas are listed first, as the core words them.
        const auto rows = RespirationEventRows(rig.RSP.Results().Events, TRespirationKind::Hypopnea,
                                               rig.RSP.Results().Thresholds, rig.RSP.Results().HypopneaNotes);
        // Four rows: the kind heading, the column names, then one row for each of the two
        // hypopneas.
        QCOMPARE(rig.RSP.DataListSG()->rowCount(), 4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 6; ++c)
                QCOMPARE(rig.ListCell(r, c).toStdString(),
                         static_cast<std::size_t>(c) < rows[r].size() ? rows[r][c] : std::string());
        QCOMPARE(rig.ListCell(0, 0), QString("Hypopnea"));
        QCOMPARE(rig.ListCell(1, 1), QString("Segment"));
        // The first column numbers events from 1, and the segment column shows the epoch plus one:
        // the hypopnea in epoch 60 reads "61".
        QCOMPARE(rig.ListCell(2, 0), QString("1"));
        QCOMPARE(rig.ListCell(2, 1), QString("61"));
        QCOMPARE(rig.ListCell(3, 1), QString("151"));
        // The kind radios rebuild the list from the held results; switching back gives the
        // hypopnea rows unchanged.
        rig.RSP.ApneaRadioButton()->click();
        QCOMPARE(rig.ListCell(0, 0), QString("Apnea"));
        QCOMPARE(rig.ListCell(2, 1), QString("41"));
        QCOMPARE(rig.ListCell(3, 1), QString("131"));
        rig.RSP.HypopneaRadioButton()->click();
        QCOMPARE(rig.ListCell(2, 1), QString("61"));

        // The data table for every epoch, then the awake and the asleep ones.
        TRSPDataForm& d = rig.Data;
        // 181 rows means one summary row plus one row for each of the 180 epochs, so epoch e sits
        // in row e + 1.
        QCOMPARE(d.RowCount(), 181);
        QCOMPARE(d.Cell(0, 0), QString("Segment= 180"));
        QCOMPARE(d.Cell(0, 3), QString("Mean Rate"));
        // Epoch 35: 16 periods of 40 samples from phase 0: breaths start at
        // samples 40, 80, .., 600 (15 upward crossings, 14 whole breaths),
        // 1.6 per second, peaks round(20000 sin(2 pi 9.5 / 40)) = 19938.
        QCOMPARE(d.Cell(36, 0), QString("36"));
        QCOMPARE(d.Cell(36, 1), QString("2"));
        // 16 periods at 1.60 per second make an epoch 10 s long, so epoch 35 starts at 350 s,
        // shown as 0:5:50.
        QCOMPARE(d.Cell(36, 2), QString(" 0: 5:50"));
        QCOMPARE(d.Cell(36, 3), QString(" 1.60"));
        QCOMPARE(d.Cell(36, 4), QString(" 0.00"));
        QCOMPARE(d.Cell(36, 7), QString(" 13"));
        QCOMPARE(d.Cell(36, 8), QString("19938.00"));
        QCOMPARE(d.Cell(36, 10), QString("-19938.00"));
        // Epoch 0 is awake, so its state column reads 1.
        QCOMPARE(d.Cell(1, 1), QString("1"));
        // The Wake filter keeps only the awake epochs plus the summary row, whose first cell gives
        // their count, 40.
        d.WakeRadioButton()->click();
        QCOMPARE(d.RowCount(), static_cast<int>(wake) + 1);
        QCOMPARE(d.Cell(0, 0), QString("n=  40"));
        QCOMPARE(d.Cell(31, 0), QString("91"));  // the 31st awake epoch is epoch 90
        d.SleepRadioButton()->click();
        QCOMPARE(d.RowCount(), static_cast<int>(sleep) + 1);
        QCOMPARE(d.Cell(0, 0), QString("n= 140"));
        QCOMPARE(d.Cell(6, 1), QString("36"));
        d.AllRadioButton()->click();
        QCOMPARE(d.RowCount(), 181);
        // "Show Data" shows every epoch.
        d.SleepRadioButton()->click();
        rig.RSP.ShowDataButton()->click();
        QVERIFY(d.isVisible());
        QVERIFY(d.AllRadioButton()->isChecked());
        QCOMPARE(d.RowCount(), 181);

        // "Print Chart" does nothing.
        const QString before = rig.RSP.TableText();
        rig.RSP.PrintBitBtn()->click();
        QCOMPARE(rig.RSP.TableText(), before);
    }

    // A zero-interval timer fires whenever the event loop gets a turn, so it can only see the
    // panel if Run lets events through while it works; it records whether the panel was seen and
    // the largest progress value.
    void RunShowsItsProgress() {
        TRespirationRig rig;
        QVERIFY(rig.Open());
        bool panelShown = false;
        int largest = 0;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            panelShown |= rig.RSP.MessagePanel()->isVisible();
            largest = std::max(largest, rig.RSP.ProgressBar1()->value());
        });
        probe.start();
        // The window is shown so that the panel's isVisible can become true during the run.
        rig.RSP.show();
        QVERIFY(rig.RSP.Run());
        probe.stop();
        // The panel is shown through the run and hidden after it.
        QVERIFY(!rig.RSP.MessagePanel()->isVisible());
        QVERIFY(panelShown);
        QVERIFY(largest > 0);
    }

    void NotesMoveToTheirEventsAndChangeNothingElse() {
        TRespirationRig rig;
        QVERIFY(rig.Open());
        QVERIFY(rig.RSP.Run());
        rig.RSP.ApneaRadioButton()->click();
        // Epoch 7 holds neither apnea, as the check below confirms, so a move to an event's epoch
        // is visible.
        rig.Session().GoToSegment(7);
        const std::vector<std::uint8_t> scores = Bytes(rig.Session().ScoreFile.Score);
        QTableWidget* t = rig.RSP.DataListSG();
        // Only the notes of event rows may be typed.
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < 6; ++c)
                QCOMPARE(bool(t->item(r, c)->flags() & Qt::ItemIsEditable), r >= 2 && c == 5);
        // The editor takes 15 characters.
        t->openPersistentEditor(t->item(3, 5));
        auto* editor = t->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->maxLength(), 15);
        t->closePersistentEditor(t->item(3, 5));
        // A note typed into the last row: cut to 15 characters; the Score
        // window goes to the event's epoch, its page loaded, and the scores
        // stay as they were.
        const auto& events = rig.RSP.Results().Events;
        QVERIFY(events.Apneas[0].Segment != 7 && events.Apneas[1].Segment != events.Apneas[0].Segment);
        // The text is set on the item, not typed into the editor, and is still cut: "obstructive,
        // long" has 17 characters and keeps its first 15.
        t->item(3, 5)->setText("obstructive, long");
        QCOMPARE(t->item(3, 5)->text(), QString("obstructive, lo"));
        // The note is stored both in the results' per-kind note list and on the event itself.
        QCOMPARE(rig.RSP.Results().ApneaNotes[1], std::string("obstructive, lo"));
        QCOMPARE(rig.RSP.Results().Events.Apneas[1].Note, std::string("obstructive, lo"));
        QCOMPARE(rig.Session().CurrentSegment(), static_cast<std::int64_t>(events.Apneas[1].Segment));
        // A slot of zero or more means the event's page is loaded in the Score window.
        QVERIFY(rig.Session().SlotOf(events.Apneas[1].Segment) >= 0);
        t->item(2, 5)->setText("first");
        QCOMPARE(rig.Session().CurrentSegment(), static_cast<std::int64_t>(events.Apneas[0].Segment));
        QVERIFY(Bytes(rig.Session().ScoreFile.Score) == scores);
        // Kept with its event across the lists.
        rig.RSP.HypopneaRadioButton()->click();
        QCOMPARE(t->item(2, 5)->text(), QString());
        t->item(2, 5)->setText("hyp");
        QCOMPARE(rig.Session().CurrentSegment(), static_cast<std::int64_t>(events.Hypopneas[0].Segment));
        rig.RSP.ApneaRadioButton()->click();
        QCOMPARE(t->item(2, 5)->text(), QString("first"));
        QCOMPARE(t->item(3, 5)->text(), QString("obstructive, lo"));
        rig.RSP.HypopneaRadioButton()->click();
        QCOMPARE(t->item(2, 5)->text(), QString("hyp"));
        QVERIFY(Bytes(rig.Session().ScoreFile.Score) == scores);
        // Rows that hold no event take no note.
        QVERIFY(!rig.RSP.SetNote(1, "x"));
        QVERIFY(!rig.RSP.SetNote(4, "x"));
    }

    void RowClickMovesTheScoreWindow() {
        TRespirationRig rig;
        QVERIFY(rig.Open());
        QVERIFY(rig.RSP.Run());
        rig.RSP.show();
        // The window must be exposed so that visualItemRect gives real geometry for the mouse
        // click.
        QVERIFY(QTest::qWaitForWindowExposed(&rig.RSP));
        rig.RSP.ApneaRadioButton()->click();
        // At 120 epochs a page, epoch 3 is on page 0, while the apnea in epoch 130 is on page 1 at
        // position 130 - 120 = 10, which the track bars are checked for below.
        rig.Session().GoToSegment(3);
        // The second apnea lies on the second page.
        QTableWidget* t = rig.RSP.DataListSG();
        // The click lands on the Start column, showing that any cell of an event row moves the
        // window, not just the note cell.
        const QRect cell = t->visualItemRect(t->item(3, 2));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(rig.Session().CurrentSegment(), 130);
        QVERIFY(rig.Session().SlotOf(130) >= 0);  // its page is loaded
        QCOMPARE(rig.Form->PageTrackBar()->value(), 1);
        QCOMPARE(rig.Form->SegmentTrackBar()->value(), 10);
        // The red box from the event's start to its end.
        const TApnea* a = rig.RSP.Results().Event(TRespirationKind::Apnea, 1);
        const QImage image = rig.Traces();
        // The box edges are computed with the layout functions the drawing uses, with 10 as the
        // epoch's position within its page.
        const double column = TScoreLayout::ColumnWidth(image.width(), rig.Form->View().TraceMargin());
        const int x1 = TScoreLayout::EventBoxX(a->StartMs, column, 10, rig.Form->View().TraceMargin());
        const int x2 = TScoreLayout::EventBoxX(a->EndMs, column, 10, rig.Form->View().TraceMargin());
        // A box wider than 10 px keeps the midpoint used for the top-edge check clear of both
        // sides.
        QVERIFY(x2 > x1 + 10);
        QCOMPARE(image.pixelColor(x1, image.height() / 2).rgb(), kRed.rgb());
        QCOMPARE(image.pixelColor(x2, image.height() / 2).rgb(), kRed.rgb());
        QCOMPARE(image.pixelColor((x1 + x2) / 2, 0).rgb(), kRed.rgb());
        // The heading rows move nothing.
        QVERIFY(!rig.RSP.SelectEventRow(0));
        QVERIFY(!rig.RSP.SelectEventRow(1));
        QVERIFY(!rig.RSP.SelectEventRow(4));
        QCOMPARE(rig.Session().CurrentSegment(), 130);
        // The screenshot is saved only when KORVALIN_SHOTS_DIR is set, so normal runs write no
        // images.
        if (const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR"); !dir.isEmpty())
            QVERIFY(rig.Form->grab().save(dir + "/respiration_eventbox_scorewindow_1024x700.png"));
    }

    void SaveAsksBeforeReplacing() {
        TRespirationRig rig;
        QVERIFY(rig.Open());
        // With nothing evaluated yet, SaveTable returns false.
        QVERIFY(!rig.RSP.SaveTable());  // nothing evaluated yet
        QVERIFY(rig.RSP.Run());
        rig.RSP.ApneaRadioButton()->click();
        rig.RSP.DataListSG()->item(2, 5)->setText("central");
        // The table goes next to the recording, under the recording's name with a .Txt extension.
        const QString path = QString::fromStdString(rig.Dir.File("Rat3.Txt"));
        QCOMPARE(rig.RSP.TablePath(), path);
        QVERIFY(!QFile::exists(path));
        QVERIFY(rig.RSP.SaveBitBtn()->isEnabled());
        // Opening the recording asked about a new score file; clearing that lets the empty check
        // after the save show that a first save asks nothing.
        rig.Prompt.Asked.clear();  // the new score file's notice
        rig.RSP.SaveBitBtn()->click();
        QVERIFY(QFile::exists(path));
        // The file read back line by line and cell by cell.
        const QStringList lines = ReadFile(path).split('\n');
        // Every row ends in "\n", so splitting four rows gives a fifth, empty entry.
        QCOMPARE(lines.size(), 5);  // four rows, each ended by "\n"
        QVERIFY(lines[4].isEmpty());
        QCOMPARE(lines[0].split('\t')[0], QString("Apnea"));
        QCOMPARE(lines[0].split('\t')[1], QString("n = 2"));
        QCOMPARE(lines[1], QString("No.\tSegment\tStart (ms)\tEnd (ms)\tLength (ms)\tNotes"));
        const QStringList first = lines[2].split('\t');
        QCOMPARE(first.size(), 6);
        QCOMPARE(first[0], QString("1"));
        QCOMPARE(first[1], QString("41"));
        QCOMPARE(first[5], QString("central"));
        const TApnea* a = rig.RSP.Results().Event(TRespirationKind::Apnea, 0);
        // Start, end and length are written as whole milliseconds equal to the event's fields.
        QCOMPARE(first[2].toInt(), a->StartMs);
        QCOMPARE(first[3].toInt(), a->EndMs);
        QCOMPARE(first[4].toInt(), a->DurationMs);
        QCOMPARE(lines[3].split('\t')[1], QString("131"));
        // The saved file equals TableText exactly, the same text that the copy button puts on the
        // clipboard.
        QCOMPARE(ReadFile(path), rig.RSP.TableText());
        QVERIFY(rig.Prompt.Asked.empty());

        // A second save asks; Cancel keeps the file as it was.
        const QString saved = ReadFile(path);
        rig.RSP.DataListSG()->item(2, 5)->setText("changed");
        // The prompt takes its answers from this list; Cancel makes SaveTable return false and
        // leaves the file as it was.
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        QVERIFY(!rig.RSP.SaveTable());
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t{1});
        QCOMPARE(rig.Prompt.Asked[0].Title, std::string("Message"));
        QCOMPARE(rig.Prompt.Asked[0].Text, path.toStdString() + " already exists. Replace it?");
        QCOMPARE(ReadFile(path), saved);
        // With Ok the file is replaced; the note is the last cell of its line, so it sits between
        // a tab and a newline.
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        QVERIFY(rig.RSP.SaveTable());
        QVERIFY(ReadFile(path).contains("\tchanged\n"));

        // The clipboard takes the same text.
        rig.RSP.CopyBitBtn()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), rig.RSP.TableText());
    }

    void BreathMarkersOnTheRespirationTrace() {
        TRespirationRig rig;
        QVERIFY(rig.Open());
        rig.Session().GoToSegment(35);
        auto yellowIn = [](const QImage& image, const QRect& rect) { return HasColour(image, rect, kYellow); };
        const QImage plain = rig.Traces();
        // Before a run there are no results, so no yellow appears anywhere on the traces.
        QVERIFY(!yellowIn(plain, plain.rect()));
        QVERIFY(rig.RSP.Run());
        rig.Session().GoToSegment(35);
        const QImage image = rig.Traces();
        // The respiration band: third of four shown channels.
        const float margin = rig.Form->View().TraceMargin();
        const double column = TScoreLayout::ColumnWidth(image.width(), margin);
        const std::int32_t band = TScoreLayout::BandHeight(image.height(), 4);
        // The baseline is the middle of the third band: with a band 100 px high it is 50 + 200 =
        // 250.
        const float baseline = static_cast<float>(band / 2 + band * 2);
        const float scale = rig.Session().TraceScale(2);
        // The valley's y comes from the valley value, -19938, through the respiration channel's
        // trace scale, using the same mapping as the drawing.
        const int valley = TTraceEnvelope::Y(baseline, scale, -19938.0);
        // 13 arrows under the valleys at samples 69, 109, .., 549: each tip
        // two pixels under the valley, its feet ten pixels lower.
        for (int b = 0; b < 13; ++b) {
            // Valleys are 40 samples apart, one period; each arrow is checked at its tip and at
            // both feet, 2 px either side of x.
            const int x = TScoreLayout::SampleX(69 + 40 * b, column, kRespirationEpochSamples, margin);
            QVERIFY2(image.pixelColor(x, valley + 2).rgb() == kYellow.rgb(), qPrintable(QString("tip %1").arg(b)));
            QVERIFY(image.pixelColor(x - 2, valley + 12).rgb() == kYellow.rgb());
            QVERIFY(image.pixelColor(x + 2, valley + 12).rgb() == kYellow.rgb());
        }
        // Only in the current epoch's column and the respiration band.
        const int left = static_cast<int>(margin + column), right = static_cast<int>(margin + 2 * column);
        QVERIFY(!yellowIn(image, QRect(0, 0, left, image.height())));
        QVERIFY(!yellowIn(image, QRect(right + 1, 0, image.width() - right, image.height())));
        QVERIFY(!yellowIn(image, QRect(0, 0, image.width(), band * 2)));
        // The 20 px below the third band give room to arrows that hang under a low valley.
        QVERIFY(!yellowIn(image, QRect(0, band * 3 + 20, image.width(), image.height())));
        // An epoch with fewer breaths has fewer arrows; the apnea epoch's
        // column has none across the flat stretch.
        rig.Session().GoToSegment(40);
        const QImage apnea = rig.Traces();
        // The flat stretch runs from 3 s to 5 s into the epoch, trimmed by 16 samples at each end;
        // there are no arrows in it, though the rest of the column has some.
        const int flatFrom = TScoreLayout::SampleX(3 * kRespirationRate + 16, column, kRespirationEpochSamples, margin);
        const int flatTo = TScoreLayout::SampleX(5 * kRespirationRate - 16, column, kRespirationEpochSamples, margin);
        QVERIFY(!yellowIn(apnea, QRect(flatFrom, 0, flatTo - flatFrom, apnea.height())));
        QVERIFY(yellowIn(apnea, QRect(left, 0, right - left, apnea.height())));
        if (const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR"); !dir.isEmpty()) {
            rig.Session().GoToSegment(35);
            QVERIFY(rig.Form->grab().save(dir + "/respiration_markers_scorewindow_1024x700.png"));
            rig.Form->showMaximized();
            QTest::qWait(50);
            QVERIFY(rig.Form->grab().save(dir + "/respiration_markers_scorewindow_maximised.png"));
            rig.Form->showNormal();
        }
        // Another recording: no results, no markers.
        const std::string other = rig.Dir.File("Rat4.ODF");
        QVERIFY(WriteRespirationRecording(other));
        QVERIFY(rig.Form->OpenRecording(QString::fromStdString(other)));
        QVERIFY(!rig.RSP.Analyzed());
        QVERIFY(!rig.RSP.Results().Ran);
        QCOMPARE(rig.RSP.DataListSG()->rowCount(), 2);
        QVERIFY(rig.RSP.DataListSG()->item(0, 0) == nullptr || rig.ListCell(0, 0).isEmpty());
        QCOMPARE(rig.Data.RowCount(), 1);
        QCOMPARE(rig.Data.Cell(0, 0), QString("Segment=   0"));
        rig.Session().GoToSegment(35);
        QVERIFY(!yellowIn(rig.Traces(), rig.Traces().rect()));
        QVERIFY(!rig.RSP.SaveTable());
        QVERIFY(!rig.RSP.SelectEventRow(2));
    }

    // With no respiration channel, Run reports it through the prompt and returns false before
    // touching the scores, the panel or the Score window's enabled state.
    void NoRespirationChannel() {
        TRespirationRig rig(false);
        QVERIFY(rig.Open());
        const std::vector<std::uint8_t> scores = Bytes(rig.Session().ScoreFile.Score);
        QVERIFY(!rig.RSP.Run());
        QVERIFY(rig.Prompt.WasAsked(TRespirationRun::NoChannelText()));
        QVERIFY(!rig.RSP.Results().Ran);
        QCOMPARE(rig.RSP.DataListSG()->rowCount(), 2);
        QVERIFY(Bytes(rig.Session().ScoreFile.Score) == scores);
        QVERIFY(!rig.RSP.MessagePanel()->isVisible());
        QVERIFY(rig.Form->isEnabled());
    }

    void HandScoreQuestionCancelChangesNothing() {
        TRespirationRig rig;
        QVERIFY(rig.Open());
        QVERIFY(rig.RSP.Run());
        const int apneas = rig.RSP.Results().Count(TRespirationKind::Apnea);
        rig.RSP.ApneaRadioButton()->click();
        rig.RSP.DataListSG()->item(2, 5)->setText("kept");
        // Two epochs scored by hand.
        rig.Session().GoToSegment(0);
        // The key scores two epochs by hand starting at epoch 0; Run then asks the hand-scored
        // question with that count of 2.
        rig.Key(Qt::Key_3, 2);
        const std::vector<std::uint8_t> scores = Bytes(rig.Session().ScoreFile.Score);
        const std::int64_t current = rig.Session().CurrentSegment();
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        QVERIFY(!rig.RSP.Run());
        QVERIFY(rig.Prompt.WasAsked(HandScoredQuestionText(2)));
        QVERIFY(Bytes(rig.Session().ScoreFile.Score) == scores);
        QCOMPARE(rig.Session().CurrentSegment(), current);
        // The evaluation held stays, notes and all.
        QVERIFY(rig.RSP.Analyzed());
        QCOMPARE(rig.RSP.Results().Count(TRespirationKind::Apnea), apneas);
        QCOMPARE(rig.ListCell(2, 5), QString("kept"));
        QVERIFY(rig.Form->isEnabled());
        // OK scores them again.
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        QVERIFY(rig.RSP.Run());
        QCOMPARE(rig.Session().EpochScore(0).State(), std::uint8_t{1});
        QCOMPARE(rig.ListCell(2, 5), QString());
    }

    void AutoRSPFromTheScoreConfiguration() {
        TRespirationRig rig;
        TScoringConfigForm dialog(nullptr, rig.Prompt, rig.Registry);
        dialog.Attach(*rig.Form);
        // Auto RSP stays disabled until a respiration window is given to the dialog.
        QVERIFY(!dialog.AutoRSPButton->isEnabled());  // without a respiration window
        dialog.SetRespirationForm(&rig.RSP);
        QVERIFY(rig.Open());
        QVERIFY(dialog.isVisible());
        QVERIFY(!rig.Session().ScoringActive());
        QVERIFY(dialog.AutoRSPButton->isEnabled());
        QVERIFY(!dialog.AutoECGButton->isEnabled());
        // EMG scoring, over the dialog's range.
        rig.RSP.EMGRadioButton()->setChecked(true);
        double lastFraction = 0;
        // OnProgress receives the run's fraction; passing 0.5 shows the run went beyond its first
        // half.
        dialog.OnProgress = [&](double f) { lastFraction = f; };
        dialog.AutoRSPButton->click();
        QVERIFY(lastFraction > 0.5);
        QVERIFY(rig.Session().ScoringActive());
        QVERIFY(rig.RSP.Analyzed());
        QVERIFY(rig.RSP.isVisible());
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.AutoRSPButton->isEnabled());
        QVERIFY(rig.Form->isEnabled());
        QCOMPARE(rig.Session().AutoChannelType, 1);
        QCOMPARE(rig.Epochs(TRespirationKind::Apnea), (std::set<std::int32_t>{40, 130}));
        QCOMPARE(rig.Data.RowCount(), 181);
        if (const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR"); !dir.isEmpty()) {
            dialog.show();
            QTest::qWait(30);
            QVERIFY(dialog.grab().save(dir + "/respiration_scoreconfig.png"));
        }
    }

    // Each row gives the progress fraction at which the run is cancelled and whether the earlier
    // scores and evaluation should survive.
    void AutoRSPCancelled_data() {
        QTest::addColumn<double>("at");
        QTest::addColumn<bool>("kept");
        // Cancelled while the automatic scoring works: the scores and the
        // evaluation held stay; once the search runs the scores have
        // changed and the evaluation held goes.
        QTest::newRow("during the scoring") << 0.05 << true;
        QTest::newRow("during the search") << 0.6 << false;
    }
    void AutoRSPCancelled() {
        QFETCH(double, at);
        QFETCH(bool, kept);
        TRespirationRig rig;
        TScoringConfigForm dialog(nullptr, rig.Prompt, rig.Registry);
        dialog.Attach(*rig.Form);
        dialog.SetRespirationForm(&rig.RSP);
        QVERIFY(rig.Open());
        dialog.AutoRSPButton->click();
        QVERIFY(rig.RSP.Analyzed());
        rig.RSP.hide();
        // Epochs 30-31 scored by hand, then a second run cancelled.
        rig.Session().GoToSegment(30);
        // Epochs 30 and 31 are scored by hand, so the second run asks the hand-scored question,
        // which the Ok below answers.
        rig.Key(Qt::Key_1, 2);
        const std::vector<std::uint8_t> scores = Bytes(rig.Session().ScoreFile.Score);
        dialog.show();
        // The callback cancels as soon as the reported fraction reaches the row's value.
        dialog.OnProgress = [&](double f) {
            if (f >= at) dialog.CancelRun();
        };
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        dialog.AutoRSPButton->click();
        QVERIFY(dialog.isVisible());
        QVERIFY(!rig.RSP.isVisible());
        QVERIFY(rig.Form->isEnabled());
        // When kept, the list still has its four rows from the first run; otherwise it is back to
        // two, and the dialog shows the matching cancelled text.
        QCOMPARE(rig.RSP.Analyzed(), kept);
        QCOMPARE(rig.RSP.DataListSG()->rowCount(), kept ? 4 : 2);
        QCOMPARE(Bytes(rig.Session().ScoreFile.Score) == scores, kept);
        QCOMPARE(dialog.MessageStaticText->text().toStdString(),
                 std::string(kept ? kAutoScoreCancelledText : TRespirationRun::CancelledText()));
    }

    void ANewerScoreWindowTakesOver() {
        TRespirationRig rig;
        QVERIFY(rig.Open());
        QVERIFY(rig.RSP.Run());
        rig.Session().GoToSegment(35);
        QVERIFY(HasColour(rig.Traces(), rig.Traces().rect(), kYellow));
        // Connecting a second Score window to the same respiration window drops the results held
        // for the first.
        QPointer<TScoringForm> second = rig.NewForm(1024, 1024, 700);
        TReviewWindows::Connect(*second, {nullptr, nullptr, nullptr, nullptr, &rig.RSP});
        QVERIFY(!rig.RSP.Analyzed());
        QCOMPARE(rig.RSP.DataListSG()->rowCount(), 2);
        // The first window's markers go with the results.
        QTest::qWait(10);
        QVERIFY(!HasColour(rig.Traces(), rig.Traces().rect(), kYellow));
        QVERIFY(rig.RSP.Markers(rig.Session(), 2, 35).empty());
        delete second.data();
    }

    // Deleting the Score window forgets the results and makes Run refuse, with exactly one prompt,
    // until a new Score window is connected and opened.
    void SurvivesItsScoreWindowClosing() {
        TRespirationRig rig;
        QVERIFY(rig.Open());
        QVERIFY(rig.RSP.Run());
        rig.RSP.ShowDataButton()->click();
        rig.Form->close();
        delete rig.Form.data();
        QTest::qWait(10);
        QVERIFY(!rig.RSP.Analyzed());
        QVERIFY(!rig.RSP.Results().Ran);
        QCOMPARE(rig.RSP.DataListSG()->rowCount(), 2);
        QCOMPARE(rig.Data.RowCount(), 1);
        QVERIFY(!rig.RSP.SaveTable());
        QVERIFY(!rig.RSP.SelectEventRow(2));
        rig.Prompt.Asked.clear();
        QVERIFY(!rig.RSP.Run());
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t{1});
        // A new Score window is followed.
        rig.Form = rig.NewForm(1024, 1024, 700);
        TReviewWindows::Connect(*rig.Form, {nullptr, nullptr, nullptr, nullptr, &rig.RSP});
        QVERIFY(rig.Open());
        QVERIFY(rig.RSP.Run());
        QCOMPARE(rig.Epochs(TRespirationKind::Hypopnea), (std::set<std::int32_t>{60, 150}));
    }

    // The probe grabs the window once, when the panel is showing and progress has reached 30; the
    // grabbed flag stops later grabs.
    void Screenshots() {
        if (qEnvironmentVariable("KORVALIN_SHOTS_DIR").isEmpty()) QSKIP("KORVALIN_SHOTS_DIR is not set");
        TRespirationRig rig;
        QVERIFY(rig.Open());
        // The message panel during a run.
        rig.RSP.resize(1024, 700);
        rig.RSP.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.RSP));
        bool grabbed = false;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (grabbed || !rig.RSP.MessagePanel()->isVisible() || rig.RSP.ProgressBar1()->value() < 30) return;
            grabbed = rig.RSP.grab().save(qEnvironmentVariable("KORVALIN_SHOTS_DIR") + "/respiration_running.png");
        });
        probe.start();
        QVERIFY(rig.RSP.Run());
        probe.stop();
        QVERIFY(grabbed);
        rig.RSP.ApneaRadioButton()->click();
        rig.RSP.DataListSG()->item(2, 5)->setText("central");
        Shot(rig.RSP, "respiration");
        rig.RSP.ShowData();
        Shot(rig.Data, "rspdata");
    }
};

// QTEST_MAIN builds the application and runs each private slot; including the moc file is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(RespirationWindowsTest)
#include "RespirationWindowsTest.moc"
