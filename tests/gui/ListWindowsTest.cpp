// The score/SEF list window and the stimulation summary window offscreen:
// opening files through the scripted dialogs, the lists they show, Extract
// and Append only while a score file is listed, Sum only while its events
// are loaded, the saved list text, and the main window's Utility items.
// Pictures at 1024 x 700 and maximised when KORVALIN_SHOTS_DIR names a folder.
#include <sys/wait.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../core/common/ScriptedPrompt.h"
#include "../core/common/TempDir.h"
#include "app/MainUnit.h"
#include "scoring/EpochSpectra.h"
#include "summaries/ListControls.h"
#include "summaries/ListText.h"
#include "summaries/ScoreListUnit.h"
#include "summaries/StimulationSumUnit.h"
#include "widgets/FileDialog.h"
#include "widgets/TextGridModel.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// Fixtures for these tests sit in the summaries folder below KORVALIN_FIXTURES; the append test
// reaches a sibling exports folder from the same root.
const std::string kFixtures = std::string(KORVALIN_FIXTURES) + "/summaries";

// Reads in binary, so the returned length is the file's byte count, which the extract check
// compares with 530. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates and rewrites the file on each call. The append and refusal loops rely on this: writing
// the same path again replaces the earlier content instead of adding to it.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds a score file holding one byte per epoch: a zeroed 520-byte header with byte 472 set to
// 10, then the epoch codes from offset 520. Four epochs give 524 bytes, and appended epochs are
// read back from the same offset.
std::vector<std::uint8_t> ScoreBytes(const std::vector<std::uint8_t>& epochs) {
    std::vector<std::uint8_t> b(520 + epochs.size(), 0);
    b[472] = 10;
    std::copy(epochs.begin(), epochs.end(), b.begin() + 520);
    return b;
}

// Builds an event log: a 512-byte header, then one 16-byte record per event. The first four record
// bytes hold the second, lowest byte first, so 130 gives 130, 0, 0, 0. Byte 8 is 1 for
// even-indexed events and 0 for odd ones, and all other bytes stay zero.
std::vector<std::uint8_t> EventBytes(const std::vector<int>& seconds) {
    std::vector<std::uint8_t> b(512, 0);
    b[0] = 2;  // the record kind of an event log
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        std::uint8_t r[16] = {};
        for (int k = 0; k < 4; ++k) r[k] = static_cast<std::uint8_t>(seconds[i] >> (8 * k));
        r[8] = i % 2 == 0;
        b.insert(b.end(), r, r + 16);
    }
    return b;
}

// Reads a cell's display text through the view's model. An invalid index yields an empty QString
// rather than failing.
QString Cell(QTableView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

}  // namespace

// Each slot builds its own dialogs, scripted prompt and temporary folder, so nothing carries from
// one test to the next. Each Click consumes the path queued just before it with ScriptNextPath.
class ListWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void ScoreListOpensListsAndExtracts() {
        TTempDir dir;
        std::filesystem::copy_file(kFixtures + "/two.slp", dir.File("two.slp"));
        TScriptedPrompt prompt;
        TFileDialog open(TFileDialog::TKind::Open, nullptr), save(TFileDialog::TKind::Save, nullptr);
        TScoreListForm form(prompt, &open, &save);
        // Extract starts disabled because nothing is listed yet.
        QVERIFY(!form.ExtractButton->isEnabled());
        open.ScriptNextPath(QString::fromStdString(dir.File("two.slp")));
        form.OpenBitBtnClick();
        // An empty Asked list means the open raised no message, and only now does Extract turn on.
        QVERIFY(prompt.Asked.empty());
        QVERIFY(form.ExtractButton->isEnabled());
        QCOMPARE(form.windowTitle(), QString::fromStdString("Score List [" + dir.File("two.slp") + "]"));
        QCOMPARE(form.SG->model()->headerData(3, Qt::Horizontal).toString(), QString("State (d1)"));
        QCOMPARE(Cell(form.SG, 9, 3), QString("3"));  // epoch 9: code 9 folds to 3
        // Switching to the Auto choice changes the state shown for the same epoch from 3 to 2
        // without reopening the file.
        form.AutoRadio->setChecked(true);
        QCOMPARE(Cell(form.SG, 9, 3), QString("2"));
        QCOMPARE(form.LengthGroup->Seconds(), 400);
        // Extract 100..200 s: ten epochs after the header.
        form.StartGroup->SetSeconds(100);
        form.EndGroup->SetSeconds(200);
        // The save path has no extension and the file appears as cut.SLP, so Extract adds its own.
        // 530 bytes is the 520-byte header plus ten one-byte epochs, (200 - 100) / 10.
        save.ScriptNextPath(QString::fromStdString(dir.File("cut")));
        form.ExtractButtonClick();
        QVERIFY(prompt.Asked.empty());
        QCOMPARE(ReadAll(dir.File("cut.SLP")).size(), std::size_t(530));
        // The list text holds every used cell.
        save.ScriptNextPath(QString::fromStdString(dir.File("list.txt")));
        // The saved text must equal ListCommaText of the form's own grid byte for byte, so the
        // file holds exactly what the grid holds, with no header or trailer of its own.
        form.SaveAsBitBtnClick();
        QCOMPARE(ReadAll(dir.File("list.txt")), ListCommaText(form.List().Grid()));
        // An .SCR file: Extract and Append are off, and stay off after a failed open.
        open.ScriptNextPath(QString::fromStdString(kFixtures + "/rat1.SCR"));
        form.OpenBitBtnClick();
        QVERIFY(!form.ExtractButton->isEnabled());
        QVERIFY(!form.AppendButton->isEnabled());
        // none.slp does not exist. The open fails with exactly one Error message prompt and leaves
        // both buttons off, as the .SCR open set them.
        open.ScriptNextPath(QString::fromStdString(dir.File("none.slp")));
        form.OpenBitBtnClick();
        QCOMPARE(prompt.Asked.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(prompt.Asked[0].Title), QString("Error message"));
        QVERIFY(!form.ExtractButton->isEnabled());
        // After TLowEdit is set to 34.0, Correct rewrites column 5 of the first row to 36.2,
        // padded to seven characters.
        form.TLowEdit->setText("34.0");
        form.CorrectButtonClick();
        QCOMPARE(Cell(form.SG, 0, 5), QString("   36.2"));
    }

    // "Append" adds to the file chosen: its dialog says so and does not ask
    // to replace it; the question says which epochs go to the end of which
    // file and, beside a recording the longer score would no longer fit
    // (the exports' plain.ODF: six 10-s epochs), that every reader would
    // refuse it. Cancel writes nothing; OK appends. The same in the
    // stimulation data window, its twin.
    void AppendSaysWhatItAddsAndToWhichFile() {
        TTempDir dir;
        const std::string src = dir.File("two.slp"), target = dir.File("Rat8.slp");
        std::filesystem::copy_file(kFixtures + "/two.slp", src);
        // The ODF sits beside the target under the same base name, Rat8. It is the recording that
        // the longer score is measured against in the question.
        std::filesystem::copy_file(std::string(KORVALIN_FIXTURES) + "/exports/plain.ODF", dir.File("Rat8.ODF"));
        // The target already holds four epochs. Three more from 0 to 30 s make seven, more than
        // the six the recording has, so the warning must appear.
        const std::vector<std::uint8_t> held = ScoreBytes({2, 2, 3, 1});
        TScriptedPrompt prompt;
        TFileDialog open(TFileDialog::TKind::Open, nullptr), save(TFileDialog::TKind::Save, nullptr);
        TScoreListForm list(prompt, &open, &save);
        TStimSumForm stim(prompt, &open, &save);
        const std::string source = ReadAll(src);
        // Both windows share one pair of dialogs and one prompt, and each pass of the loop runs
        // the same Cancel-then-Ok sequence.
        for (QWidget* window : {static_cast<QWidget*>(&list), static_cast<QWidget*>(&stim)}) {
            const bool isList = window == &list;
            // Rewriting the target undoes the previous pass's append, so both windows start from
            // the same four epochs.
            WriteBytes(target, held);
            open.ScriptNextPath(QString::fromStdString(src));
            isList ? list.OpenBitBtnClick() : stim.OpenBitBtnClick();
            (isList ? list.StartGroup : stim.StartGroup)->SetSeconds(0);
            (isList ? list.EndGroup : stim.EndGroup)->SetSeconds(30);
            prompt.Asked.clear();
            // The first Append is answered Cancel and the second Ok. Each Append asks once, giving
            // one and then two entries in Asked.
            prompt.Answers = {TPromptAnswer::Cancel};
            save.ScriptNextPath(QString::fromStdString(target));
            isList ? list.AppendButtonClick() : stim.AppendButtonClick();
            QCOMPARE(save.LastTitle(), QString("Append to Score File"));
            // The dialog did not confirm overwriting this time, yet its ConfirmOverwrite setting
            // is back on afterwards. Append must therefore restore it for the next Save that uses
            // the dialog.
            QVERIFY(!save.LastConfirmedOverwrite());
            QVERIFY(save.ConfirmOverwrite);  // the shared dialog is left as it was
            QCOMPARE(prompt.Asked.size(), std::size_t(1));
            const std::string& q = prompt.Asked[0].Text;
            QCOMPARE(prompt.Asked[0].Title, std::string("Message"));
            // rfind from position 0 matches only at the start, so the question must begin with
            // this sentence. It counts three epochs because 0 to 30 s at 10 s each is three.
            QVERIFY2(q.rfind("The 3 epochs of 10 s from 0 d 0 h 0 min 0 s to 0 d 0 h 0 min 30 s of " + src +
                                 " will be added at the end of " + target + ", after its 4 epochs",
                             0) == 0,
                     q.c_str());
            QVERIFY2(q.find("With 7 epochs it would no longer fit it") != std::string::npos, q.c_str());
            QVERIFY(ReadAll(target) == std::string(held.begin(), held.end()));  // Cancel: nothing written
            prompt.Answers = {TPromptAnswer::Ok};
            save.ScriptNextPath(QString::fromStdString(target));
            isList ? list.AppendButtonClick() : stim.AppendButtonClick();
            QCOMPARE(prompt.Asked.size(), std::size_t(2));
            // Ok appends exactly the source's first three epoch bytes, offsets 520 to 522, after
            // the untouched target bytes.
            QCOMPARE(ReadAll(target), std::string(held.begin(), held.end()) + source.substr(520, 3));
        }
    }

    // Utility > Score List while the list shows the SEF list an "Auto FFT"
    // run filled: the caption says what it shows and from which file.
    void UtilityItemsKeepTheCaptionOfWhatIsListed() {
        // Starts from the plain caption, then fills the list from an outcome without reading any
        // file. Triggering either Utility item afterwards must not reset the caption.
        TMainForm main;
        main.Action("ScoreListAction")->trigger();
        QCOMPARE(main.ScoreListForm()->windowTitle(), QString("Score List"));
        TSpectraOutcome run;
        run.Path = "/data/RAT1.PDD";
        run.EpochSeconds = 10;
        run.Epochs = 3;
        main.ScoreListForm()->ShowComputedSEF(run);
        for (const char* item : {"ScoreListAction", "SEFListAction"}) {
            main.Action(item)->trigger();
            QCOMPARE(main.ScoreListForm()->windowTitle(), QString("SEF List [/data/RAT1.PDD]"));
        }
    }

    void SEFListOfSpectralFile() {
        TScriptedPrompt prompt;
        TFileDialog open(TFileDialog::TKind::Open, nullptr), save(TFileDialog::TKind::Save, nullptr);
        TScoreListForm form(prompt, &open, &save);
        // ShowAs(true) is set before the .PDD open, and the header then carries SEF95 in column 7.
        form.ShowAs(true);
        open.ScriptNextPath(QString::fromStdString(kFixtures + "/two.PDD"));
        form.OpenBitBtnClick();
        QVERIFY(prompt.Asked.empty());
        QCOMPARE(form.SG->model()->headerData(7, Qt::Horizontal).toString(), QString("SEF95"));
        // The model keeps its designed 8640 rows. The file's data fills up to row 39, so row 40's
        // column 4 is blank. Extract stays off for a spectral listing.
        QCOMPARE(form.SG->model()->rowCount(), 8640);  // the designed grid at least
        QVERIFY(!Cell(form.SG, 39, 4).isEmpty());
        QVERIFY(Cell(form.SG, 40, 4).isEmpty());
        QVERIFY(!form.ExtractButton->isEnabled());
        form.hide();
    }

    void StimulationSummary() {
        TTempDir dir;
        // Builds 1440 epochs of code 2, then sets every seventh index from 0 to 1 and every
        // eleventh from 3 to 3. The later loop wins where both hit: index 14, then every 77.
        // rec.slp gets an event log of the same base name, and plain.slp gets none.
        std::vector<std::uint8_t> epochs(1440, 2);
        for (int i = 0; i < 1440; i += 7) epochs[i] = 1;
        for (int i = 3; i < 1440; i += 11) epochs[i] = 3;
        WriteBytes(dir.File("rec.slp"), ScoreBytes(epochs));
        WriteBytes(dir.File("rec.EVE"), EventBytes({100, 130, 200, 250, 5000, 9000}));
        WriteBytes(dir.File("plain.slp"), ScoreBytes(epochs));
        TScriptedPrompt prompt;
        TFileDialog open(TFileDialog::TKind::Open, nullptr), save(TFileDialog::TKind::Save, nullptr);
        TStimSumForm form(prompt, &open, &save);
        // Mode 2 is set before any open. Sum stays off until a score with its events is loaded.
        form.SetMode(2);
        QVERIFY(!form.SummaryButton->isEnabled());
        open.ScriptNextPath(QString::fromStdString(dir.File("rec.slp")));
        form.OpenBitBtnClick();
        QVERIFY(form.SummaryButton->isEnabled());
        QVERIFY(form.Summary().EventsLoaded());
        QCOMPARE(form.BlockNumStaticText->text(), QString("2"));  // 4 h in 2-h blocks
        QCOMPARE(Cell(form.SG, 10, 4), QString("10"));             // epoch 10
        QCOMPARE(Cell(form.SG, 9, 4), QString("0"));
        // Row 1 of the event grid is the second event, at 130 s.
        QCOMPARE(Cell(form.StimSG, 1, 2), QString("130"));
        // Sum switches to tab 2 and fills the summary grid. The checks read the first state
        // heading, the Sum row label and a block number from fixed cells.
        form.SummaryButtonClick();
        QCOMPARE(form.DataPageControl->currentIndex(), 2);
        QCOMPARE(Cell(form.SumSG, 0, 1), QString("Wake"));
        QCOMPARE(Cell(form.SumSG, 2, 0), QString("Sum"));
        QCOMPARE(Cell(form.SumSG, 5, 0), QString("2"));
        // Total NREMS time: count by hand from the pattern.
        int nrems = 0;
        // Worked count: 206 multiples of 7 and 131 indices equal to 3 mod 11 share 19. That leaves
        // 187 epochs of code 1 and 131 of code 3, so 1122 of code 2. 1122 * 10 / 60 gives 187
        // minutes, formatted by FormatFixed(…, 2, 7).
        for (auto e : epochs) nrems += e == 2;
        QCOMPARE(Cell(form.SumSG, 2, 4), QString::fromStdString(FormatFixed(nrems * 10 / 60.0, 2, 7)));
        // Another file without an event log: Sum is off.
        open.ScriptNextPath(QString::fromStdString(dir.File("plain.slp")));
        // plain.slp has the same epochs but no .EVE beside it, so the open raises a message and
        // Sum turns off.
        form.OpenBitBtnClick();
        QVERIFY(!form.SummaryButton->isEnabled());
        QVERIFY(!prompt.Asked.empty());
    }

    // Utility > Stimulation Data refuses a score or an event log of another
    // recording than the one beside it, naming the files, as stim-summary
    // does; its own files are read.
    void StimulationDataRefusesAnotherRecordingsFiles() {
        TTempDir dir;
        // The tool's path and every file path are wrapped in single quotes so the shell keeps
        // paths with spaces whole.
        const std::string cli = "'" + std::string(KORVALIN_CLI) + "'";
        const std::string cfg = "'" + dir.File("one.cfg") + "'";
        // Writes a one-subject config and records 60 s into the temporary folder. Exit status 0 is
        // required before any case runs.
        QCOMPARE(std::system((cli + " new-config --subjects 1 " + cfg + " >/dev/null && " + cli + " record " + cfg +
                              " --seconds 60 --out '" + dir.Path() + "' >/dev/null 2>&1")
                                 .c_str()),
                 0);
        // Renaming the recording to rec gives it the base name shared by rec.slp and rec.EVE, the
        // files looked for beside it.
        std::filesystem::rename(dir.File("Subject1.ODF"), dir.File("rec.ODF"));
        const std::string slp = dir.File("rec.slp"), eve = dir.File("rec.EVE"), odf = dir.File("rec.ODF");
        TScriptedPrompt prompt;
        TFileDialog open(TFileDialog::TKind::Open, nullptr), save(TFileDialog::TKind::Save, nullptr);
        TStimSumForm form(prompt, &open, &save);
        form.SetMode(2);
        struct TCase {
            const char* Name;
            std::size_t Epochs;
            std::vector<int> Events;
            std::string Says;  // empty: read
        };
        // 60 s at 10 s per epoch gives 6 epochs. The first case fits exactly, with an event at the
        // last second. The second has an event at 7200 s, past the end, and the third has 60
        // epochs. An empty Says marks the case that must open without a prompt.
        const TCase cases[] = {
            {"its own files", 6, {10, 60}, ""},
            {"a longer recording's events", 6, {10, 7200},
             "Cannot open event file\nThe event file " + eve + " holds an event at second 7200, past the end of the "
             "recording " + odf + " (60 s): it was made from another recording."},
            {"a longer recording's score", 60, {10, 60},
             "Cannot open score file\nThe Score file " + slp + " holds 60 epochs of 10 s, more than the recording " +
                 odf + " has (6): it was made from another recording. Move it aside to score this recording anew."},
        };
        for (const TCase& c : cases) {
            WriteBytes(slp, ScoreBytes(std::vector<std::uint8_t>(c.Epochs, 2)));
            WriteBytes(eve, EventBytes(c.Events));
            prompt.Asked.clear();
            open.ScriptNextPath(QString::fromStdString(slp));
            form.OpenBitBtnClick();
            // The command says the same, on one line, and exits 1.
            const std::string err = dir.File("err.txt");
            // Runs the same check from the command line on the ODF, discarding stdout and keeping
            // stderr in err.txt. std::system returns a wait status, so WEXITSTATUS from sys/wait.h
            // extracts the exit code.
            const int status = std::system((cli + " stim-summary '" + odf + "' --block-minutes 10 >/dev/null 2>'" + err +
                                            "'")
                                               .c_str());
            if (c.Says.empty()) {
                QVERIFY2(prompt.Asked.empty(), c.Name);
                QVERIFY(form.Summary().EventsLoaded());
                QVERIFY(form.SummaryButton->isEnabled());
                QCOMPARE(WEXITSTATUS(status), 0);
                continue;
            }
            QVERIFY2(!prompt.Asked.empty(), c.Name);
            QCOMPARE(prompt.Asked[0].Title, std::string("Error message"));
            QCOMPARE(prompt.Asked[0].Text, c.Says);
            QVERIFY(!form.SummaryButton->isEnabled());
            QCOMPARE(WEXITSTATUS(status), 1);
            std::string line = c.Says;
            // The command prints the dialog's text on one line. The newline, present in both
            // refusing cases, becomes a colon and space, after the program-name prefix.
            line.replace(line.find('\n'), 1, ": ");
            QCOMPARE(ReadAll(err), "korvalin-cli: " + line + "\n");
        }
    }

    void MainWindowUtilityItems() {
        TMainForm main;
        // All four Utility actions are enabled on a fresh main window. SEF List shows the shared
        // list form in SEF mode, kept on top, and Stimulation Data opens its window 1000 pixels
        // wide.
        for (const char* name : {"ScoreListAction", "SEFListAction", "StimulationDataAction", "GroupFFTAction"})
            QVERIFY2(main.Action(name)->isEnabled(), name);
        main.Action("SEFListAction")->trigger();
        QVERIFY(main.ScoreListForm()->isVisible());
        QVERIFY(main.ScoreListForm()->SEFCheckBox->isChecked());
        QCOMPARE(main.ScoreListForm()->windowTitle(), QString("SEF List"));
        QVERIFY(main.ScoreListForm()->windowFlags() & Qt::WindowStaysOnTopHint);
        main.Action("StimulationDataAction")->trigger();
        QVERIFY(main.StimSumForm()->isVisible());
        QCOMPARE(main.StimSumForm()->width(), 1000);
    }

    void Pictures() {
        const QString shots = qEnvironmentVariable("KORVALIN_SHOTS_DIR");
        // Pictures are written only when KORVALIN_SHOTS_DIR is set, and the folder is created if
        // needed. The data mirrors the stimulation test without code-3 epochs.
        if (shots.isEmpty()) QSKIP("KORVALIN_SHOTS_DIR is not set");
        QDir().mkpath(shots);
        TTempDir dir;
        std::vector<std::uint8_t> epochs(1440, 2);
        for (int i = 0; i < 1440; i += 7) epochs[i] = 1;
        WriteBytes(dir.File("rec.slp"), ScoreBytes(epochs));
        WriteBytes(dir.File("rec.EVE"), EventBytes({100, 130, 200, 250, 5000, 9000}));
        TScriptedPrompt prompt;
        TFileDialog open(TFileDialog::TKind::Open, nullptr), save(TFileDialog::TKind::Save, nullptr);
        TScoreListForm list(prompt, &open, &save);
        open.ScriptNextPath(QString::fromStdString(kFixtures + "/two.PDD"));
        list.ShowAs(true);
        list.OpenBitBtnClick();
        TStimSumForm stim(prompt, &open, &save);
        stim.SetMode(2);
        open.ScriptNextPath(QString::fromStdString(dir.File("rec.slp")));
        stim.OpenBitBtnClick();
        stim.SummaryButtonClick();
        // processEvents lets layout settle after each resize and tab change before grab renders.
        // The width goes into each file name so the two sizes do not overwrite each other.
        for (const QSize size : {QSize(1024, 700), QSize(1920, 1040)}) {
            list.resize(size);
            QCoreApplication::processEvents();
            QVERIFY(list.grab().save(shots + "/sef_list_" + QString::number(size.width()) + ".png"));
            stim.resize(size);
            stim.show();
            for (int t = 0; t < 4; ++t) {
                stim.DataPageControl->setCurrentIndex(t);
                QCoreApplication::processEvents();
                QVERIFY(stim.grab().save(shots + "/stim_tab" + QString::number(t) + "_" + QString::number(size.width()) + ".png"));
            }
        }
    }
};

QTEST_MAIN(ListWindowsTest)
#include "ListWindowsTest.moc"
