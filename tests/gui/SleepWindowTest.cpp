// The Group Sleep window offscreen on the fixture group of score files: the
// file grid and treatments, Start, the tables against the independent
// reference values, saves, copies, charts, the close question, bad input,
// and the main window's "Group > Sleep" and File > Save. Pictures at
// 1024 x 700 and maximised when KORVALIN_SHOTS_DIR names a folder.
#include <QAction>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QClipboard>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "GridFit.h"
#include "../core/common/ScriptedPrompt.h"
#include "../core/common/TempDir.h"
#include "app/MainUnit.h"
#include "recording/PlotConfigUnit.h"
#include "summaries/SleepFilePage.h"
#include "summaries/SleepSummaryTables.h"
#include "summaries/SleepUnit.h"
#include "summaries/TableOutput.h"
#include "widgets/ChartPictures.h"
#include "widgets/FileDialog.h"
#include "widgets/TextGridModel.h"
#include <qcustomplot.h>

using namespace korvalin;
using namespace korvalin::test;

namespace {

// Folder of the score fixtures and of sleep_reference.txt, under the root that the
// KORVALIN_FIXTURES macro names; the folder is only read from, and every copy, save and link goes
// into a TFixtureFolder.
const std::string kFixtures = std::string(KORVALIN_FIXTURES) + "/summaries";

// The fixture group copied into a folder of its own.
struct TFixtureFolder {
    // Each case gets its own folder, so the saves, links and recordings that one case writes there
    // are not seen by the next.
    TTempDir Dir;
    TFixtureFolder() {
        // Seven files, one of them unreadable and one named B3.SLP in capitals; the cases expect
        // all seven in the source list, so the list takes .slp in either case. copy_file reports
        // an error if the target exists, which is why the folder must start empty.
        for (const char* name : {"a1.slp", "a2.slp", "a3.slp", "b1.slp", "b2.slp", "B3.SLP", "bad.slp"})
            std::filesystem::copy_file(kFixtures + "/" + name, Dir.File(name));
    }
    // Qt form of the folder path, for the page and dialog calls that take a QString.
    QString Path() const { return QString::fromStdString(Dir.Path()); }
};

// Reads the whole file in binary mode, so a saved file can be compared byte for byte with its
// earlier content; a file that cannot be opened gives an empty string.
std::string ReadAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A QTableWidget cell has no item until one is set, so one is made and handed to the grid (which
// then owns it) before the text is written; setting an existing item leaves its other properties
// alone.
void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem();
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

// Gives an empty string for a cell without an item instead of dereferencing null, so a check on an
// unset cell fails as a comparison rather than crashing.
QString CellText(QTableWidget* grid, int row, int column) {
    QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// The reference run: groups {a1, a2, a3} and {b1, b2, B3, bad}, 6 h in
// blocks of 2 h after a delay of 30 min.
void FillReferenceRun(TSleepForm& form, const QString& folder) {
    // QCOMPARE in this helper only returns from the helper, so a failed check here still lets the
    // calling case go on.
    TSleepFilePage* page = form.FilePage;
    page->SetSourceFolder(folder);
    QCOMPARE(page->SourceFiles->count(), 7);
    // Selecting all and adding puts the seven files into rows 0 to 6 in list order; the Index
    // values below then put rows 0–2 under treatment 1 and rows 3–6 under treatment 2.
    page->SourceFiles->selectAll();
    page->AddBtnClick();
    const char* indices[] = {"1", "1", "1", "2", "2", "2", "2"};
    for (int r = 0; r < 7; ++r) {
        SetCell(page->StringGrid, r, TSleepFilePage::fcIndex, indices[r]);
        // Subjects are numbered 1 to 7, one per row.
        SetCell(page->StringGrid, r, TSleepFilePage::fcSubject, QString::number(r + 1));
    }
    page->GroupNumEdit->setValue(2);
    // GroupSG column 1 is the treatment name and column 5 its delay in minutes; both treatments
    // get 30.
    SetCell(page->GroupSG, 0, 1, "Control");
    SetCell(page->GroupSG, 1, 1, "Treated");
    SetCell(page->GroupSG, 0, 5, "30");
    SetCell(page->GroupSG, 1, 5, "30");
    // Update copies each treatment's name and delay into the file rows and writes the file count
    // per treatment into GroupSG column 2 (3 and 4 here), so it must come after the treatment
    // cells are filled.
    form.Update();
    // 0 days and 6 h give 360 analysis minutes; with 2-h blocks that is 360 / 120 = 3 blocks,
    // which the chart and table checks below rely on.
    page->TotalDayEdit->setValue(0);
    page->TotalHourEdit->setValue(6);
    page->BlocksizeHourEdit->setValue(2);
}

}  // namespace

// Each private slot is one case, run in order by QTEST_MAIN; each builds its own form, prompt and
// fixture folder, so no state is shared between cases.
class SleepWindowTest : public QObject {
    Q_OBJECT
private slots:
    // A new window before any input: the file grid has 99 numbered rows, the treatment grid 4, and
    // the analysis defaults to 1440 minutes (24 h × 60) in 60-minute blocks.
    void Defaults() {
        TScriptedPrompt prompt;
        TSleepForm form(prompt, nullptr, nullptr);
        QCOMPARE(form.windowTitle(), QString("Group Summary: Sleep"));
        QCOMPARE(form.Pages->count(), 5);
        QCOMPARE(form.Pages->tabText(4), QString("Graph"));
        TSleepFilePage* page = form.FilePage;
        QCOMPARE(page->StringGrid->rowCount(), 99);
        QCOMPARE(page->StringGrid->horizontalHeaderItem(9)->text(), QString("Delay (m)"));
        QCOMPARE(CellText(page->StringGrid, 98, 0), QString("99"));
        QCOMPARE(page->GroupSG->rowCount(), 4);
        QCOMPARE(page->GroupNumEdit->value(), 4);
        QCOMPARE(page->AnalysisMinutes(), 1440);
        QCOMPARE(page->BlockMinutes(), 60);
        QCOMPARE(page->BlockSizeMinEdit->singleStep(), 10);
        QCOMPARE(page->SegLengthComboBox->currentText(), QString("10"));
        // Only two entries of the default criteria table are checked.
        const auto criteria = page->Criteria();
        QCOMPARE(criteria[0][0], std::string("3"));
        QCOMPARE(criteria[2][2], std::string("18"));
        QCOMPARE(page->SelectedFileHeading->text(), QString("Selected Files (n=0)"));
        // Both saved flags start true, so a window that has not been run closes without the
        // question.
        QVERIFY(form.SummarySaved && form.StatListSaved);
        QCOMPARE(form.SavePopupMenu->actions().size(), 7);
        QCOMPARE(form.CopyPopupMenu->actions().size(), 5);
    }

    // The full run on the reference input: the prompts it raises, the saved text against the
    // independent reference, the workbook, clipboard, data list, charts and chart dialog.
    void StartGivesTheReferenceTables() {
        TFixtureFolder folder;
        TScriptedPrompt prompt;
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        TSleepForm form(prompt, &save, nullptr);
        form.resize(1024, 700);
        FillReferenceRun(form, folder.Path());
        QCOMPARE(form.FilePage->SelectedFileHeading->text(), QString("Selected Files: (n=7)"));
        QCOMPARE(CellText(form.FilePage->GroupSG, 0, 2), QString("3"));
        QCOMPARE(CellText(form.FilePage->GroupSG, 1, 2), QString("4"));
        QCOMPARE(CellText(form.FilePage->StringGrid, 6, TSleepFilePage::fcTreatment), QString("Treated"));
        QCOMPARE(CellText(form.FilePage->StringGrid, 6, TSleepFilePage::fcDelayMinute), QString("30"));
        // The byte count of a1.slp as listed in the grid.
        QCOMPARE(CellText(form.FilePage->StringGrid, 0, TSleepFilePage::fcBytes), QString("2680"));

        // A successful Start clears both saved flags and shows tab 2, the summary tab in the order
        // that Pictures names.
        QVERIFY(form.StartButtonClick());
        QVERIFY(!form.SummarySaved && !form.StatListSaved);
        QCOMPARE(form.Pages->currentIndex(), 2);
        // The unreadable file is named once; then the files whose scores end
        // before the analysis (6 h after a 30-min delay; b2.slp holds 2 h).
        QCOMPARE(prompt.Asked.size(), std::size_t{2});
        QCOMPARE(prompt.Asked[0].Title, std::string("Error message"));
        QVERIFY(prompt.Asked[0].Text.find("bad.slp") != std::string::npos);
        QCOMPARE(prompt.Asked[1].Title, std::string("Message"));
        QVERIFY2(prompt.Asked[1].Text.find("b2.slp: the data end after 1 h 30 min of the analysis") != std::string::npos,
                 prompt.Asked[1].Text.c_str());
        QVERIFY(prompt.Asked[1].Text.find("a1.slp: the data end after 5 h 30 min") != std::string::npos);

        // Save the summary as text and compare with the reference means.
        const QString results = folder.Path() + "/Results.txt";
        // Queues the path the save dialog returns the next time it is executed; each save call
        // uses one queued path.
        save.ScriptNextPath(results);
        QVERIFY(form.SaveSummaryAsText());
        QVERIFY(form.SummarySaved && !form.StatListSaved);
        std::vector<std::vector<std::string>> rows;
        {
            std::istringstream lines(ReadAll(results));
            for (std::string line; std::getline(lines, line);) {
                std::vector<std::string> cells;
                std::istringstream fields(line);
                for (std::string c; std::getline(fields, c, ',');) cells.push_back(c);
                // getline drops an empty field at the end of a line, so every row is padded to 28
                // cells so that an index into a trailing empty cell stays in range.
                cells.resize(28);
                rows.push_back(cells);
            }
        }
        QCOMPARE(rows.size(), std::size_t{41});
        QCOMPARE(rows[10][0], std::string("Out-Cluster"));
        std::ifstream ref(kFixtures + "/sleep_reference.txt");
        int compared = 0;
        // Reference lines tagged "S" hold group, state, block, measure, n, mean, SD and SEM; lines
        // with other tags and state 0 are skipped.
        for (std::string line; std::getline(ref, line);) {
            std::istringstream w(line);
            std::string tag, mean, sd, sem;
            int g, s, b, m, n;
            w >> tag;
            if (tag != "S") continue;
            w >> g >> s >> b >> m >> n >> mean >> sd >> sem;
            if (s == 0) continue;
            // SummaryRow is given 2 treatments and 3 blocks, the shape of the reference run. Cell
            // indices in this split text are one less than in SummaryGrid, where n sits in column
            // 3 (see the misfit case).
            const int row = TSleepSummaryTables::SummaryRow(m, g, b, 2, 3);
            // "n": the subjects whose values are in the row (the unreadable
            // file and the one whose data have ended are not), as the
            // reference counts those with a time in the state.
            if (s == 1 && m % 3 == 0) QCOMPARE(rows[static_cast<std::size_t>(row)][2], std::to_string(n));
            // The mean is the cell just before SummaryColumn's index in this row and the SEM the
            // cell at it.
            const int column = TSleepSummaryTables::SummaryColumn(m, s);
            const std::string& cell = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)];
            // A state with no subjects leaves its mean cell empty rather than 0.
            if (n == 0) {
                QCOMPARE(cell, std::string());
                continue;
            }
            // The tolerance allows a rounding difference of up to 0.005 plus a little slack.
            QVERIFY2(std::fabs(std::stod(cell) - std::stod(mean)) < 0.0051, line.c_str());
            const std::string& semCell = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
            QVERIFY2(std::fabs(std::stod(semCell) - std::stod(sem)) < 0.0051, line.c_str());
            ++compared;
        }
        // Over 200 compared cells ensure a reference or layout that makes most lines skip fails
        // rather than passing on a handful.
        QVERIFY2(compared > 200, std::to_string(compared).c_str());

        // The work sheet as .xlsx; then nothing is unsaved.
        save.ScriptNextPath(folder.Path() + "/StatList.xlsx");
        // More than 1000 bytes shows the workbook holds more than an empty file; after it neither
        // table is unsaved.
        QVERIFY(form.SaveStatListAsXlsx());
        QVERIFY(std::filesystem::file_size((folder.Path() + "/StatList.xlsx").toStdString()) > 1000);
        QVERIFY(form.SummarySaved && form.StatListSaved);

        // Clipboard: tab-separated cells.
        form.CopySummaryToClipboard();
        const QString clip = QGuiApplication::clipboard()->text();
        QVERIFY(clip.contains("Out-Cluster"));
        // The first clipboard line starts with a tab because the corner cell above the row labels
        // is empty.
        QVERIFY(clip.split('\n')[0].startsWith("\tGroup\tTreatment\tn\tBlock\tWake"));

        // Data list and the view of one file.
        QCOMPARE(form.NewDataListSG->model()->rowCount(), 7);
        form.NewDataListSGSelectCell(6);
        QCOMPARE(form.NewDataHeading->text(), QString("B3.SLP"));
        // Row 99 is past the seven files, so the heading still names the file picked before.
        form.NewDataListSGSelectCell(99);
        QCOMPARE(form.NewDataHeading->text(), QString("B3.SLP"));  // a row beyond the files: no change

        // Charts: one series per group, a point per block.
        for (QCustomPlot* chart : form.Charts) {
            QCOMPARE(chart->graph(0)->dataCount(), 3);
            QVERIFY(chart->graph(1)->visible());
            QVERIFY(!chart->graph(2)->visible());
            QCOMPARE(chart->xAxis->range().upper, 7.0);
            QCOMPARE(chart->graph(1)->name(), QString("Treated"));
        }
        QCOMPARE(form.Charts[0]->yAxis->range().upper, 120.0);
        QCOMPARE(form.Charts[2]->yAxis->range().upper, 24.0);
        // Switching to percent rescales and relabels the charts at once, with no new Start.
        form.PercentRadioButton->setChecked(true);
        QCOMPARE(form.Charts[1]->yAxis->range().upper, 100.0);
        QCOMPARE(form.Charts[1]->yAxis->label(), QString("% of Time in NREM Sleep"));
        // The plotted value is read back from the summary model, so the chart is checked to draw
        // the model's number rather than a recomputed one.
        const double nremsPercent = form.Summary().Groups[0].States[2].Blocks[1].Mean.Values[12];
        QCOMPARE(form.Charts[1]->graph(0)->data()->at(1)->value, nremsPercent);
        QCOMPARE(form.Charts[1]->graph(0)->data()->at(1)->key, 3.0);

        // The chart dialog opens on the NREMS chart with code 8 and lists
        // one series per group.
        TPlotConfigForm dialog;
        TSleepForm withDialog(prompt, &save, &dialog);
        withDialog.ChartDblClick(1);
        QCOMPARE(dialog.ChartSource, 8);
        QCOMPARE(dialog.SeriesListBox->count(), 0);  // no results yet
        FillReferenceRun(withDialog, folder.Path());
        QVERIFY(withDialog.StartButtonClick());
        withDialog.ChartDblClick(2);
        QCOMPARE(dialog.ChartSource, 9);
        QCOMPARE(dialog.SeriesListBox->count(), 2);
        QCOMPARE(dialog.SeriesListBox->item(1)->text(), QString("Treated"));
        // The dialog edits the chart's own graph object, not a copy.
        QVERIFY(dialog.Series == withDialog.Charts[2]->graph(0));
    }

    // The summary and the work sheet show their texts whole ("Mean (min)",
    // the file names), in the window's fixed font.
    void ResultTextsShowWhole() {
        TFixtureFolder folder;
        TScriptedPrompt prompt;
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        TSleepForm form(prompt, &save, nullptr);
        FillReferenceRun(form, folder.Path());
        QVERIFY(form.StartButtonClick());
        for (const auto& [view, name] : {std::pair<QTableView*, const char*>{form.ResultsSG, "Summary"}, {form.StatSG, "StatList"}}) {
            int texts = 0;
            const QString cut = FirstCutText(view, 40, texts);
            QVERIFY2(cut.isEmpty(), qPrintable(QString(name) + ", " + cut));
            QVERIFY2(texts > 0, name);
        }
    }

    // The file selector opens on the current folder with its score files
    // listed, and a folder chosen with the keyboard lists its files as a
    // click does.
    void SelectorOpensOnTheCurrentFolder() {
        TFixtureFolder folder;
        TTempDir other;
        std::filesystem::copy_file(kFixtures + "/a1.slp", other.File("x.slp"));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.Path()));
        TScriptedPrompt prompt;
        TSleepForm form(prompt, nullptr, nullptr);
        QDir::setCurrent(before);
        TSleepFilePage* page = form.FilePage;
        QCOMPARE(page->SourceFiles->count(), 7);
        QCOMPARE(page->SourceFiles->item(0)->text(), QString("a1.slp"));
        // The folder tree is backed by a QFileSystemModel, so folder paths map to model indexes.
        auto* folders = qobject_cast<QFileSystemModel*>(page->SourceDir->model());
        QVERIFY(folders != nullptr);
        QCOMPARE(folders->filePath(page->SourceDir->currentIndex()), folder.Path());
        // Shown: the folders above it opened and the tree scrolled to it as
        // the folders load.
        form.resize(1024, 700);
        form.show();
        const QString parent = QFileInfo(folder.Path()).absolutePath();
        // QFileSystemModel lists folders asynchronously, so expansion and scrolling are polled
        // with QTRY_VERIFY rather than checked once.
        QTRY_VERIFY(page->SourceDir->isExpanded(folders->index(parent)));
        QCOMPARE(folders->filePath(page->SourceDir->currentIndex()), folder.Path());
        QTest::qWait(300);  // the folders' listings arrive and sort
        QTRY_VERIFY(page->SourceDir->viewport()->rect().contains(page->SourceDir->visualRect(page->SourceDir->currentIndex())));
        // Choosing a folder in the tree by index, as the keyboard does, relists the files and also
        // changes the current directory, which is why the directory is restored again at the end.
        page->SourceDir->setCurrentIndex(folders->index(QString::fromStdString(other.Path())));
        QCOMPARE(page->SourceFiles->count(), 1);
        QCOMPARE(page->SourceFiles->item(0)->text(), QString("x.slp"));
        QCOMPARE(QDir::currentPath(), QString::fromStdString(other.Path()));
        QDir::setCurrent(before);
    }

    // The form is on the heap because the sub-window deletes it on close; the QPointer turns null
    // once that deletion has happened.
    void CloseAsksUntilBothTablesAreSaved() {
        TFixtureFolder folder;
        TScriptedPrompt prompt;
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        QMdiArea area;
        auto* form = new TSleepForm(prompt, &save, nullptr);
        QPointer<TSleepForm> guard(form);
        QMdiSubWindow* sub = area.addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        FillReferenceRun(*form, folder.Path());
        QVERIFY(form->StartButtonClick());
        prompt.Asked.clear();
        // Cancel to the unsaved question keeps the window open.
        prompt.Answers = {TPromptAnswer::Cancel};
        QVERIFY(!sub->close());
        QCOMPARE(prompt.Asked.size(), std::size_t{1});
        QCOMPARE(prompt.Asked[0].Title, std::string());
        QCOMPARE(prompt.Asked[0].Text, std::string("File has not been saved, Quit anyway?"));
        // A cancelled save dialog writes nothing and leaves the flag.
        save.ScriptNextPath("");
        QVERIFY(!form->SaveSummaryAsText());
        QVERIFY(!form->SummarySaved);
        // A save that fails is told and leaves the flag.
        save.ScriptNextPath(folder.Path() + "/no/such/folder/Results.txt");
        QVERIFY(!form->SaveSummaryAsText());
        QVERIFY(prompt.Asked.back().Text.find("no/such/folder/Results.txt") != std::string::npos);
        QVERIFY(!form->SummarySaved);
        // FileSave asks for two paths, the summary first and then the work sheet, so they are
        // queued in that order.
        save.ScriptNextPath(folder.Path() + "/Results.txt");
        save.ScriptNextPath(folder.Path() + "/StatList.txt");
        form->FileSave();
        QVERIFY(form->SummarySaved && form->StatListSaved);
        const std::string statList = ReadAll(folder.Path() + "/StatList.txt");
        // rfind with position 0 is a starts-with test on the work sheet's header.
        QVERIFY(statList.rfind("No.,Name,Subject,Group,Block,Hour,WAKE,", 0) == 0);
        prompt.Asked.clear();
        // With both tables saved no question is asked, and the deferred deletion is awaited with
        // QTRY_VERIFY.
        QVERIFY(sub->close());
        QVERIFY(prompt.Asked.empty());
        QTRY_VERIFY(guard.isNull());
    }

    // Saving onto a file the run reads is refused however the path reaches it.
    void NothingIsSavedOverAScoreFileOfTheGroup() {
        TFixtureFolder folder;
        TScriptedPrompt prompt;
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        TSleepForm form(prompt, &save, nullptr);
        FillReferenceRun(form, folder.Path());
        QVERIFY(form.StartButtonClick());
        const std::string a1 = folder.Dir.File("a1.slp");
        const std::string before = ReadAll(QString::fromStdString(a1));
        // A symbolic link, a hard link and a path through sub/.. all reach a1.slp without being
        // the same string as its path.
        std::filesystem::create_symlink(a1, folder.Dir.File("link.slp"));
        std::filesystem::create_hard_link(a1, folder.Dir.File("hard.slp"));
        std::filesystem::create_directory(folder.Dir.File("sub"));
        // The score file by any name, as text and as a workbook: refused in an
        // "Error message" box naming both, and nothing written.
        for (const std::string& name : {a1, folder.Dir.File("link.slp"), folder.Dir.File("hard.slp"),
                                        folder.Dir.File("sub/../a1.slp")}) {
            for (const bool workbook : {false, true}) {
                prompt.Asked.clear();
                save.ScriptNextPath(QString::fromStdString(name));
                QVERIFY(!(workbook ? form.SaveSummaryAsXlsx() : form.SaveSummaryAsText()));
                QCOMPARE(prompt.Asked.size(), std::size_t{1});
                QCOMPARE(prompt.Asked[0].Title, std::string("Error message"));
                const std::string& text = prompt.Asked[0].Text;
                // The message starts with the name as it was typed and then gives the file it
                // resolves to.
                QVERIFY2(text.rfind("Cannot write " + name + ": it is ", 0) == 0, text.c_str());
                QVERIFY2(text.find("a1.slp, one of the files this run reads.") != std::string::npos, text.c_str());
                QVERIFY(!form.SummarySaved);
                QCOMPARE(ReadAll(QString::fromStdString(a1)), before);
                // The symbolic link must still be a link, so the refused save did not replace it
                // with a new file.
                QVERIFY(std::filesystem::is_symlink(folder.Dir.File("link.slp")));
            }
        }
        // Chart pictures go through the same guard.
        QCustomPlot chart;
        // TOutputGuard is built straight from the read file, so the picture saver is checked on
        // its own with the hard link as target.
        const TResult r = TChartPictures::Save(&chart, QString::fromStdString(folder.Dir.File("hard.slp")),
                                               TChartPictures::TFormat::Png, TOutputGuard{a1});
        QVERIFY(!r.Ok);
        QVERIFY2(r.Message == "Cannot save picture file " + folder.Dir.File("hard.slp") + ": it is " + a1 +
                                  ", one of the files this run reads. Choose another file name.",
                 r.Message.c_str());
        QCOMPARE(ReadAll(QString::fromStdString(a1)), before);
        // Another name is saved.
        save.ScriptNextPath(folder.Path() + "/Results.txt");
        QVERIFY(form.SaveSummaryAsText());
    }

    // The recording a score is checked against (found beside it, whatever
    // the case of its name) is one of the run's files too.
    void NothingIsSavedOverTheRecordingBesideAScore() {
        TFixtureFolder folder;
        const std::string recording = folder.Dir.File("a1.odf");
        std::filesystem::copy_file(std::string(KORVALIN_FIXTURES) + "/exports/plain.ODF", recording);
        const std::string before = ReadAll(QString::fromStdString(recording));
        TScriptedPrompt prompt;
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        TSleepForm form(prompt, &save, nullptr);
        FillReferenceRun(form, folder.Path());
        QVERIFY(form.StartButtonClick());
        // Names differing only in case, or going through ./, must be matched to the recording; the
        // message gives its real path in each case.
        for (const std::string& name : {recording, folder.Dir.File("a1.ODF"), folder.Dir.File("./A1.odf")}) {
            for (const bool workbook : {false, true}) {
                prompt.Asked.clear();
                save.ScriptNextPath(QString::fromStdString(name));
                QVERIFY(!(workbook ? form.SaveSummaryAsXlsx() : form.SaveSummaryAsText()));
                QCOMPARE(prompt.Asked.size(), std::size_t{1});
                QCOMPARE(prompt.Asked[0].Title, std::string("Error message"));
                const std::string& text = prompt.Asked[0].Text;
                QVERIFY2(text == "Cannot write " + name + ": it is " + recording +
                                     ", one of the files this run reads. Choose another file name.",
                         text.c_str());
                QCOMPARE(ReadAll(QString::fromStdString(recording)), before);
                // On a case-sensitive file system a1.ODF is a different name, and the refusal must
                // not create it.
                QVERIFY(!std::filesystem::exists(folder.Dir.File("a1.ODF")));
            }
        }
    }

    // Each wrong value stops Start with one message and no run; the fixes are made in turn until
    // Start passes.
    void BadInputIsRefusedWithAMessage() {
        TFixtureFolder folder;
        TScriptedPrompt prompt;
        TSleepForm form(prompt, nullptr, nullptr);
        FillReferenceRun(form, folder.Path());
        TSleepFilePage* page = form.FilePage;
        // Block length 0 (both 0: the block message).
        page->BlocksizeHourEdit->setValue(0);
        page->TotalHourEdit->setValue(0);
        QVERIFY(!form.StartButtonClick());
        QCOMPARE(prompt.Asked.back().Title, std::string("Message"));
        QCOMPARE(prompt.Asked.back().Text, std::string("Block length should be greater than 0 minutes"));
        page->BlocksizeHourEdit->setValue(1);
        QVERIFY(!form.StartButtonClick());
        QCOMPARE(prompt.Asked.back().Text, std::string("Analysis length should be greater than 0 minutes"));
        page->TotalHourEdit->setValue(6);
        // An Index beyond the treatments, after a blank row.
        SetCell(page->StringGrid, 9, TSleepFilePage::fcFileName, "a1.slp");
        SetCell(page->StringGrid, 9, TSleepFilePage::fcDirectory, folder.Path());
        SetCell(page->StringGrid, 9, TSleepFilePage::fcIndex, "3");
        QVERIFY(!form.StartButtonClick());
        QCOMPARE(prompt.Asked.back().Title, std::string("Error Message"));
        QVERIFY2(prompt.Asked.back().Text.find("Row 10 (a1.slp): the Index \"3\"") != std::string::npos,
                 prompt.Asked.back().Text.c_str());
        // SummarySaved is still true from construction, showing that no run started.
        QVERIFY(form.SummarySaved);  // nothing ran
        // A negative delay.
        SetCell(page->StringGrid, 9, TSleepFilePage::fcIndex, "1");
        // Only with the individual delay turned on is the row's Delay (h) read and checked.
        page->EnableIndividualizedDelayCheckBox->setChecked(true);
        SetCell(page->StringGrid, 9, TSleepFilePage::fcDelayHour, "-1");
        QVERIFY(!form.StartButtonClick());
        QVERIFY(prompt.Asked.back().Text.find("Delay (h) \"-1\"") != std::string::npos);
        // Fixed: the file after the blank rows is summarised too.
        SetCell(page->StringGrid, 9, TSleepFilePage::fcDelayHour, "0");
        QVERIFY(form.StartButtonClick());
        // The file in row 9 joins treatment 1, so it now has 4 subjects.
        QCOMPARE(form.Summary().Groups[0].SubjectCount, 4);
        QCOMPARE(form.Summary().Groups[0].SubjectRecords[3].DelayMinutes, 30);
    }

    // A score file beside a recording it does not fit (a2.slp holds 6 h, the
    // a2.ODF put beside it one minute) is named in the error box and left
    // out: "n" and the statistics are over the two other subjects, whose
    // own values the independent analysis gives.
    void AMisfitScoreIsNamedAndLeftOutOfTheStatistics() {
        TFixtureFolder folder;
        TTempDir recorded;
        const std::string cli = "'" + std::string(KORVALIN_CLI) + "'";
        const std::string cfg = "'" + recorded.File("one.cfg") + "'";
        // Both shell commands are joined with &&, so a zero result means the config was made and
        // the recording written.
        QCOMPARE(std::system((cli + " new-config --subjects 1 " + cfg + " >/dev/null && " + cli + " record " + cfg +
                              " --seconds 60 --out '" + recorded.Path() + "' >/dev/null 2>&1")
                                 .c_str()),
                 0);
        std::filesystem::copy_file(recorded.File("Subject1.ODF"), folder.Dir.File("a2.ODF"));
        TScriptedPrompt prompt;
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        TSleepForm form(prompt, &save, nullptr);
        FillReferenceRun(form, folder.Path());
        QVERIFY(form.StartButtonClick());
        QVERIFY(!prompt.Asked.empty());
        QCOMPARE(prompt.Asked[0].Title, std::string("Error message"));
        const std::string& told = prompt.Asked[0].Text;
        // 2160 epochs × 10 s = 21600 s = 6 h of scores against 60 s / 10 = 6 epochs in the
        // recording.
        QVERIFY2(told.find("The Score file " + folder.Dir.File("a2.slp") + " holds 2160 epochs of 10 s, more than the "
                           "recording " + folder.Dir.File("a2.ODF") + " has (6): it was made from another recording.") !=
                     std::string::npos,
                 told.c_str());
        QVERIFY(told.find("bad.slp") != std::string::npos);

        // a1 and a3's own time in each state per block (measure 0), from the
        // independent analysis: "V group subject state block measure value".
        std::map<std::pair<int, int>, std::vector<double>> own;
        std::ifstream ref(kFixtures + "/sleep_reference.txt");
        for (std::string line; std::getline(ref, line);) {
            std::istringstream w(line);
            std::string tag, value;
            int g = 0, k = 0, st = 0, b = 0, m = 0;
            // Keeps reference values of group 0, measure 0 and any subject except k 1, the
            // left-out a2; lines that are not "V" or do not parse are skipped.
            if (!(w >> tag >> g >> k >> st >> b >> m >> value) || tag != "V" || g != 0 || k == 1 || m != 0) continue;
            if (st >= 1 && st <= 3) own[{st, b}].push_back(std::stod(value));
        }
        // 3 states × 3 blocks give 9 keys, each with two values from a1 and a3.
        QCOMPARE(own.size(), std::size_t{9});
        const TTextGrid& grid = form.SummaryGrid();
        for (const auto& [key, values] : own) {
            const auto [st, b] = key;
            QCOMPARE(values.size(), std::size_t{2});
            const int row = TSleepSummaryTables::SummaryRow(0, 0, b, 2, 3);
            const int column = TSleepSummaryTables::SummaryColumn(0, st);
            QCOMPARE(grid.At(row, 3), std::string("2"));
            // For values 40 and 50 this gives mean 45 and SE |40 − 50| / 2 = 5.
            const double mean = (values[0] + values[1]) / 2;
            const double se = std::fabs(values[0] - values[1]) / 2;  // sd of two values / sqrt(2)
            QVERIFY2(std::fabs(std::stod(grid.At(row, column)) - mean) < 0.0051, grid.At(row, column).c_str());
            QVERIFY2(std::fabs(std::stod(grid.At(row, column + 1)) - se) < 0.0051, grid.At(row, column + 1).c_str());
        }
    }

    // One day in 1-h blocks gives 1440 / 60 = 24 blocks, and the x axis runs 0 to 25.
    void DayInHourBlocksGivesTwentyFourBlocks() {
        TFixtureFolder folder;
        TScriptedPrompt prompt;
        TSleepForm form(prompt, nullptr, nullptr);
        FillReferenceRun(form, folder.Path());
        form.FilePage->TotalDayEdit->setValue(1);
        form.FilePage->TotalHourEdit->setValue(0);
        form.FilePage->BlocksizeHourEdit->setValue(1);
        QVERIFY(form.StartButtonClick());
        QCOMPARE(form.Summary().BlockCount, 24);
        QCOMPARE(form.Charts[0]->xAxis->range().lower, 0.0);
        QCOMPARE(form.Charts[0]->xAxis->range().upper, 25.0);
        // The files hold 6 h at most: later blocks are not valid and not drawn.
        QCOMPARE(form.Charts[1]->graph(0)->dataCount(), 6);
        // 7-h blocks: 3 of them, the last 3 h left out.
        form.FilePage->BlocksizeHourEdit->setValue(7);
        QVERIFY(form.StartButtonClick());
        QCOMPARE(form.Summary().BlockCount, 3);
    }

    // Editing the file grid: deleting, refilling empty rows, moving rows and clearing, each
    // followed by renumbering.
    void DeleteAndClearRows() {
        TFixtureFolder folder;
        TScriptedPrompt prompt;
        TSleepForm form(prompt, nullptr, nullptr);
        TSleepFilePage* page = form.FilePage;
        page->SetSourceFolder(folder.Path());
        page->SourceFiles->selectAll();
        page->AddBtnClick();
        // Row 1 holds the second file; deleting it moves a3.slp up and renumbers column 0.
        page->StringGrid->setCurrentCell(1, 1);
        page->DeleteBtnClick();
        QCOMPARE(CellText(page->StringGrid, 1, TSleepFilePage::fcFileName), QString("a3.slp"));
        QCOMPARE(CellText(page->StringGrid, 1, 0), QString("2"));
        QCOMPARE(page->CountFiles(), 6);
        // Adding again fills the empty rows and never writes over a file.
        SetCell(page->StringGrid, 0, TSleepFilePage::fcFileName, "");
        page->SourceFiles->clearSelection();
        page->SourceFiles->item(6)->setSelected(true);
        page->SourceFiles->item(5)->setSelected(true);
        page->AddBtnClick();
        QCOMPARE(page->CountFiles(), 7);
        QCOMPARE(CellText(page->StringGrid, 1, TSleepFilePage::fcFileName), QString("a3.slp"));
        // Dragging a row moves it; the rows are renumbered.
        // Before: the added file in row 1, then a3, b1, b2, B3.SLP, bad.slp.
        const QString moved = CellText(page->StringGrid, 0, TSleepFilePage::fcFileName);
        // Moving a section onto itself changes nothing.
        page->StringGrid->verticalHeader()->moveSection(0, 0);
        QCOMPARE(CellText(page->StringGrid, 0, TSleepFilePage::fcFileName), moved);
        // The header move becomes a real move of row data: the moved file ends in row 3, the rows
        // between shift up, and the header's visual order is put back to match the logical rows.
        page->StringGrid->verticalHeader()->moveSection(0, 3);
        QCOMPARE(CellText(page->StringGrid, 3, TSleepFilePage::fcFileName), moved);
        QCOMPARE(CellText(page->StringGrid, 0, TSleepFilePage::fcFileName), QString("a3.slp"));
        QCOMPARE(CellText(page->StringGrid, 3, 0), QString("4"));
        QCOMPARE(page->StringGrid->verticalHeader()->visualIndex(3), 3);
        QCOMPARE(form.FilePage->Table().Rows[3].FileName, moved.toStdString());
        // Clearing empties every file but keeps the row numbers.
        page->ClearBtnClick();
        QCOMPARE(page->CountFiles(), 0);
        QCOMPARE(CellText(page->StringGrid, 5, 0), QString("6"));
    }

    // Group > Sleep opens a new window each time, and File > Save goes to the active one.
    void MainWindowOpensAndRoutesSave() {
        TFixtureFolder folder;
        TMainForm main;
        QAction* sleep = main.Action("GroupSleepAction");
        QVERIFY(sleep && sleep->isEnabled());
        QVERIFY(!main.SleepOpen());
        sleep->trigger();
        QVERIFY(main.SleepOpen());
        sleep->trigger();
        QCOMPARE(main.SleepWindows().size(), std::size_t{2});
        TSleepForm* form = main.SleepWindows().back();
        QCOMPARE(main.MdiArea()->activeSubWindow()->widget(), form);
        // File > Save writes the summary and the work sheet of the active one.
        const int before = main.SaveDialog().ExecuteCount();
        main.SaveDialog().ScriptNextPath(folder.Path() + "/R.txt");
        main.SaveDialog().ScriptNextPath(folder.Path() + "/S.txt");
        main.Action("FileSaveAction")->trigger();
        QCOMPARE(main.SaveDialog().ExecuteCount(), before + 2);
        QVERIFY(std::filesystem::exists((folder.Path() + "/R.txt").toStdString()));
        QVERIFY(std::filesystem::exists((folder.Path() + "/S.txt").toStdString()));
        // Closed windows are no longer routed to.
        main.MdiArea()->closeAllSubWindows();
        QVERIFY(!main.SleepOpen());
        // With no sleep window open, File > Save does not run the save dialog.
        main.Action("FileSaveAction")->trigger();
        QCOMPARE(main.SaveDialog().ExecuteCount(), before + 2);
    }

    // Pictures of every tab and of the options page, at two sizes, only when a folder is named.
    void Pictures() {
        const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR");
        if (dir.isEmpty()) QSKIP("KORVALIN_SHOTS_DIR is not set");
        QDir().mkpath(dir);
        TFixtureFolder folder;
        TScriptedPrompt prompt;
        TSleepForm form(prompt, nullptr, nullptr);
        FillReferenceRun(form, folder.Path());
        QVERIFY(form.StartButtonClick());
        form.NewDataListSGSelectCell(2);
        const QString names[] = {"file", "results", "summary", "statlist", "graph"};
        for (const QSize size : {QSize(1024, 700), QSize(1920, 1040)}) {
            form.resize(size);
            form.show();
            for (int t = 0; t < 5; ++t) {
                form.Pages->setCurrentIndex(t);
                // Events are processed so the new tab is laid out and painted before grab.
                QCoreApplication::processEvents();
                QVERIFY(form.grab().save(dir + "/sleep_" + names[t] + "_" + QString::number(size.width()) + ".png"));
            }
            form.Pages->setCurrentIndex(0);
            form.FilePage->Organizer->setCurrentIndex(1);
            QCoreApplication::processEvents();
            // Organizer index 1 is the options page; it is put back to index 0 for the next size.
            QVERIFY(form.grab().save(dir + "/sleep_options_" + QString::number(size.width()) + ".png"));
            form.FilePage->Organizer->setCurrentIndex(0);
        }
    }
};

// QTEST_MAIN makes the application object and runs the slots; the .moc include is needed because
// the Q_OBJECT class is in this .cpp.
QTEST_MAIN(SleepWindowTest)
#include "SleepWindowTest.moc"
