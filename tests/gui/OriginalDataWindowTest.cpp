// The "Original Data" window: its controls and defaults, the radio buttons
// that enable Append, opening a recording, outputs through the shared file
// dialogs with the progress bar and the messages, and the main window's
// menu item. Pictures at 1024 x 700 and maximised are saved when
// KORVALIN_SHOTS_DIR names a folder.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <chrono>
#include <map>
#include <filesystem>
#include <thread>

#include "../core/common/CliRun.h"
#include "../core/common/ScriptedPrompt.h"
#include "../core/common/TempDir.h"
#include "app/MainUnit.h"
#include "exports/ExportTexts.h"
#include "recording/RecordingLock.h"
#include "summaries/OriginalDataListUnit.h"
#include "summaries/ScoreListUnit.h"
#include "widgets/FileDialog.h"
#include "widgets/MessagePrompt.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// Builds the path of a file in the exports folder under the fixtures directory that
// KORVALIN_FIXTURES names at build time.
QString Fixture(const char* name) { return QString(KORVALIN_FIXTURES) + "/exports/" + name; }

// Reads the whole file as raw bytes; a missing or unreadable file gives an empty string, so byte
// comparisons against it fail rather than throw.
std::string ReadAll(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Ticks the channels `ticked` (from 0) and clears the others.
void Tick(TOriginalDataListForm& f, const std::vector<int>& ticked) {
    // Each row is checked only if its index is in `ticked`, so an empty list clears every channel
    // and indices past the end of the list are ignored.
    for (int i = 0; i < f.ChannelCheckListBox()->count(); ++i)
        f.ChannelCheckListBox()->item(i)->setCheckState(std::find(ticked.begin(), ticked.end(), i) != ticked.end()
                                                             ? Qt::Checked
                                                             : Qt::Unchecked);
}

// Bundles a form with a scripted prompt and two scripted file dialogs. Prompt, Open and Save are
// declared before Form because members are built in declaration order and the form is handed
// references to them.
struct TRig {
    // Records every question the form asks (Asked) and answers from its Answers list; tests clear
    // Asked before a step so they can count questions.
    TScriptedPrompt Prompt;
    TFileDialog Open{TFileDialog::TKind::Open, nullptr};
    TFileDialog Save{TFileDialog::TKind::Save, nullptr};
    TOriginalDataListForm Form{nullptr, Prompt, Open, Save};
    // Scripts the path the open dialog will return, then runs the form's own open action; the
    // result is whether the form's data ended up open, so a failing open returns false instead of
    // aborting.
    bool OpenFile(const QString& path) {
        Open.ScriptNextPath(path);
        Form.OpenOriginalData();
        return Form.Data().IsOpen();
    }
    // Extracts the first channel of the open recording to a new ODF file `out`.
    std::string ExtractFirstChannel(const QString& out) {
        // Only channel 0 is ticked here and nothing is cleared, so any channels ticked earlier
        // stay ticked.
        Form.ChannelCheckListBox()->item(0)->setCheckState(Qt::Checked);
        // ODF output is chosen so the file written is a recording that later steps can append to.
        Form.ODFRadioButton()->click();
        Save.ScriptNextPath(out);
        Form.ExtractSelected();
        return ReadAll(out);
    }
};

// A user who reads the re-record question for a while before answering it.
struct TSlowPrompt : TScriptedPrompt {
    // Delays only the re-record question, recognised by " Overwrite?" in its text, by just over a
    // second, so the question and the moving of files happen at clock readings more than a second
    // apart; every other question is answered at once.
    TPromptAnswer Ask(const std::string& title, const std::string& text, TPromptButtons buttons) override {
        if (text.find(" Overwrite?") != std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        return TScriptedPrompt::Ask(title, text, buttons);
    }
};

}  // namespace

class OriginalDataWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Checks the state of a freshly built form with nothing open: only Open, Header and Delete are
    // usable, and the time fields show their starting values.
    void ControlsAndDefaults() {
        TRig rig;
        auto& f = rig.Form;
        // The trailing space is part of the expected title before anything is opened; after
        // closing a recording the title is expected without it.
        QCOMPARE(f.windowTitle(), QString("Original Data "));
        QVERIFY(f.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(f.OpenButton()->text(), QString("Open"));
        QCOMPARE(f.CloseButton()->text(), QString("Close"));
        QCOMPARE(f.ExtractButton()->text(), QString("Extract"));
        QCOMPARE(f.AppendButton()->text(), QString("Append"));
        QCOMPARE(f.HeaderButton()->text(), QString("Header"));
        QCOMPARE(f.DeleteButton()->text(), QString("Delete"));
        QVERIFY(f.OpenButton()->isEnabled());
        QVERIFY(!f.CloseButton()->isEnabled());
        QVERIFY(!f.ExtractButton()->isEnabled());
        QVERIFY(!f.AppendButton()->isEnabled());
        QVERIFY(f.HeaderButton()->isEnabled());
        QVERIFY(f.DeleteButton()->isEnabled());
        // Per time field: the starting length and end value, and the upper bound of each spin box.
        // Index 3 is the seconds field, as the append test's "30 s added" shows.
        const int length[4] = {1, 0, 0, 0}, maxima[4] = {100, 24, 59, 59};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(f.LengthEdit(i)->value(), length[i]);
            QVERIFY(f.LengthEdit(i)->isReadOnly());
            QCOMPARE(f.StartEdit(i)->value(), 0);
            QCOMPARE(f.EndEdit(i)->value(), length[i]);
            QCOMPARE(f.StartEdit(i)->minimum(), 0);
            QCOMPARE(f.StartEdit(i)->maximum(), maxima[i]);
            QCOMPARE(f.EndEdit(i)->maximum(), maxima[i]);
        }
        QCOMPARE(f.ODFRadioButton()->text(), QString("ODF File"));
        // The two spaces are part of the expected caption.
        QCOMPARE(f.DataRadioButton()->text(), QString("Data  File"));
        QCOMPARE(f.TextRadioButton()->text(), QString("Text File"));
        QCOMPARE(f.EDFRadioButton()->text(), QString("EDF File"));
        QCOMPARE(f.RSPRadioButton()->text(), QString("Special RSP File"));
        // EDF output is the default choice, which is why Append starts disabled.
        QVERIFY(f.EDFRadioButton()->isChecked());
        QCOMPARE(f.CountLabel()->text(), QString("Label"));
        QCOMPARE(f.ProgressBar()->value(), 0);
        QCOMPARE(f.ProgressBar()->maximum(), 100);
        QCOMPARE(f.ChannelCheckListBox()->count(), 0);
        for (const char* title : {"Original Recording Length", "Extraction Start ", "Extraction End ", "Output File Type"}) {
            bool found = false;
            // The group boxes carry no object names here, so each is found by its title among all
            // the form's group boxes.
            for (QGroupBox* g : f.findChildren<QGroupBox*>()) found |= g->title() == title;
            QVERIFY2(found, title);
        }
        // Only the existence of a child named "Button2" is checked, not its type or text.
        QVERIFY(f.findChild<QObject*>("Button2") != nullptr);
    }

    // The sequence shows that ODF enables Append, Data, Text and EDF disable it, and RSP leaves it
    // as it was: after ODF it stays on, after Data it stays off.
    void RadioButtonsEnableAndDisableAppend() {
        TRig rig;
        auto& f = rig.Form;
        struct TStep {
            QRadioButton* Radio;
            bool Append;
        };
        const TStep steps[] = {{f.ODFRadioButton(), true},   {f.RSPRadioButton(), true}, {f.DataRadioButton(), false},
                               {f.RSPRadioButton(), false},  {f.ODFRadioButton(), true}, {f.TextRadioButton(), false},
                               {f.ODFRadioButton(), true},   {f.EDFRadioButton(), false}};
        for (const auto& s : steps) {
            // click() goes through the button's signals, so the form's own handlers run as for a
            // user.
            s.Radio->click();
            QCOMPARE(f.AppendButton()->isEnabled(), s.Append);
        }
    }

    void OpeningShowsLengthAndChannels() {
        TRig rig;
        // The shared dialog's filter and default extension are set to other values first, so the
        // test can tell whether opening puts them back afterwards.
        rig.Open.Filter = "Other (*.x)|*.x";
        rig.Open.DefaultExt = "*.x";
        QVERIFY(rig.OpenFile(Fixture("stim.ODF")));
        auto& f = rig.Form;
        QCOMPARE(f.windowTitle(), "Original Data - " + Fixture("stim.ODF"));
        QCOMPARE(rig.Open.Filter, QString("Other (*.x)|*.x"));  // restored after opening
        QCOMPARE(rig.Open.DefaultExt, QString("*.x"));
        // After opening stim.ODF the length fields hold the recording's length, and the end fields
        // follow it, so the whole recording is selected.
        const int length[4] = {0, 0, 1, 0};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(f.LengthEdit(i)->value(), length[i]);
            QCOMPARE(f.EndEdit(i)->value(), length[i]);
        }
        // The first field's upper bound shrinks to the recording's length, so an end beyond the
        // recording cannot be entered.
        QCOMPARE(f.EndEdit(0)->maximum(), 0);
        QCOMPARE(f.ChannelCheckListBox()->count(), 3);
        QCOMPARE(f.ChannelCheckListBox()->item(0)->text(), QString("EEG"));
        QCOMPARE(f.ChannelCheckListBox()->item(1)->text(), QString("TMP"));
        QCOMPARE(f.ChannelCheckListBox()->item(2)->text(), QString("EMG"));
        QVERIFY(f.CloseButton()->isEnabled());
        QVERIFY(f.ExtractButton()->isEnabled());
        // Extract is enabled but Append still follows the output kind, and the default EDF keeps
        // it off.
        QVERIFY(!f.AppendButton()->isEnabled());  // "EDF File" is checked

        // Closing clears the title suffix and disables the buttons that need a recording.
        f.CloseOriginalData();
        QCOMPARE(f.windowTitle(), QString("Original Data"));
        QVERIFY(!f.CloseButton()->isEnabled());
        QVERIFY(!f.ExtractButton()->isEnabled());

        // A missing file leaves no recording open and reports the failure through the prompt
        // rather than a thrown error.
        QVERIFY(!rig.OpenFile(Fixture("missing.ODF")));
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Error message"));
        QCOMPARE(rig.Prompt.Asked.back().Text, std::string(kCannotOpenOriginalData));
    }

    // "Special RSP File" takes one 16-bit channel: the window says so while
    // the ticked channels are anything else (stim.ODF: EEG and EMG 16-bit,
    // TMP 32-bit float).
    void RspOutputSaysItTakesOneSixteenBitChannel() {
        // The notice label is checked with isVisibleTo(&f) because the form itself is never shown
        // in this test, so isVisible() would be false throughout.
        TRig rig;
        QVERIFY(rig.OpenFile(Fixture("stim.ODF")));
        auto& f = rig.Form;
        struct TStep {
            QRadioButton* Kind;
            std::vector<int> Ticked;
            // Each step picks an output kind, sets the ticked channels, and names the notice text
            // expected, or nullptr where the label must be hidden.
            const char* Notice;  // nullptr: no notice
        } const steps[] = {
            {f.EDFRadioButton(), {0, 2}, nullptr},
            {f.RSPRadioButton(), {0, 2}, kRspOneChannel},
            {f.RSPRadioButton(), {0}, nullptr},
            {f.RSPRadioButton(), {2}, nullptr},
            {f.RSPRadioButton(), {1}, kRspIntegerOnly},
            {f.RSPRadioButton(), {}, kRspOneChannel},
            {f.RSPRadioButton(), {0, 1, 2}, kRspOneChannel},
            {f.TextRadioButton(), {0, 1, 2}, nullptr},
        };
        // Channel 0 or 2 alone satisfies the RSP output; channel 1 alone gives the integer-only
        // notice; zero or all three give the one-channel notice; other output kinds never show it.
        for (const TStep& s : steps) {
            s.Kind->click();
            Tick(f, s.Ticked);
            // Names the output kind and channel count in the failure message so a failing step can
            // be told apart.
            const QString what = s.Kind->text() + " with " + QString::number(s.Ticked.size()) + " channel(s)";
            QVERIFY2(f.RspNoticeLabel()->isVisibleTo(&f) == (s.Notice != nullptr), qPrintable(what));
            if (s.Notice) QCOMPARE(f.RspNoticeLabel()->text(), QString(s.Notice));
        }
        // Closing the recording hides the notice even though RSP is still the chosen output.
        f.CloseOriginalData();
        QVERIFY(!f.RspNoticeLabel()->isVisibleTo(&f));
    }

    // What an output cannot write is said before a file name is asked for:
    // no channel checked, the special RSP file with two channels, a range
    // that ends before it starts; the header takes no channel and asks.
    void ExtractRefusesBeforeAskingForAFile() {
        // Each step is expected to end with exactly one error question and no save dialog, since
        // every refusal must come before a file name is asked for.
        TRig rig;
        QVERIFY(rig.OpenFile(Fixture("stim.ODF")));
        auto& f = rig.Form;
        struct TStep {
            QRadioButton* Kind;
            std::vector<int> Ticked;
            int StartSecond;
            const char* Says;
        } const steps[] = {
            {f.EDFRadioButton(), {}, 0, kNoChannelChecked},
            {f.ODFRadioButton(), {}, 0, kNoChannelChecked},
            {f.DataRadioButton(), {}, 0, kNoChannelChecked},
            {f.TextRadioButton(), {}, 0, kNoChannelChecked},
            {f.RSPRadioButton(), {0, 2}, 0, kRspOneChannel},
            {f.EDFRadioButton(), {0}, 59, kEndBeforeStart},
        };
        for (const TStep& s : steps) {
            s.Kind->click();
            Tick(f, s.Ticked);
            // Every end field is set to 0 except the seconds field, set to 50; with the start
            // second at 59 in the last step, the range ends 9 s before it starts.
            for (int i = 0; i < 4; ++i) f.EndEdit(i)->setValue(i == 3 ? 50 : 0);
            f.StartEdit(3)->setValue(s.StartSecond);
            // ExecuteCount counts save dialogs shown; comparing it before and after the click
            // proves no dialog appeared.
            const int asked = rig.Save.ExecuteCount();
            rig.Prompt.Asked.clear();
            // If a dialog did appear, the empty scripted path cancels it, so a wrong step cannot
            // write a file.
            rig.Save.ScriptNextPath(QString());  // a dialog, were one shown, would be cancelled
            // A real mouse click on the button is used, so the button's clicked signal reaches the
            // form as for a user.
            QTest::mouseClick(f.ExtractButton(), Qt::LeftButton);
            QVERIFY2(rig.Save.ExecuteCount() == asked, s.Says);
            QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
            QCOMPARE(rig.Prompt.Asked[0].Text, std::string(s.Says));
            QCOMPARE(rig.Prompt.Asked[0].Title, std::string("Error message"));
        }
        // Append with nothing checked: the same, before its dialog.
        f.ODFRadioButton()->click();
        // Append with no channel ticked must also refuse before its dialog, so the count stays
        // where it was.
        const int asked = rig.Save.ExecuteCount();
        // The start is put back to 0 so the range is valid and only the empty channel list can
        // cause the refusal.
        f.StartEdit(3)->setValue(0);
        Tick(f, {});
        rig.Save.ScriptNextPath(QString());
        QTest::mouseClick(f.AppendButton(), Qt::LeftButton);
        QCOMPARE(rig.Save.ExecuteCount(), asked);
        // The header needs no channel: its dialog comes (and is cancelled).
        rig.Save.ScriptNextPath(QString());
        // The header output needs no channel, so with nothing ticked its dialog still comes and
        // the count rises by one.
        QTest::mouseClick(f.HeaderButton(), Qt::LeftButton);
        QCOMPARE(rig.Save.ExecuteCount(), asked + 1);
    }

    // Ticks channels 0 and 2 (EEG and EMG), starts at second 20, extracts to EDF and checks the
    // dialog settings, the finishing message, the counter, the progress bar and the written file.
    void ExtractWritesEdfAndReports() {
        TRig rig;
        TTempDir dir;
        QVERIFY(rig.OpenFile(Fixture("stim.ODF")));
        auto& f = rig.Form;
        f.ChannelCheckListBox()->item(0)->setCheckState(Qt::Checked);
        f.ChannelCheckListBox()->item(2)->setCheckState(Qt::Checked);
        f.StartEdit(3)->setValue(20);
        const QString out = QString::fromStdString(dir.File("Rat7.EDF"));
        rig.Save.ScriptNextPath(out);
        QTest::mouseClick(f.ExtractButton(), Qt::LeftButton);
        // The save dialog is set up for EDF by the extraction: its default extension and filter
        // name only EDF files.
        QCOMPARE(rig.Save.DefaultExt, QString("*.EDF"));
        QCOMPARE(rig.Save.Filter, QString("EDF File (*.EDF)|*.EDF"));
        QCOMPARE(rig.Save.FileName, out);
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Message"));
        QCOMPARE(rig.Prompt.Asked.back().Text, std::string(kExtractionFinished));
        // With two channels ticked the counter label reads "2" and the progress bar reaches its
        // maximum.
        QCOMPARE(f.CountLabel()->text(), QString("2"));
        QCOMPARE(f.ProgressBar()->value(), 100);
        const std::string edf = ReadAll(out);
        // Under the EDF standard the header is 256 bytes plus 256 per signal, so two signals give
        // the 768; the rest is the sample data written.
        QCOMPARE(edf.size(), std::size_t(768 + 4 * 2 * 2560));
        // Bytes 168 to 183 are the EDF start date and start time fields, compared as the 16
        // characters expected from the fixture.
        QCOMPARE(edf.substr(168, 16), std::string("05.03.0609.07.23"));
    }

    // Works on a copy of the fixture in a temporary folder, so the input file can be checked byte
    // for byte after each refused output.
    void OutputsThatWouldOverwriteTheInputAreRefused() {
        TRig rig;
        TTempDir dir;
        const QString copy = QString::fromStdString(dir.File("Rat7.ODF"));
        QVERIFY(QFile::copy(Fixture("stim.ODF"), copy));
        const std::string before = ReadAll(copy);
        QVERIFY(rig.OpenFile(copy));
        auto& f = rig.Form;
        f.ChannelCheckListBox()->item(0)->setCheckState(Qt::Checked);
        f.ODFRadioButton()->click();
        // The default name is the input's: refused, naming both, nothing written.
        const std::string refused = "Cannot write " + copy.toStdString() + ": it is " + copy.toStdString() +
                                    ", one of the files this run reads. Choose another file name.";
        // The name is given without extension; the dialog's FileName comes out as the input's full
        // name, so the extension is completed to .ODF before the clash is found.
        rig.Save.ScriptNextPath(QString::fromStdString(dir.File("Rat7")));
        f.ExtractSelected();
        QCOMPARE(rig.Save.FileName, copy);
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Error message"));
        QCOMPARE(rig.Prompt.Asked.back().Text, refused);
        rig.Save.ScriptNextPath(copy);
        // Append and Header with the input's own name are refused with the same text, and the file
        // stays as it was.
        f.AppendToOdf();
        rig.Save.ScriptNextPath(copy);
        f.WriteHeaderOnly();
        QCOMPARE(rig.Prompt.Asked.back().Text, refused);
        QCOMPARE(ReadAll(copy), before);
        // A refused output leaves the form ready: ODF is still chosen and Append stays enabled.
        QVERIFY(f.AppendButton()->isEnabled());
    }

    // A new recording ("ODF File", "Header") where one of that name is, or
    // files of one are, is a re-record: asked, naming them; Cancel touches
    // nothing, OK replaces it and moves its other files aside.
    void AnOdfOverARecordingIsAskedAboutAsARerecord() {
        // Runs once through ODF extraction and once through the header output, each with its own
        // form and folder, since both write a new recording.
        for (const bool header : {false, true}) {
            TRig rig;
            TTempDir dir;
            QVERIFY(rig.OpenFile(Fixture("stim.ODF")));
            auto& f = rig.Form;
            f.ChannelCheckListBox()->item(0)->setCheckState(Qt::Checked);
            f.ODFRadioButton()->click();
            const std::string target = dir.File("B.ODF");
            // A different recording is copied in as the target, so replacing it changes its bytes
            // in a way the test can see.
            QVERIFY(QFile::copy(Fixture("plain.ODF"), QString::fromStdString(target)));
            // Three other files of the same base name are made, each holding its own text, so each
            // moved file can later be matched to its source.
            for (const char* e : {".slp", ".PDD", ".EVE"}) {
                std::ofstream(dir.File(std::string("B") + e), std::ios::binary) << "B's " << e;
            }
            // Snapshots every file in the folder by name and content, to prove later that Cancel
            // touched nothing.
            std::map<std::string, std::string> before;
            for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
                before[e.path().filename().string()] = ReadAll(QString::fromStdString(e.path().string()));
            const auto run = [&] {
                rig.Save.ScriptNextPath(QString::fromStdString(target));
                if (header) f.WriteHeaderOnly();
                else f.ExtractSelected();
            };
            // The first run answers Cancel; the second run, with that answer used up, is expected
            // to go ahead and write.
            rig.Prompt.Answers = {TPromptAnswer::Cancel};
            run();
            QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
            const std::string& question = rig.Prompt.Asked[0].Text;
            QCOMPARE(rig.Prompt.Asked[0].Title, std::string("Message"));
            // rfind with position 0 checks the question starts with this sentence; each other file
            // must then appear on its own line with its new ".replaced-" name.
            QVERIFY2(question.rfind("The recording " + target + " exists. Overwrite?", 0) == 0, question.c_str());
            for (const char* e : {".slp", ".PDD", ".EVE"})
                QVERIFY2(question.find("\n" + dir.File(std::string("B") + e) + " becomes " + dir.File(std::string("B") + e) +
                                       ".replaced-") != std::string::npos,
                         question.c_str());
            std::map<std::string, std::string> after;
            for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
                after[e.path().filename().string()] = ReadAll(QString::fromStdString(e.path().string()));
            QVERIFY(after == before);  // cancelled: nothing touched

            rig.Prompt.Asked.clear();
            run();
            QCOMPARE(rig.Prompt.Asked.back().Text, std::string(kExtractionFinished));
            // The target's bytes now differ from plain.ODF, so it was replaced rather than kept.
            QVERIFY(ReadAll(QString::fromStdString(target)) != before.at("B.ODF"));
            // Its other files are aside, byte for byte; the notice said where.
            std::size_t aside = 0;
            for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
                const std::string name = e.path().filename().string();
                // Only files whose names contain ".replaced-" count; each must hold the bytes of
                // the file whose name is the part before that suffix.
                if (name.find(".replaced-") == std::string::npos) continue;
                ++aside;
                QCOMPARE(ReadAll(QString::fromStdString(e.path().string())), before.at(name.substr(0, name.find(".replaced-"))));
            }
            // Exactly the three other files were moved aside, and none is left under its old name.
            QCOMPARE(aside, std::size_t(3));
            for (const char* e : {".slp", ".PDD", ".EVE"}) QVERIFY(!QFile::exists(QString::fromStdString(dir.File(std::string("B") + e))));
            QVERIFY(rig.Prompt.Asked.size() >= 3);
            // The last question is the finishing message, so the notice of where the files went is
            // the one before it.
            const std::string& notice = rig.Prompt.Asked[rig.Prompt.Asked.size() - 2].Text;
            QVERIFY2(notice.find(dir.File("B.slp") + " is now " + dir.File("B.slp") + ".replaced-") != std::string::npos,
                     notice.c_str());
        }
    }

    // "Append" adds to the chosen file: its dialog does not ask to replace
    // it; an existing file is asked about as what happens to it (Cancel
    // writes nothing), a new one is created without a question.
    void AppendAsksWhatItDoes() {
        // Makes an ODF file with the first channel, then appends to it twice and once to a new
        // name, checking questions, file contents and the dialog's state after each.
        TRig rig;
        TTempDir dir;
        QVERIFY(rig.OpenFile(Fixture("stim.ODF")));
        auto& f = rig.Form;
        const QString out = QString::fromStdString(dir.File("Cut.ODF"));
        const std::string extracted = rig.ExtractFirstChannel(out);
        // Extract replaces its output, so its save dialog confirms overwriting; the append dialog
        // below must not.
        QVERIFY(rig.Save.LastConfirmedOverwrite());  // Extract replaces: the dialog asks
        QVERIFY(!extracted.empty());

        rig.Prompt.Asked.clear();
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        rig.Save.ScriptNextPath(out);
        f.AppendToOdf();
        QVERIFY(!rig.Save.LastConfirmedOverwrite());
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
        QCOMPARE(rig.Prompt.Asked[0].Title, std::string("Message"));
        // The append question is built by AppendQuestion from the path and must not offer to
        // replace the file.
        QCOMPARE(rig.Prompt.Asked[0].Text, AppendQuestion(out.toStdString()));
        QVERIFY(rig.Prompt.Asked[0].Text.find("replace it?") == std::string::npos);
        QCOMPARE(ReadAll(out), extracted);  // cancelled: nothing written
        // Append changes the shared dialog's overwrite confirmation and title only for its own
        // use, so both are found back as they were.
        QVERIFY(rig.Save.ConfirmOverwrite);  // the shared dialog is left as it was
        QVERIFY(rig.Save.Title.isEmpty());

        rig.Prompt.Asked.clear();
        rig.Save.ScriptNextPath(out);
        f.AppendToOdf();
        // The second append, with no Cancel left, asks the same question first and ends with the
        // finishing message.
        QCOMPARE(rig.Prompt.Asked.front().Text, AppendQuestion(out.toStdString()));
        QCOMPARE(rig.Prompt.Asked.back().Text, std::string(kExtractionFinished));
        const std::string appended = ReadAll(out);
        QCOMPARE(appended.substr(0, extracted.size()), extracted);  // kept, and the blocks again behind it
        // The appended part is the extracted file minus its header, so header length is extracted
        // size minus the added size: with 1000 bytes extracted and 1800 after, 800 were added and
        // the header is 200 bytes.
        const std::size_t header = extracted.size() - (appended.size() - extracted.size());
        QVERIFY(appended.size() > extracted.size());
        // The bytes added must equal the extracted file after its header, that is, the same blocks
        // once more.
        QCOMPARE(appended.substr(extracted.size()), extracted.substr(header));

        rig.Prompt.Asked.clear();
        const QString fresh = QString::fromStdString(dir.File("New.ODF"));
        rig.Save.ScriptNextPath(fresh);
        f.AppendToOdf();
        // A name with no file behind it gets no question: the only message is the finishing one,
        // and the file is created.
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
        QCOMPARE(rig.Prompt.Asked[0].Text, std::string(kExtractionFinished));
        QVERIFY(QFile::exists(fresh));
    }

    // The names the re-record question gives the earlier files are the
    // names they are moved to, however long the question was read.
    void FilesMovedAsideTakeTheNamesTheQuestionGave() {
        // Builds the form by hand because the slow prompt has to take the place of the rig's
        // scripted one.
        TSlowPrompt prompt;
        TFileDialog open{TFileDialog::TKind::Open, nullptr};
        TFileDialog save{TFileDialog::TKind::Save, nullptr};
        TOriginalDataListForm f{nullptr, prompt, open, save};
        open.ScriptNextPath(Fixture("stim.ODF"));
        f.OpenOriginalData();
        QVERIFY(f.Data().IsOpen());
        TTempDir dir;
        f.ChannelCheckListBox()->item(0)->setCheckState(Qt::Checked);
        f.ODFRadioButton()->click();
        const std::string target = dir.File("B.ODF");
        QVERIFY(QFile::copy(Fixture("plain.ODF"), QString::fromStdString(target)));
        // Only one other file is made, with known text, so the moved copy can be found and
        // checked.
        std::ofstream(dir.File("B.slp"), std::ios::binary) << "B's scores";
        save.ScriptNextPath(QString::fromStdString(target));
        f.ExtractSelected();
        QVERIFY(!prompt.Asked.empty());
        const std::string& question = prompt.Asked[0].Text;
        const std::string said = "\n" + dir.File("B.slp") + " becomes ";
        const std::size_t at = question.find(said);
        QVERIFY2(at != std::string::npos, question.c_str());
        // Cuts the new name out of the question: it starts right after "<name> becomes " and runs
        // to the next newline, searched from at + 1 to skip the newline that begins the match.
        const std::string aside = question.substr(at + said.size(), question.find('\n', at + 1) - at - said.size());
        // The name read from the question, taken before the one-second pause, must be the name the
        // file actually carries now.
        QVERIFY2(QFile::exists(QString::fromStdString(aside)), aside.c_str());
        QCOMPARE(ReadAll(QString::fromStdString(aside)), std::string("B's scores"));
        QCOMPARE(prompt.Asked.back().Text, std::string(kExtractionFinished));
    }

    // Nothing is appended to a recording open in a Score window (or a
    // command): refused by name before the question, the file untouched;
    // once it is closed there, the append is asked about as before.
    void AppendToARecordingOpenForScoringIsRefusedFirst() {
        TRig rig;
        TTempDir dir;
        QVERIFY(rig.OpenFile(Fixture("stim.ODF")));
        auto& f = rig.Form;
        const QString out = QString::fromStdString(dir.File("Cut.ODF"));
        const std::string extracted = rig.ExtractFirstChannel(out);
        QVERIFY(!extracted.empty());

        // Holding the lock on the output, as a Score window would, must make the append fail
        // before its question is asked.
        TRecordingLock window;  // as a Score window holds the recording it shows
        QVERIFY(window.Acquire(out.toStdString()).Ok);
        rig.Prompt.Asked.clear();
        rig.Save.ScriptNextPath(out);
        f.AppendToOdf();
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
        QCOMPARE(rig.Prompt.Asked[0].Title, std::string("Error message"));
        const std::string& refusal = rig.Prompt.Asked[0].Text;
        // The refusal must begin with the file's name and say that nothing was changed; the file's
        // bytes are then compared to confirm it.
        QVERIFY2(refusal.rfind(out.toStdString() + " is open in a Score window or command", 0) == 0, refusal.c_str());
        QVERIFY2(refusal.find("nothing was changed") != std::string::npos, refusal.c_str());
        QCOMPARE(ReadAll(out), extracted);

        // Once the lock is released the usual append question comes back, and Cancel again leaves
        // the file as it was.
        window.Release();
        rig.Prompt.Asked.clear();
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        rig.Save.ScriptNextPath(out);
        f.AppendToOdf();
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
        QCOMPARE(rig.Prompt.Asked[0].Text, AppendQuestion(out.toStdString()));
        QCOMPARE(ReadAll(out), extracted);
    }

    // An append to a recording whose spectra fit it says, before anything is
    // written, when they would no longer fit it afterwards (readers refuse
    // them until Auto FFT runs again); a range of less than an epoch keeps
    // them whole and is asked about as any append.
    void AppendSaysWhenTheSpectraWouldNoLongerFit() {
        // Builds the recording with the command-line program: a one-subject set-up, a 60 s
        // recording and its spectra, all run from a scratch folder.
        TTempDir dir, scratch;
        const std::string config = dir.File("set-up.cfg");
        QCOMPARE(RunProgram(KORVALIN_CLI, "new-config --subjects 1 " + ShellQuote(config), scratch.Path()).Exit, 0);
        QCOMPARE(RunProgram(KORVALIN_CLI, "record " + ShellQuote(config) + " --seconds 60 --out " + ShellQuote(dir.Path()),
                            scratch.Path()).Exit, 0);
        const std::string target = dir.File("Subject1.ODF"), spectra = dir.File("Subject1.PDD");
        // The spectra split the 60 s recording into 6 epochs of 10 s, which the expected warning
        // states.
        QCOMPARE(RunProgram(KORVALIN_CLI, "spectra " + ShellQuote(target), scratch.Path()).Exit, 0);  // 6 epochs of 10 s
        const std::string source = scratch.File("Source.ODF");
        // The source is a copy of the target in the scratch folder, so the recording opened and
        // the recording appended to are different files.
        QVERIFY(QFile::copy(QString::fromStdString(target), QString::fromStdString(source)));
        const std::string before = ReadAll(QString::fromStdString(target));
        struct TCase {
            int EndSeconds;  // the range appended: from 0 to this
            bool Warned;
        };
        // 30 s added makes 90 s, or 9 epochs, so the spectra no longer fit and the warning is
        // added; 5 s is less than one 10 s epoch, so the plain append question is expected.
        for (const TCase c : {TCase{30, true}, TCase{5, false}}) {
            TRig rig;
            QVERIFY(rig.OpenFile(QString::fromStdString(source)));
            auto& f = rig.Form;
            Tick(f, {0, 1});
            f.ODFRadioButton()->click();
            // Every end field but the seconds field is zeroed, so the range appended runs from 0
            // to EndSeconds seconds.
            for (int i = 0; i < 3; ++i) f.EndEdit(i)->setValue(0);
            f.EndEdit(3)->setValue(c.EndSeconds);
            rig.Prompt.Answers = {TPromptAnswer::Cancel};
            rig.Save.ScriptNextPath(QString::fromStdString(target));
            f.AppendToOdf();
            QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
            const std::string& question = rig.Prompt.Asked[0].Text;
            if (c.Warned) {
                // The warning follows the usual append text after a blank line and states the
                // spectrum file, the old and new epoch counts and the seconds added.
                QCOMPARE(question, AppendText(target) + "\n\n" + spectra + " holds the spectra of its 6 epochs of 10 s. "
                                   "With the 30 s added the recording has 9 epochs: the FFT file would no longer fit it, "
                                   "and every reader of the recording would refuse it until Auto FFT runs again. "
                                   "Append anyway?");
            } else {
                QCOMPARE(question, AppendQuestion(target));
            }
            QCOMPARE(ReadAll(QString::fromStdString(target)), before);  // cancelled: nothing written
        }
    }

    // A name the shared dialog keeps from another use is not offered in a
    // dialog of another kind of file: only its folder is.
    void StaleNamesAreNotOffered_data() {
        // Each row gives a name the dialog kept, the filter of the new dialog, and what Suggestion
        // is expected to offer.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("offered");
        const QString pdd = "PDD File (*.PDD)|*.PDD|FFT File (*.FFT)|*.FFT";
        // The rows show the rule: a name whose extension matches any filter pattern, compared
        // without regard to case, is offered whole; one that matches none is cut to its folder.
        QTest::newRow(".dat in a .PDD dialog") << "/data/small.dat" << pdd << "/data";
        QTest::newRow(".pdd in a .PDD dialog") << "/data/rat1.pdd" << pdd << "/data/rat1.pdd";
        QTest::newRow("second filter") << "/data/rat1.FFT" << pdd << "/data/rat1.FFT";
        // A name without an extension, a filter with *.*, and an empty filter all keep the whole
        // name.
        QTest::newRow("no extension") << "/data/RAT1" << "ODF File (*.ODF)|*.ODF" << "/data/RAT1";
        QTest::newRow("all files") << "/data/small.dat" << "Text (*.txt)|*.txt|All (*.*)|*.*" << "/data/small.dat";
        // A bare name that does not match has no folder to fall back to, so nothing is offered.
        QTest::newRow("bare name") << "small.dat" << pdd << "";
        QTest::newRow("no filter") << "/data/small.dat" << "" << "/data/small.dat";
    }
    void StaleNamesAreNotOffered() {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(QString, offered);
        // Suggestion is called directly, with no dialog shown, so each row tests only the name
        // rule.
        QCOMPARE(TFileDialog::Suggestion(name, filter), offered);
    }

    // The ".dat" copy leaves its name in the main window's open dialog; the
    // SEF list's ".PDD" dialog then opens in that folder without it.
    void TheDatCopyNameStaysOutOfTheSpectrumDialog() {
        // Uses the whole main window so its shared open dialog carries a name from one use to the
        // next.
        TMainForm main;
        main.MessagePrompt().Script();  // questions answered OK
        TTempDir dir;
        const QString small = QString::fromStdString(dir.File("small.dat"));
        // A 2048-byte file stands as the .dat input; DropAlternateBlocks reads it through the open
        // dialog and writes half.dat through the save dialog.
        std::ofstream(small.toStdString(), std::ios::binary) << std::string(2048, 'x');
        main.OpenDialog().ScriptNextPath(small);
        main.SaveDialog().ScriptNextPath(QString::fromStdString(dir.File("half.dat")));
        main.OriginalDataListForm()->DropAlternateBlocks();
        // After the copy, the open dialog still holds the .dat name, which the following dialog
        // must not offer.
        QCOMPARE(main.OpenDialog().FileName, small);
        main.SEFListClick();
        main.OpenDialog().ScriptNextPath("");  // cancelled
        main.ScoreListForm()->OpenBitBtnClick();
        // The score list's dialog is cancelled, and what it was given to show is only the folder.
        QCOMPARE(main.OpenDialog().LastSuggestion(), QString::fromStdString(dir.Path()));
    }

    void CancelStopsALongOutput() {
        TRig rig;
        TTempDir dir;
        QVERIFY(rig.OpenFile(Fixture("stim.ODF")));
        auto& f = rig.Form;
        f.ChannelCheckListBox()->item(0)->setCheckState(Qt::Checked);
        f.DataRadioButton()->click();
        const QString out = QString::fromStdString(dir.File("Rat7.DAT"));
        rig.Save.ScriptNextPath(out);
        // Cancel is pressed as soon as events are handled: after the first block.
        bool wasRunning = false;
        // A zero-delay timer runs only when events are processed, which happens once the output is
        // under way, so Running() and an enabled Cancel button can be seen then.
        QTimer::singleShot(0, &f, [&] {
            wasRunning = f.Running() && f.CancelButton()->isEnabled();
            f.CancelButton()->click();
        });
        // Data output is chosen for its length; ExtractSelected returns only after the cancel is
        // handled.
        f.ExtractSelected();
        QCOMPARE(rig.Prompt.Asked.back().Text, std::string(kExtractionCancelled));
        QVERIFY(wasRunning);
        // A cancelled output leaves no partial file, and Cancel is disabled again when the run
        // stops.
        QVERIFY(!QFile::exists(out));
        QVERIFY(!f.CancelButton()->isEnabled());
    }

    void MainWindowMenuShowsTheWindow() {
        TMainForm main;
        // The action is found by its object name; the window must stay hidden until it is
        // triggered.
        QAction* action = main.Action("OriginalDataAction");
        QVERIFY(action != nullptr);
        QVERIFY(action->isEnabled());
        QVERIFY(!main.OriginalDataListForm()->isVisible());
        action->trigger();
        QVERIFY(main.OriginalDataListForm()->isVisible());
    }

    void Shots() {
        const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR");
        // Without a folder to save into the test is skipped, not failed.
        if (dir.isEmpty()) QSKIP("KORVALIN_SHOTS_DIR is not set");
        TRig rig;
        QVERIFY(rig.OpenFile(Fixture("stim.ODF")));
        rig.Form.ChannelCheckListBox()->item(0)->setCheckState(Qt::Checked);
        rig.Form.ChannelCheckListBox()->item(2)->setCheckState(Qt::Checked);
        rig.Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.Form));
        // The first picture is at the form's own size, the second at 1024 x 700, the third
        // maximised after a short wait for the window manager to resize it.
        QVERIFY(rig.Form.grab().save(dir + "/originaldata.png"));
        rig.Form.resize(1024, 700);
        QVERIFY(rig.Form.grab().save(dir + "/originaldata_1024x700.png"));
        rig.Form.showMaximized();
        QTest::qWait(50);
        QVERIFY(rig.Form.grab().save(dir + "/originaldata_maximised.png"));
    }
};

// QTEST_MAIN supplies main(), creating the application object that widget tests need.
QTEST_MAIN(OriginalDataWindowTest)
#include "OriginalDataWindowTest.moc"
