// The online scoring criteria in the windows, in the orders a user meets
// them: a criteria file opened on the "Online Score" tab goes with the
// configuration saved next and comes back when it is opened again, and the
// run scores with it; "Save" writes what the editor shows; a criteria file
// gone at Open is told by name; a configuration save says when the criteria
// shown would not come back; criteria set by hand survive a run, an added
// subject and "Set 8"; the Parameter Monitor's lines show the threshold in
// force; the cells show their numbers whole; a configuration whose protocol
// file was not saved with it is refused by name.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <qcustomplot.h>

#include "RecordWindowRig.h"
#include "deprivation/CriteriaFile.h"
#include "deprivation/OnlineScorePage.h"
#include "deprivation/ParameterMonitor.h"
#include "deprivation/ProtocolFile.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"
#include "recording/ConfigurationFile.h"
#include "widgets/FileDialog.h"
#include "widgets/MessagePrompt.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

// Pictures for looking at the window, saved only when KORVALIN_SHOTS_DIR names a folder.
void SaveShot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR");
    if (!dir.isEmpty()) w->grab().save(dir + "/" + name);
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The High the online scorer used for state `state` and criteria column
// `column` of the subject it shows ("Pmax" of its grid).
std::string Pmax(TRecordRig& rig, int state, int column) {
    const auto& grid = rig.Daq->OnlineControl().ScoreGrid();
    const auto row = static_cast<std::size_t>((kParameterCount + 1) * state + column + 1);
    return row < grid.size() && grid[row].size() > 5 ? grid[row][5] : std::string("(no grid)");
}

// Whether a line edit shows its whole text: the text's width within the
// room its frame and margins leave (Qt's line edit keeps 2 pixels each side).
bool ShowsWhole(const QLineEdit* e) {
    QStyleOptionFrame option;
    option.initFrom(e);
    option.rect = e->contentsRect();
    option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
    const QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e).marginsRemoved(e->textMargins());
    return e->fontMetrics().horizontalAdvance(e->text()) <= room.width() - 4;
}

// A criteria file of the subjects' present criteria with one change:
// column 0's Wake High (every subject).
std::string WriteCriteria(TRecordRig& rig, const std::string& name, float wakeHigh) {
    std::vector<TFileConfig> subjects(rig.Setup().Subjects().size());
    for (std::size_t a = 0; a < subjects.size(); ++a) {
        subjects[a].AutoScores = rig.Setup().Subjects()[a].AutoScores;
        subjects[a].AutoScores[0].States[1].High = wakeHigh;
    }
    const std::string path = rig.Dir.File(name);
    return TCriteriaFile::Save(path, subjects) ? path : std::string("(not written)");
}

// Online Score > Open "Krit.ASC": the present criteria with a Wake High of 55.
std::string OpenKrit(TRecordRig& rig) {
    const std::string krit = WriteCriteria(rig, "Krit.ASC", 55.0f);
    rig.Main->OpenDialog().ScriptNextPath(QString::fromStdString(krit));
    return rig.Main->SDForm()->OnlineScorePage()->OpenCriteria() ? krit : std::string("(not opened)");
}

// A half-minute run of every subject.
void Run(TRecordRig& rig, const std::string& folder) {
    const QString path = QString::fromStdString(rig.Dir.File(folder));
    QVERIFY(QDir().mkpath(path));
    QVERIFY(rig.Daq->ExperimentPage()->SetFolder(path));
    rig.Prepare(30, TRecordRig::kInstant);
    rig.Daq->RunButtonClick();
    QVERIFY(rig.Daq->Recording());
    rig.Advance(6000);
}

}  // namespace

class SDFormCriteriaTest : public QObject {
    Q_OBJECT
private slots:
    // Online Score > Open Krit.ASC; File > Save As; "Default "; File > Open:
    // the editor, the subjects and the run are on Krit's criteria again.
    void TheCriteriaFileGoesWithItsConfiguration() {
        TRecordRig rig(4);
        rig.Main->MessagePrompt().Script();
        TSDForm* sd = rig.Main->SDForm();
        TOnlineScorePage* o = sd->OnlineScorePage();
        const std::string krit = OpenKrit(rig);
        QCOMPARE(o->HighEdit(0, 0)->text().trimmed(), QString("55.0"));
        const std::string cfg = rig.Dir.File("c.cfg");
        QVERIFY(rig.Daq->SaveConfigFile(cfg));
        QVERIFY(rig.Prompt.Asked.empty());
        const std::string text = Slurp(cfg + ".protocol");
        QVERIFY2(text.find("\ncriteria = Krit.ASC\n") != std::string::npos, text.c_str());

        QTest::mouseClick(o->findChild<QPushButton*>("DefaultButton"), Qt::LeftButton);
        QCOMPARE(o->HighEdit(0, 0)->text(), QString("45"));
        QCOMPARE(rig.Setup().Subjects()[2].AutoScores[0].States[1].High, 45.0f);
        QVERIFY(rig.Daq->LoadConfigFile(cfg));
        QVERIFY(rig.Prompt.Asked.empty());
        QCOMPARE(o->HighEdit(0, 0)->text().trimmed(), QString("55.0"));
        for (const auto& s : rig.Setup().Subjects()) QCOMPARE(s.AutoScores[0].States[1].High, 55.0f);
        sd->PageControl()->setCurrentIndex(1);
        SaveShot(sd, "sd_criteria_opened.png");
        // The Artifact High of 1000 whole, in every column that holds it.
        for (const int column : {0, 1}) {
            QCOMPARE(o->HighEdit(3, column)->text().trimmed(), QString("1000.0"));
            QVERIFY2(ShowsWhole(o->HighEdit(3, column)), qPrintable(o->HighEdit(3, column)->text()));
        }
        for (int column = 0; column < kParameterCount; ++column)
            for (int row = 0; row < kEditorRows; ++row)
                QVERIFY2(ShowsWhole(o->LowEdit(row, column)) && ShowsWhole(o->HighEdit(row, column)),
                         qPrintable(QString("row %1 column %2").arg(row).arg(column)));

        Run(rig, "run");
        QCOMPARE(Pmax(rig, 1, 0), std::string("55"));
        rig.Daq->StopButtonClick();
        // Saved again as it is: it still names Krit.ASC, with no question.
        rig.Prompt.Asked.clear();
        QVERIFY(rig.Daq->SaveConfigFile(cfg));
        QVERIFY(rig.Prompt.Asked.empty());
        QVERIFY(Slurp(cfg + ".protocol").find("\ncriteria = Krit.ASC\n") != std::string::npos);
    }

    // "Save" writes what the editor shows, "OK" or not; a cell that is no
    // number is refused and nothing is written.
    void SaveWritesWhatTheEditorShows() {
        TRecordRig rig(4);
        rig.Main->MessagePrompt().Script();
        TOnlineScorePage* o = rig.Main->SDForm()->OnlineScorePage();
        const QString keep = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(rig.Dir.Path()));
        o->HighEdit(0, 0)->setText("55");
        QVERIFY(o->SaveCriteria());
        const std::string path = rig.Dir.File(kCriteriaFileName);
        std::vector<TFileConfig> read(4);
        QVERIFY(TCriteriaFile::Load(path, read));
        for (int a = 0; a < 4; ++a) {
            QCOMPARE(read[static_cast<std::size_t>(a)].AutoScores[0].States[1].High, 55.0f);
            QCOMPARE(rig.Setup().Subjects()[static_cast<std::size_t>(a)].AutoScores[0].States[1].High, 55.0f);
        }
        const std::string before = Slurp(path);
        o->HighEdit(1, 2)->setText("nine");
        QVERIFY(!o->SaveCriteria());
        QDir::setCurrent(keep);
        QCOMPARE(rig.Main->MessagePrompt().Asked.back().Title, std::string("Error Message"));
        QCOMPARE(rig.Main->MessagePrompt().Asked.back().Text,
                 std::string("The criteria shown cannot be saved: Column 3, NREMS: \"35\" / \"nine\" is not a number."));
        QVERIFY(Slurp(path) == before);
    }

    // The criteria file a configuration names, gone at Open: said by name,
    // the protocol still taken, the built-in criteria in force and saved so.
    void ACriteriaFileGoneAtOpenIsTold() {
        TRecordRig rig(4);
        rig.Main->MessagePrompt().Script();
        TSDForm* sd = rig.Main->SDForm();
        TOnlineScorePage* o = sd->OnlineScorePage();
        const std::string krit = OpenKrit(rig);
        QVERIFY(sd->ChooseProtocol(TProtocolType::NREMSStim));
        const std::string cfg = rig.Dir.File("c.cfg");
        QVERIFY(rig.Daq->SaveConfigFile(cfg));
        std::filesystem::rename(krit, rig.Dir.File("elsewhere.ASC"));
        QVERIFY(sd->ChooseProtocol(TProtocolType::NoSD));
        QVERIFY(rig.Daq->LoadConfigFile(cfg));
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
        QCOMPARE(rig.Prompt.Asked[0].Title, std::string("Error Message"));
        QCOMPARE(rig.Prompt.Asked[0].Text,
                 cfg + ".protocol names a criteria file that cannot be used: Cannot open score criteria file " + krit +
                     ": No such file or directory. The online scoring uses the built-in criteria until a criteria "
                     "file is opened (\"Online Score\", \"Open\").");
        QCOMPARE(sd->Protocol().Type, TProtocolType::NREMSStim);
        QCOMPARE(o->HighEdit(0, 0)->text().trimmed(), QString("45.0"));
        for (const auto& s : rig.Setup().Subjects()) QCOMPARE(s.AutoScores[0].States[1].High, 45.0f);
        QVERIFY(rig.Daq->SaveConfigFile(cfg));
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
        QVERIFY(Slurp(cfg + ".protocol").find("\ncriteria = \n") != std::string::npos);
    }

    // A configuration save whose criteria would not come back asks first:
    // criteria changed after the file was read, or edits shown without "OK".
    void ASaveSaysWhenTheCriteriaWouldNotComeBack() {
        TRecordRig rig(4);
        rig.Main->MessagePrompt().Script();
        TOnlineScorePage* o = rig.Main->SDForm()->OnlineScorePage();
        const std::string krit = OpenKrit(rig);
        o->HighEdit(0, 0)->setText("60");
        QVERIFY(o->StoreCriteria());
        const std::string cfg = rig.Dir.File("c.cfg");
        const std::string tail = ". The configuration names " + krit +
                                 ", and opened again it scores with that file's criteria. To keep them, save them first "
                                 "(\"Online Score\", \"Save As\"). Save the configuration anyway?";
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        QVERIFY(!rig.Daq->SaveConfigFile(cfg));
        QCOMPARE(rig.Prompt.Asked.back().Title, std::string("Message"));
        QCOMPARE(rig.Prompt.Asked.back().Text,
                 "The online scoring criteria in force would not come back with the configuration: Subject 1, column "
                 "1, WAKE High: 60 here, 55 in " + krit + tail);
        QVERIFY(!std::filesystem::exists(cfg));
        QVERIFY(!std::filesystem::exists(cfg + ".protocol"));
        // An edit shown without "OK".
        o->HighEdit(0, 0)->setText("55");
        QVERIFY(o->StoreCriteria());
        o->LowEdit(2, 1)->setText("0.7");
        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        QVERIFY(!rig.Daq->SaveConfigFile(cfg));
        QCOMPARE(rig.Prompt.Asked.back().Text,
                 "The online scoring criteria in force would not come back with the configuration: the criteria "
                 "editor shows changes not applied with \"OK\"" + tail);
        // Saved into a criteria file of their own: no question, that file named.
        const std::string own = rig.Dir.File("own.ASC");
        rig.Main->SaveDialog().ScriptNextPath(QString::fromStdString(own));
        QVERIFY(o->SaveCriteriaAs());
        const std::size_t asked = rig.Prompt.Asked.size();
        QVERIFY(rig.Daq->SaveConfigFile(cfg));
        QCOMPARE(rig.Prompt.Asked.size(), asked);
        QVERIFY(Slurp(cfg + ".protocol").find("\ncriteria = own.ASC\n") != std::string::npos);
    }

    // Criteria set by hand are kept at Run, at an added subject and at
    // "Set 8" (every subject's own, not only what the editor shows); edits
    // shown without "OK" are applied at Run.
    void CriteriaSetByHandSurviveRunsAndSubjectChanges() {
        TRecordRig rig(4);
        rig.Main->MessagePrompt().Script();
        TOnlineScorePage* o = rig.Main->SDForm()->OnlineScorePage();
        const auto wakeHighs = [&rig] {
            std::vector<float> highs;
            for (const auto& s : rig.Setup().Subjects()) highs.push_back(s.AutoScores[0].States[1].High);
            return highs;
        };
        using V = std::vector<float>;
        o->HighEdit(0, 0)->setText("55");
        QVERIFY(o->StoreCriteria());
        // Subject 2 alone on 52, the editor back on subject 1.
        o->AllBox()->setChecked(false);
        o->SubjectSpinner()->setValue(2);
        QCOMPARE(o->HighEdit(0, 0)->text(), QString("55"));
        o->HighEdit(0, 0)->setText("52");
        QVERIFY(o->StoreCriteria());
        o->SubjectSpinner()->setValue(1);
        QCOMPARE(o->HighEdit(0, 0)->text(), QString("55"));
        QCOMPARE(wakeHighs(), (V{55, 52, 55, 55}));

        Run(rig, "first");
        QCOMPARE(Pmax(rig, 1, 0), std::string("55"));
        rig.Daq->StopButtonClick();
        QCOMPARE(wakeHighs(), (V{55, 52, 55, 55}));

        rig.Daq->ConfigurationPage()->AddSubjectClick();
        QCOMPARE(wakeHighs(), (V{55, 52, 55, 55, 45}));
        QCOMPARE(o->HighEdit(0, 0)->text(), QString("55"));

        rig.Daq->ConfigurationPage()->SetSubjects(8);
        QCOMPARE(wakeHighs(), (V{55, 52, 55, 55, 45, 45, 45, 45}));
        QCOMPARE(o->HighEdit(0, 0)->text(), QString("55"));

        // 57 shown for subject 1, not applied: the run scores subject 1 with 57.
        o->HighEdit(0, 0)->setText("57");
        Run(rig, "second");
        QCOMPARE(o->HighEdit(0, 0)->text(), QString("57"));
        QCOMPARE(Pmax(rig, 1, 0), std::string("57"));
        QCOMPARE(wakeHighs(), (V{57, 52, 55, 55, 45, 45, 45, 45}));
        rig.Daq->StopButtonClick();
    }

    // "Use New High Th": the current and the new line both on the threshold in force.
    void MonitorLinesShowTheThresholdInForce() {
        TRecordRig rig(4);
        rig.Main->MessagePrompt().Script();
        TOnlineScorePage* o = rig.Main->SDForm()->OnlineScorePage();
        TParameterMonitor* m = o->Monitor();
        m->ParameterBox()->setCurrentIndex(0);
        m->StateBox()->setCurrentIndex(1);  // Wake: 18 / 45
        const auto lineAt = [m](int k) { return m->Line(k)->data()->begin()->value; };
        QCOMPARE(lineAt(1), 45.0);
        QCOMPARE(lineAt(3), 45.0);
        // Typed in: the new line follows once the typing is done.
        m->NewMaxText()->setText("50");
        emit m->NewMaxText()->editingFinished();
        QCOMPARE(lineAt(3), 50.0);
        QCOMPARE(lineAt(1), 45.0);
        // Written without an end of typing (as a paste leaves it), then taken over.
        m->NewMaxText()->setText("55");
        QVERIFY(m->UseNewThreshold(true));
        QCOMPARE(lineAt(1), 55.0);
        QCOMPARE(lineAt(3), 55.0);
        QCOMPARE(m->MaxText()->text(), QString("55"));
        QCOMPARE(m->NewMaxText()->text(), QString("55"));
        QCOMPARE(o->HighEdit(0, 0)->text(), QString("55"));
        QCOMPARE(rig.Setup().Subjects()[0].AutoScores[0].States[1].High, 55.0f);
        QCOMPARE(m->HighBar()->value(), 160 - 55);
        // The low side the same way.
        m->NewMinText()->setText("20");
        QVERIFY(m->UseNewThreshold(false));
        QCOMPARE(lineAt(0), 20.0);
        QCOMPARE(lineAt(2), 20.0);
    }

    // A configuration beside a protocol file saved with another one: the
    // Record window's Open refuses the protocol, naming both files.
    void APairNotSavedTogetherIsRefusedAtOpen() {
        TRecordRig rig(4);
        rig.Main->MessagePrompt().Script();
        TSDForm* sd = rig.Main->SDForm();
        QVERIFY(sd->ChooseProtocol(TProtocolType::NREMSStim));
        const std::string cfg = rig.Dir.File("c.cfg");
        QVERIFY(rig.Daq->SaveConfigFile(cfg));
        // The configuration written again on its own (as a save cut off
        // between its renames leaves it, or a copy over it).
        TRecordingConfig config = rig.Setup().Config();
        config.MotorRotationLength = 35;
        QVERIFY(SaveConfiguration(cfg, config, rig.Setup().Subjects()));
        QVERIFY(sd->ChooseProtocol(TProtocolType::WakeStim));
        QVERIFY(rig.Daq->LoadConfigFile(cfg));
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
        QCOMPARE(rig.Prompt.Asked[0].Title, std::string("Error Message"));
        QCOMPARE(rig.Prompt.Asked[0].Text,
                 "The protocol of " + cfg + " cannot be used: " + cfg + " and " + cfg +
                     ".protocol were not saved together (a save was cut off, or one of them was replaced on its own): "
                     "which protocol they hold is unknown, and neither is used. Set the protocol again and save the "
                     "configuration, or remove " + cfg + ".protocol.");
        // The protocol the window showed stays, shown and in force.
        QCOMPARE(sd->Protocol().Type, TProtocolType::WakeStim);
        QVERIFY(sd->ProtocolPage()->TypeButton(TProtocolType::WakeStim)->isChecked());
    }
};

QTEST_MAIN(SDFormCriteriaTest)
#include "SDFormCriteriaTest.moc"
