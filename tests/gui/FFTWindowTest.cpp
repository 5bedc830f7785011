// The FFT summary window offscreen on four simulated recordings (recorded,
// analysed and scored by korvalin-cli): files added from the folder and
// matched, two treatments with a baseline, Start, the saved results and
// statistics texts against the command line's fft-summary for the same
// files (itself checked against numpy by tests/tools/check_lists_fft.py),
// the rotated layout, the charts, bad rows refused before Start, two
// windows each with its own summary, the close question, and the main
// window's "Group > FFT" and File > Save. Pictures of every tab and of the
// chart dialog when KORVALIN_SHOTS_DIR names a folder.
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../core/common/ScriptedPrompt.h"
#include "../core/common/TempDir.h"
#include "../core/common/XlsxReader.h"
#include "GridFit.h"
#include "app/MainUnit.h"
#include "recording/PlotConfigUnit.h"
#include "summaries/FFTTaskPage.h"
#include "summaries/FFTUnit.h"
#include "widgets/FileDialog.h"
#include <qcustomplot.h>

using namespace korvalin;
using namespace korvalin::test;

namespace {

// Reads the whole file as bytes, so saved texts compare exactly, line endings included; a file
// that cannot be opened yields an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command and returns only what it wrote to standard output; callers add 2>&1 where
// errors should be swallowed too. The exit status is ignored and a failed popen gives an empty
// string, so any failure only shows later, when a comparison disagrees.
std::string Run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    // Reads up to 4096 bytes at a time and stops when fread returns 0, at end of output or on
    // error.
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

// Four simulated subjects of one hour, with spectra and scores.
struct TRecordings {
    // Holds the config, the four recordings and the files the command line derives from them; the
    // folder lives as long as this object.
    TTempDir Dir;
    // The steps must run in this order: the config first, then the recording into the folder, then
    // spectra and autoscore for each subject's ODF file. The fixed seed makes the simulated data,
    // and so every expected text, the same on each run.
    TRecordings() {
        const std::string cli = KORVALIN_CLI;
        Run(cli + " new-config --subjects 4 '" + Dir.File("s.cfg") + "' 2>&1");
        Run(cli + " record '" + Dir.File("s.cfg") + "' --seconds 3600 --out '" + Dir.Path() + "' --seed 5 2>&1");
        for (int i = 1; i <= 4; ++i) {
            const std::string odf = Dir.File("Subject" + std::to_string(i) + ".ODF");
            Run(cli + " spectra '" + odf + "' 2>&1");
            Run(cli + " autoscore '" + odf + "' 2>&1");
        }
    }
    // Subjects are numbered from 1, as in the recorded file names.
    std::string Pdd(int i) const { return Dir.File("Subject" + std::to_string(i) + ".PDD"); }
};

// A function-local static builds the recordings once, on first use, and every test shares them, so
// the slow command-line steps run only once per test program.
TRecordings& Recordings() {
    static TRecordings r;
    return r;
}

// Creates the cell's item when the grid has none yet (the grid takes ownership), so text can be
// set on empty cells.
void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) grid->setItem(row, column, item = new QTableWidgetItem);
    item->setText(text);
}

// Two treatments: Subjects 1, 2 (baseline) and 3, 4; one hour in 20-min blocks.
void FillRun(TFFTForm& form, bool normalized) {
    // Files are listed, added and matched before the group settings are filled, because the group
    // and subject columns are set on the rows that matching produced.
    TFFTTaskPage* t = form.Task;
    t->SourceDir->setText(QString::fromStdString(Recordings().Dir.Path()));
    t->PDDBtn->click();
    t->SourceFiles->selectAll();
    form.AddBtnClick();
    form.MatchBtnClick();
    t->GroupNumUpDown->setValue(2);
    t->TotalHourUpDown->setValue(1);
    // One hour in 20-minute blocks gives the three blocks that the tests below expect.
    t->BlockSizeUpDown->setValue(20);
    (normalized ? t->NormalizedRadioButton : t->AbsoluteRadioButton)->setChecked(true);
    SetCell(t->GroupSG, 0, 1, "Saline");
    SetCell(t->GroupSG, 1, 1, "Drug");
    // Marks treatment row 0, Saline, as the baseline, matching --baseline in CliText.
    t->GroupSG->item(0, 3)->setCheckState(Qt::Checked);
    // Rows 0 to 3 get treatment r/2+1, that is 1, 1, 2, 2, and subject r%2+1, that is 1, 2, 1, 2,
    // so Subjects 1 and 2 form Saline and Subjects 3 and 4 form Drug.
    for (int r = 0; r < 4; ++r) {
        SetCell(t->StringGrid, r, 6, QString::number(r / 2 + 1));
        SetCell(t->StringGrid, r, 7, QString::number(r % 2 + 1));
    }
}

// The same run on the command line: the same hours, block size, power mode, groups and baseline as
// FillRun, with the bands given as the ranges below, so its output must match the window's saved
// texts character for character.
std::string CliText(bool normalized) {
    const auto& r = Recordings();
    return Run(std::string(KORVALIN_CLI) + " fft-summary --hours 1 --block-minutes 20 --bands " +
               "2-9,10-17,18-25,26-33,34-41,42-49,50-57,58-65,66-73,74-81 --mode " +
               (normalized ? "normalized" : "absolute") + " --group Saline --baseline '" + r.Pdd(1) + "' '" + r.Pdd(2) +
               "' --group Drug '" + r.Pdd(3) + "' '" + r.Pdd(4) + "'");
}

}  // namespace

class FFTWindowTest : public QObject {
    Q_OBJECT
private slots:
    void SavedTextsAgreeWithTheCommandLine() {
        // Each mode gets a fresh prompt, save dialog and form, so nothing from the first run
        // reaches the second.
        for (const bool normalized : {false, true}) {
            TScriptedPrompt prompt;
            TFileDialog save(TFileDialog::TKind::Save, nullptr);
            TFFTForm form(prompt, &save, nullptr);
            FillRun(form, normalized);
            QCOMPARE(form.Task->SelectedFileHeading->text(),
                     QString("Selected FFT Files (n=4) and Selected Score Files (n=4)"));
            QVERIFY(form.StartButtonClick());
            // Start can succeed yet still report an unreadable file through the prompt; any
            // "Can't" message fails the test and shows its text.
            for (const auto& q : prompt.Asked) QVERIFY2(q.Text.find("Can't") == std::string::npos, q.Text.c_str());
            QVERIFY(!form.ResultsSaved && !form.StatSaved);
            TTempDir out;
            // Each save takes the next scripted path in order: first the results, then the
            // statistics.
            save.ScriptNextPath(QString::fromStdString(out.File("results.txt")));
            QVERIFY(form.SaveResults());
            save.ScriptNextPath(QString::fromStdString(out.File("stat.txt")));
            QVERIFY(form.SaveStatList());
            QVERIFY(form.ResultsSaved && form.StatSaved);
            // The command line prints the results and the statistics one after the other,
            // separated by a newline, so the two saved files are joined the same way before
            // comparing.
            const std::string window = ReadAll(out.File("results.txt")) + "\n" + ReadAll(out.File("stat.txt"));
            QCOMPARE(QString::fromStdString(window), QString::fromStdString(CliText(normalized)));
        }
    }

    void RotatedLayoutChartsAndData() {
        TScriptedPrompt prompt;
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        TFFTForm form(prompt, &save, nullptr);
        FillRun(form, false);
        QVERIFY(form.StartButtonClick());
        form.RotateBitBtn->click();
        // After rotating, the header row has Band in column 3, and the saved text follows that
        // layout, each block heading followed by an empty column.
        QCOMPARE(QString::fromStdString(form.ResultsGrid().At(0, 3)), QString("Band"));
        TTempDir out;
        save.ScriptNextPath(QString::fromStdString(out.File("rotated.txt")));
        QVERIFY(form.SaveResults());
        QVERIFY(ReadAll(out.File("rotated.txt")).rfind("State,Group,Band,Block 1,,Block 2,,Block 3,,\n", 0) == 0);
        // Time course: one point per block at the group mean (NREMS, first band).
        QCustomPlot* time = form.Charts[0];
        QCOMPARE(time->graph(0)->name(), QString("Group 1"));
        // Groups[1] is the series that the time-course chart plots as graph 1; index 2 of Mean is
        // NREMS and the last index is the first band.
        const auto& mean = form.Summary().Groups[1].Stats.Mean;
        QCOMPARE(time->graph(1)->data()->size(), 3);
        for (int b = 0; b < 3; ++b) {
            const double v = time->graph(1)->data()->at(b)->value;
            // Exact equality holds because the chart stores the mean itself, widened to double.
            if (std::isfinite(mean[2][b][0])) QCOMPARE(v, double(mean[2][b][0]));
            else QVERIFY(std::isnan(v));  // a block without data breaks the line
        }
        // The spectrum chart has one point per band: ten bands, matching the ten ranges of the
        // run.
        QCOMPARE(form.Charts[1]->graph(0)->data()->size(), 10);
        QCOMPARE(form.FrequencyListBox->item(0)->text(), QString("0.5-4Hz"));
        QCOMPARE(form.BlockListBox->item(2)->text(), QString("Block3"));
        // The spreadsheet of the statistics sheet: texts as texts, values as numbers.
        save.ScriptNextPath(QString::fromStdString(out.File("stat.xlsx")));
        QVERIFY(form.SaveStatListAsXlsx());
        const TXlsxReadBack book = ReadXlsxBack(out.File("stat.xlsx"));
        // The read-back is checked only when the reader actually ran; otherwise the spreadsheet is
        // written but not inspected.
        if (book.Ran) {
            QVERIFY2(book.Ok, book.Error.c_str());
            const TXlsxReadCell* head = book.Find("FFT StatList", "A1");
            QVERIFY(head && head->Value == "Row");
            const TXlsxReadCell* value = book.Find("FFT StatList", "J2");
            QVERIFY(value && value->Kind == "n");
            // Both sides are parsed with stod, so a difference in formatting alone does not fail
            // the test.
            QCOMPARE(std::stod(value->Value), std::stod(form.StatGrid().At(1, 10)));
        }
        form.NewDataListSGSelectCell(3);
        // Selecting row 3 of the data list fills the data view with 9 rows.
        QVERIFY(form.NewDataSG->model()->rowCount() == 9);
        // The diagnostics sheet: every state of each treatment's first
        // subject holds the run's three blocks.
        const TTextGrid& test = form.DiagnosticsGrid();
        // Diagnostics rows 6 to 8 hold states 1 to 3, and columns 3 and 4 belong to each
        // treatment's first subject.
        for (int c : {3, 4})
            for (int st = 1; st <= 3; ++st) QCOMPARE(QString::fromStdString(test.At(5 + st, c)), QString("3"));
    }

    // The diagnostics (Memo) sheet gives, per subject and state, the epochs
    // the noise limits rejected of those read: the command line's counts
    // (which tests/tools/check_lists_fft.py recounts with numpy).
    void DiagnosticsGiveTheRejectedEpochs() {
        TScriptedPrompt prompt;
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        TFFTForm form(prompt, &save, nullptr);
        FillRun(form, false);
        QVERIFY(form.StartButtonClick());
        const auto& r = Recordings();
        // The command line's JSON is turned into one line per subject, each state written as
        // "rejected of read" (read = rejected + accepted) and the states joined by "|", the same
        // form the diagnostics sheet shows.
        const std::string counts = Run(
            std::string(KORVALIN_CLI) + " fft-summary --hours 1 --block-minutes 20 --bands " +
            "2-9,10-17,18-25,26-33,34-41,42-49,50-57,58-65,66-73,74-81 --json --group Saline --baseline '" + r.Pdd(1) +
            "' '" + r.Pdd(2) + "' --group Drug '" + r.Pdd(3) + "' '" + r.Pdd(4) +
            "' | /usr/bin/python3 -c \"import sys, json\n"
            "for g in json.load(sys.stdin)['groups']:\n"
            "    for s in g['subjects']:\n"
            "        print('|'.join('%d of %d' % (x, x + a) for x, a in zip(s['rejected'], s['accepted'])))\"");
        std::istringstream lines(counts);
        const TTextGrid& test = form.DiagnosticsGrid();
        // The rejected-epochs table starts at row 20, with its heading in column 1 and the NREMS
        // state in column 4; each subject follows on its own row from 21 on.
        QCOMPARE(QString::fromStdString(test.At(20, 1)), QString(TFFTForm::kRejectedHeading));
        QCOMPARE(QString::fromStdString(test.At(20, 4)), QString("NREMS"));
        int subjects = 0, rejected = 0;
        // Index 0 of the state dimension stays unused, so states 1 to 3 index directly.
        long long kept[2][4] = {}, read[2][4] = {};  // [treatment][state]
        for (std::string line; std::getline(lines, line); ++subjects) {
            const int row = 21 + subjects;
            QCOMPARE(QString::fromStdString(test.At(row, 2)), QString("Subject%1.PDD").arg(subjects + 1));
            const QString shown = QString::fromStdString(test.At(row, 3) + "|" + test.At(row, 4) + "|" + test.At(row, 5));
            QCOMPARE(shown, QString::fromStdString(line));
            // stoi reads only the leading number of "x of y", the NREMS epochs rejected.
            rejected += std::stoi(test.At(row, 4));
            const QStringList states = QString::fromStdString(line).split('|');
            for (int s = 1; s <= 3; ++s) {
                const QStringList n = states[s - 1].split(" of ");
                // subjects/2 maps subjects 0 and 1 to Saline and 2 and 3 to Drug, the order
                // FillRun assigned.
                read[subjects / 2][s] += n[1].toLongLong();
                kept[subjects / 2][s] += n[1].toLongLong() - n[0].toLongLong();
            }
        }
        // Four lines prove that the command line reported every subject, so the loop above
        // compared each row.
        QCOMPARE(subjects, 4);
        QVERIFY2(rejected > 0, "the default limits reject some NREMS epochs of the simulated recordings");
        // Under the results and the charts: kept of read per treatment and state.
        QString expected = "Epochs kept by the noise limits, of those read:";
        const char* names[] = {"Saline", "Drug"};
        const char* states[] = {"", "Wake", "NREMS", "REMS"};
        for (int g = 0; g < 2; ++g) {
            expected += QString("\n") + names[g] + ":";
            for (int s = 1; s <= 3; ++s) {
                expected += QString(s == 1 ? " " : ", ") + states[s] + QString(" %1 of %2").arg(kept[g][s]).arg(read[g][s]);
                // Rounds the kept percentage half up in integers: 119 kept of 120 read gives
                // (11900 + 60) / 120 = 99. A state with no epochs read shows no percentage, which
                // also keeps this from dividing by zero.
                if (read[g][s] > 0) expected += QString(" (%1%)").arg((kept[g][s] * 100 + read[g][s] / 2) / read[g][s]);
            }
        }
        // The same text must appear under both the results and the charts.
        QCOMPARE(form.KeptEpochsLabel->text(), expected);
        QCOMPARE(form.KeptEpochsGraphLabel->text(), expected);
    }

    // After Start every text of the result grids is shown whole: file names
    // and the diagnostics heading are not cut to "Subject1.…".
    void EveryTextOfTheResultGridsShowsWhole() {
        TScriptedPrompt prompt;
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        TFFTForm form(prompt, &save, nullptr);
        FillRun(form, false);
        QVERIFY(form.StartButtonClick());
        const std::pair<QTableView*, const char*> views[] = {
            {form.NewDataListSG, "Data"}, {form.ResultsSG, "Results"}, {form.StatSG, "StatTable"}, {form.TestSG, "Memo"}};
        for (const auto& [view, name] : views) {
            int texts = 0;
            // FirstCutText returns the first text the view shows clipped, or an empty string, and
            // counts the texts it checked.
            const QString cut = FirstCutText(view, 40, texts);
            QVERIFY2(cut.isEmpty(), qPrintable(QString(name) + ", " + cut));
            // A nonzero count proves the view was filled, so an empty cut result is not a pass on
            // an empty grid.
            QVERIFY2(texts > 0, name);
        }
    }

    // Typed options apply when they are finished: "12" hours passes
    // through 1 without cutting the 120-min block size to 60.
    void TypedOptionsApplyWhenFinished() {
        TScriptedPrompt prompt;
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        TFFTForm form(prompt, &save, nullptr);
        QSpinBox* hours = form.Task->TotalHourUpDown;
        QSpinBox* block = form.Task->BlockSizeUpDown;
        // 120 minutes is the default block size.
        QCOMPARE(block->value(), 120);
        hours->selectAll();
        // Typing only edits the text; the intermediate value 1 must not be applied, or the block
        // would shrink to 60.
        QTest::keyClicks(hours, "12");
        QCOMPARE(block->value(), 120);
        // Return finishes the edit: 12 hours holds a 120-minute block, so the block size stays.
        QTest::keyClick(hours, Qt::Key_Return);
        QCOMPARE(hours->value(), 12);
        QCOMPARE(block->value(), 120);
        // A finished value below the block still shortens it (1 h: 60 min).
        hours->selectAll();
        QTest::keyClicks(hours, "1");
        QCOMPARE(block->value(), 120);
        // Enter finishes this edit as well; 1 hour is shorter than the 120-minute block, so the
        // block drops to the hour's 60 minutes.
        QTest::keyClick(hours, Qt::Key_Enter);
        QCOMPARE(block->value(), 60);
    }

    void BadRowsAreRefusedBeforeStart() {
        TScriptedPrompt prompt;
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        TFFTForm form(prompt, &save, nullptr);
        FillRun(form, false);
        QVERIFY(form.StartButtonClick());
        // Keeps a value of the good run, to prove below that a refused Start leaves the summary
        // untouched.
        const float before = form.Summary().Groups[0].Stats.Mean[2][0][0];
        SetCell(form.Task->StringGrid, 3, 6, "9");  // no such treatment
        // Update checks the treatment numbers at once and warns about 9, before any Start.
        form.Update();
        QVERIFY(prompt.WasAsked("Group Number Assignment Violation"));
        SetCell(form.Task->StringGrid, 3, 6, "2");
        SetCell(form.Task->StringGrid, 2, 7, "");  // no Subject ID
        prompt.Asked.clear();
        QVERIFY(!form.StartButtonClick());
        QCOMPARE(prompt.Asked.size(), std::size_t(1));
        // The message names the grid row counted from 1, so grid row 2 is "Row 3".
        QVERIFY(prompt.Asked[0].Text.find("Row 3") == 0);
        QCOMPARE(form.Summary().Groups[0].Stats.Mean[2][0][0], before);
        // A plain spectrum file in the grid is refused by the run, not misread.
        SetCell(form.Task->StringGrid, 2, 7, "1");
        // Points row 2, a Drug subject, at a spectrum file from the fixtures instead of the
        // subject's own file.
        SetCell(form.Task->StringGrid, 2, 0, "rat1.FFT");
        SetCell(form.Task->StringGrid, 2, 1, QString::fromStdString(std::string(KORVALIN_FIXTURES) + "/summaries"));
        prompt.Asked.clear();
        QVERIFY(form.StartButtonClick());
        QVERIFY(prompt.Asked.size() == 1 && prompt.Asked[0].Text.rfind("Can't open FFT file.", 0) == 0);
        // Start still succeeds with one message, and the refused row is left out: only one Drug
        // subject is counted for NREMS in the first band.
        QCOMPARE(form.Summary().Groups[1].Stats.Count[2][0], 1);
    }

    void EachWindowOwnsItsSummary() {
        TScriptedPrompt prompt;
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        // Both windows share one prompt and one save dialog; only their summaries must stay
        // separate.
        TFFTForm first(prompt, &save, nullptr), second(prompt, &save, nullptr);
        FillRun(first, false);
        QVERIFY(first.StartButtonClick());
        FillRun(second, true);
        second.Task->GroupNumUpDown->setValue(2);
        QVERIFY(second.StartButtonClick());
        // PowerMode 1 is the absolute run and 3 the normalized one; the first window keeps its
        // mode after the second window's run.
        QCOMPARE(first.Summary().Parameter.PowerMode, 1);
        QCOMPARE(second.Summary().Parameter.PowerMode, 3);
        QVERIFY(first.Summary().Groups[0].Stats.Mean[2][0][0] > 100.5f);  // absolute, not percentages
    }

    void CloseQuestionAndMainWindow() {
        TMainForm main;
        TScriptedPrompt prompt;
        // The prompt is set before the action opens the window, so the window's close question
        // goes to the script.
        main.RecordContext().Prompt = &prompt;
        main.Action("GroupFFTAction")->trigger();
        QVERIFY(main.FFTOpen());
        TFFTForm* form = main.FFTWindows().front();
        FillRun(*form, false);
        QVERIFY(form->StartButtonClick());
        TTempDir out;
        // File > Save: the statistics list first, then the results.
        main.SaveDialog().ScriptNextPath(QString::fromStdString(out.File("stat.txt")));
        // The empty scripted path answers the second dialog, for the results, as cancelled, so
        // only the statistics list gets saved.
        main.SaveDialog().ScriptNextPath("");  // the results dialog cancelled
        main.Action("FileSaveAction")->trigger();
        QVERIFY(form->StatSaved);
        QVERIFY(!form->ResultsSaved);
        QVERIFY(ReadAll(out.File("stat.txt")).rfind("Row,State,FileName,", 0) == 0);
        // Cancel answers the unsaved-data question, so close returns false and the window neither
        // closes nor minimises.
        prompt.Answers.push_back(TPromptAnswer::Cancel);
        QVERIFY(!form->close());
        QVERIFY(prompt.WasAsked("FFT Data have not been saved, Quit anyway?"));
        auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget());
        QVERIFY(frame && !frame->isMinimized());
        // OK minimises the window: it stays, with its results, and File >
        // Save still reaches it.
        prompt.Answers.push_back(TPromptAnswer::Ok);
        main.MdiArea()->closeAllSubWindows();
        // Lets the closing of the sub-windows finish before the window's state is checked.
        QCoreApplication::processEvents();
        QVERIFY(main.FFTOpen());
        QCOMPARE(main.FFTWindows().front(), form);
        QVERIFY(frame->isMinimized());
        QVERIFY(form->Summary().Groups.size() == 2);
        // Activating the frame makes File > Save act on this minimised window.
        main.MdiArea()->setActiveSubWindow(frame);
        main.SaveDialog().ScriptNextPath(QString::fromStdString(out.File("stat2.txt")));
        main.SaveDialog().ScriptNextPath(QString::fromStdString(out.File("results.txt")));
        main.Action("FileSaveAction")->trigger();
        QVERIFY(form->StatSaved && form->ResultsSaved);
        // With the main window it goes for good, without a question now
        // that both tables are saved.
        prompt.Asked.clear();
        // QPointer turns null once the window is deleted, which shows that closing the main window
        // destroyed it.
        QPointer<TFFTForm> guard(form);
        QVERIFY(main.close());
        // Delivers pending deferred deletions now, so the deletion happens before the checks
        // below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!main.FFTOpen());
        QVERIFY(guard.isNull());
        QVERIFY(prompt.Asked.empty());
    }

    void Pictures() {
        const QString shots = qEnvironmentVariable("KORVALIN_SHOTS_DIR");
        // Pictures are taken only on request; otherwise the test is skipped, not failed.
        if (shots.isEmpty()) QSKIP("KORVALIN_SHOTS_DIR is not set");
        QDir().mkpath(shots);
        TScriptedPrompt prompt;
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        TPlotConfigForm plot;
        // The plot config form is given to the window so that double-clicking a chart below has a
        // dialog to open.
        TFFTForm form(prompt, &save, &plot);
        FillRun(form, false);
        // 10-minute blocks give six blocks over the hour, for fuller charts in the pictures.
        form.Task->BlockSizeUpDown->setValue(10);
        QVERIFY(form.StartButtonClick());
        form.NewDataListSGSelectCell(1);
        const QString names[] = {"task", "data", "results", "graph", "stattable", "memo"};
        for (const QSize size : {QSize(1024, 700), QSize(1920, 1040)}) {
            form.resize(size);
            form.show();
            // The six names follow the tab order of Pages, indexes 0 to 5.
            for (int t = 0; t < 6; ++t) {
                form.Pages->setCurrentIndex(t);
                // Lets the newly shown tab lay out and paint before it is grabbed.
                QCoreApplication::processEvents();
                QVERIFY(form.grab().save(shots + "/fft_" + names[t] + "_" + QString::number(size.width()) + ".png"));
            }
        }
        // Double-clicking the first chart opens the plot dialog, which is then grabbed on its own.
        form.ChartDblClick(0);
        QCoreApplication::processEvents();
        QVERIFY(plot.grab().save(shots + "/fft_chart_dialog.png"));
    }
};

// Creates the application and runs each private slot as a test; the .moc include supplies the
// meta-object code that Q_OBJECT needs for a class declared in a .cpp file.
QTEST_MAIN(FFTWindowTest)
#include "FFTWindowTest.moc"
