// The program under a locale whose decimal point is a comma (de_DE, made
// with localedef in a temporary folder when the machine has none), set from
// the environment as the application object sets it:
//   - the summary windows' workbooks, saved through the windows, open in
//     openpyxl (an independent reader) with their numbers;
//   - the numeric fields read back what they show;
//   - the start-up rule puts the C library and Qt's default locale to the C
//     number form.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/wait.h>

#include "../core/acquisition/PatternBoard.h"
#include "../core/common/ScriptedPrompt.h"
#include "../core/common/TempDir.h"
#include "acquisition/RecordSetup.h"
#include "app/NumberFormat.h"
#include "common/Clock.h"
#include "deprivation/OnlineScorePage.h"
#include "deprivation/SDForm.h"
#include "summaries/FFTTaskPage.h"
#include "summaries/FFTUnit.h"
#include "summaries/SleepFilePage.h"
#include "summaries/SleepUnit.h"
#include "widgets/FileDialog.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

const std::string kSummaries = std::string(KORVALIN_FIXTURES) + "/summaries";
const std::string kReader = std::string(KORVALIN_FIXTURES) + "/../tools/read_xlsx_openpyxl.py";

bool CommaLocale() {
    const lconv* c = std::localeconv();
    return c && std::string(c->decimal_point) == ",";
}

std::string Run(const std::string& command, int& status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    status = pclose(p);
    return out;
}

void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) grid->setItem(row, column, item = new QTableWidgetItem);
    item->setText(text);
}

// The sleep summary of the fixture group {a1, a2, a3}, 6 h in 2-h blocks.
void RunSleep(TSleepForm& form, const TTempDir& folder) {
    for (const char* name : {"a1.slp", "a2.slp", "a3.slp"})
        std::filesystem::copy_file(kSummaries + "/" + name, folder.File(name));
    TSleepFilePage* page = form.FilePage;
    page->SetSourceFolder(QString::fromStdString(folder.Path()));
    page->SourceFiles->selectAll();
    page->AddBtnClick();
    for (int r = 0; r < 3; ++r) {
        SetCell(page->StringGrid, r, TSleepFilePage::fcIndex, "1");
        SetCell(page->StringGrid, r, TSleepFilePage::fcSubject, QString::number(r + 1));
    }
    page->GroupNumEdit->setValue(1);
    form.Update();
    page->TotalDayEdit->setValue(0);
    page->TotalHourEdit->setValue(6);
    page->BlocksizeHourEdit->setValue(2);
    QVERIFY(form.StartButtonClick());
}

// The FFT summary of the fixture pair base.PDD / base.slp, 1 h in 20-min blocks.
void RunFFT(TFFTForm& form, const TScriptedPrompt& prompt) {
    TFFTTaskPage* t = form.Task;
    t->SourceDir->setText(QString::fromStdString(kSummaries));
    t->PDDBtn->click();
    for (int i = 0; i < t->SourceFiles->count(); ++i)
        t->SourceFiles->item(i)->setSelected(t->SourceFiles->item(i)->text() == "base.PDD");
    form.AddBtnClick();
    form.MatchBtnClick();
    t->GroupNumUpDown->setValue(1);
    t->TotalHourUpDown->setValue(1);
    t->BlockSizeUpDown->setValue(20);
    SetCell(t->StringGrid, 0, 6, "1");  // "Index"
    SetCell(t->StringGrid, 0, 7, "1");  // "Subject ID"
    const bool started = form.StartButtonClick();
    QVERIFY2(started, prompt.Asked.empty() ? "" : prompt.Asked.back().Text.c_str());
}

struct TSDRig {
    TManualClock Clock{EncodeDate(2026, 12, 12) + EncodeTime(10, 0, 0)};
    TScriptedPrompt Prompt;
    test::TPatternBoard Board{Clock};
    TRecordSetup Setup{Prompt, Clock};
    std::vector<TStimulationData> Stimulation;
    TFileDialog Open{TFileDialog::TKind::Open, nullptr};
    TFileDialog Save{TFileDialog::TKind::Save, nullptr};
    std::unique_ptr<TSDForm> Form;
    TSDRig() {
        Setup.SetSubjects(2);
        Stimulation.resize(2);
        TSDContext c;
        c.Prompt = &Prompt;
        c.Clock = &Clock;
        c.OpenDialog = &Open;
        c.SaveDialog = &Save;
        Form = std::make_unique<TSDForm>(c);
        Form->AttachRecording(&Setup.Config(), &Setup.Subjects(), &Stimulation, &Board);
    }
};

}  // namespace

class CommaLocaleTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (!CommaLocale()) QSKIP("no locale with a decimal comma could be made here (localedef, package locales)");
    }

    // Saved through the windows, read back by openpyxl: every sheet opens
    // and its numbers are numbers.
    void WorkbooksOpenInOpenpyxl() {
        int status = -1;
        Run("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null", status);
        if (status != 0) QSKIP("python3-openpyxl is missing");
        TTempDir folder, out;
        TScriptedPrompt prompt;
        TFileDialog save(TFileDialog::TKind::Save, nullptr);
        TSleepForm sleep(prompt, &save, nullptr);
        RunSleep(sleep, folder);
        TFFTForm fft(prompt, &save, nullptr);
        RunFFT(fft, prompt);
        struct TSaver {
            const char* Name;
            std::function<bool()> Save;
            const char* Sheet;
        } const savers[] = {
            {"sleep summary", [&] { return sleep.SaveSummaryAsXlsx(); }, "Summary"},
            {"sleep stat list", [&] { return sleep.SaveStatListAsXlsx(); }, "StatList"},
            {"FFT results", [&] { return fft.SaveResultsAsXlsx(); }, "FFT Results"},
            {"FFT stat list", [&] { return fft.SaveStatListAsXlsx(); }, "FFT StatList"},
        };
        for (const TSaver& s : savers) {
            const std::string path = out.File(std::string(s.Name) + ".xlsx");
            save.ScriptNextPath(QString::fromStdString(path));
            QVERIFY2(s.Save(), s.Name);
            const std::string read = Run("/usr/bin/python3 '" + kReader + "' '" + path + "' 2>&1", status);
            QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, (std::string(s.Name) + ": " + read).c_str());
            QVERIFY2(read.find(std::string("SHEET\t") + s.Sheet + "\t") == 0, read.substr(0, 200).c_str());
            // Number cells read back as numbers (the kind column "n").
            int numbers = 0;
            for (std::size_t at = 0; (at = read.find("\tn\t", at)) != std::string::npos; ++at) ++numbers;
            QVERIFY2(numbers > 10, (std::string(s.Name) + ": " + std::to_string(numbers) + " number cells").c_str());
        }
    }

    // Each numeric field takes back the text it shows, after a refused
    // entry put its value back.
    void FieldsReadWhatTheyShow() {
        TSDRig r;
        TOnlineScorePage* page = r.Form->OnlineScorePage();
        struct TField {
            const char* Name;
            QLineEdit* Edit;
            float* Value;
        } const fields[] = {
            {"SD/Mean", page->SDMeanEdit(), &r.Form->Protocol().SDMeanRatio},
            {"SD/Max", page->SDMaxEdit(), &r.Form->Protocol().SDMaxRatio},
        };
        for (const TField& f : fields) {
            const float before = *f.Value;
            f.Edit->setText("abc");
            emit f.Edit->editingFinished();  // refused: the field shows its value again
            const std::size_t refusals = r.Prompt.Asked.size();
            QVERIFY2(refusals > 0, f.Name);
            const QString shown = f.Edit->text();
            QVERIFY2(!shown.contains(','), qPrintable(QString(f.Name) + " shows " + shown));
            emit f.Edit->editingFinished();  // its own text is taken
            QVERIFY2(r.Prompt.Asked.size() == refusals, qPrintable(QString(f.Name) + " refused its own " + shown));
            QCOMPARE(*f.Value, before);
            f.Edit->setText("0.3");
            emit f.Edit->editingFinished();
            QCOMPARE(*f.Value, 0.3f);
        }
        // The criteria grid: what it shows is stored as it reads.
        QCOMPARE(page->HighEdit(4, 4)->text(), QString("0.05"));
        page->LowEdit(1, 5)->setText("0.25");
        QVERIFY(page->StoreCriteria());
        for (const auto& s : r.Setup.Subjects()) {
            QCOMPARE(s.AutoScores[4].States[0].High, 0.05f);
            QCOMPARE(s.AutoScores[5].States[2].Low, 0.25f);
        }
    }

    // The rule at start-up: numbers in the C form for the C library and Qt.
    void StartUpRuleKeepsNumbersInTheCForm() {
        UseCNumberFormat();
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", 0.7);
        QCOMPARE(QString(text), QString("0.70"));
        QCOMPARE(QLocale().decimalPoint(), QString("."));
        QCOMPARE(QLocale().toString(0.25), QString("0.25"));
        QSpinBox box;
        box.setRange(0, 5000);
        box.setValue(1500);
        QCOMPARE(box.text(), QString("1500"));
    }
};

// The locale is chosen before the application object takes it from the
// environment, as a user's session would.
int main(int argc, char** argv) {
    TTempDir locales;
    if (std::system(("localedef -i de_DE -f UTF-8 '" + locales.File("de_DE.UTF-8") + "' >/dev/null 2>&1").c_str()) ==
            0 ||
        std::filesystem::exists(locales.File("de_DE.UTF-8")))
        setenv("LOCPATH", locales.Path().c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    QApplication app(argc, argv);
    CommaLocaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CommaLocaleTest.moc"
