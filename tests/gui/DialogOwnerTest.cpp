// Every dialog belongs to the window that raises it: a table over the
// program's windows, each raising a message box, a file dialog or another
// dialog. Shown for real, each dialog must be owned by the raising window
// (its parent), be modal (to that window or to the program) and stay on top
// when that window does, or when any other shown window of the program does
// (a window manager keeps those above every window that does not); its
// transient parent is the raising window, or while that one does not stay
// on top and another does, that other one (a window manager keeps a
// window's transients above it, also when the user clicks it). Through the
// test seams (scripted answers and paths), the prompt and the file dialogs
// must report that window as owner. Windows a command opens come above the
// stay-on-top windows shown too.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QWindow>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <qcustomplot.h>

#include "../core/common/TempDir.h"
#include "ScoreWindowRig.h"
#include "analyses/ChannelOperationUnit.h"
#include "analyses/EMGUnit.h"
#include "analyses/FilterUnit.h"
#include "analyses/FocusUnit.h"
#include "analyses/PlayerUnit.h"
#include "analyses/RSPUnit.h"
#include "analyses/StagePlotUnit.h"
#include "app/MainUnit.h"
#include "common/Clock.h"
#include "deprivation/OnlineScorePage.h"
#include "deprivation/RelayFrame.h"
#include "deprivation/SDForm.h"
#include "recording/CalibrationUnit.h"
#include "recording/DaqExperimentPage.h"
#include "recording/DaqUnit.h"
#include "recording/PlotConfigUnit.h"
#include "recording/RecordChartUnit.h"
#include "scoring/ScoringConfigUnit.h"
#include "summaries/FFTUnit.h"
#include "summaries/OriginalDataListUnit.h"
#include "summaries/ScoreListUnit.h"
#include "summaries/SleepUnit.h"
#include "summaries/StimulationSumUnit.h"
#include "widgets/ChartColorBox.h"
#include "widgets/DialogOwner.h"
#include "widgets/FileDialog.h"
#include "widgets/MessagePrompt.h"

using namespace korvalin;
using namespace korvalin::test;

namespace {

// What a shown dialog looked like while it was up.
struct TSeen {
    QString Class, Title, Text;
    QPointer<QWidget> Owner;  // the window of its parent widget
    QWindow* Transient = nullptr;
    Qt::WindowModality Modality = Qt::NonModal;
    bool OnTop = false;
    std::vector<QPointer<QWidget>> OnTopShown;  // the other shown windows that stayed on top meanwhile
};

// The shown windows of the program, other than `except`, that stay on top.
std::vector<QPointer<QWidget>> OnTopWindowsBut(const QWidget* except) {
    std::vector<QPointer<QWidget>> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip &&
            w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            shown.emplace_back(w);
    return shown;
}

// What is wrong with a dialog `raiser` raised (empty: nothing). It is owned
// by the raiser's window. While another window stays on top, the dialog
// stays on top above it: a transient of the program's window group (no one
// window), modal to the whole program. Otherwise it is the raiser's window's
// transient, modal, and stays on top when that window does.
QString Wrong(const TSeen& s, QWidget* raiser) {
    if (s.Owner != raiser) return "not owned by the raising window";
    bool other = false;
    for (const auto& w : s.OnTopShown) other = other || (w && w != raiser);
    if (other) {
        if (!s.OnTop) return "under another window that stays on top";
        if (s.Transient != nullptr) return "a transient of one window, under the others";
        if (s.Modality != Qt::ApplicationModal) return "not modal to the program";
        return {};
    }
    if (raiser->windowHandle() == nullptr || s.Transient != raiser->windowHandle()) return "not the raiser's transient";
    if (s.Modality == Qt::NonModal) return "not modal";
    if (s.OnTop != raiser->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return "on top unlike its window";
    return {};
}

// Watches for modal dialogs, remembers each and answers it: the next
// queued answer, else the default (or OK / Yes) button of a message box,
// Cancel on any other dialog.
class TDialogWatch : public QObject {
public:
    TDialogWatch() {
        Timer.setInterval(5);
        connect(&Timer, &QTimer::timeout, this, &TDialogWatch::Poll);
        Timer.start();
    }
    std::vector<TSeen> Seen;
    std::deque<QMessageBox::StandardButton> Answers;

private:
    void Poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr || !w->isVisible() || Answering) return;
        Answering = true;
        TSeen s;
        s.Class = w->metaObject()->className();
        s.Title = w->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(w)) s.Text = box->text();
        s.Owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        s.Transient = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
        s.Modality = w->windowModality();
        s.OnTop = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        s.OnTopShown = OnTopWindowsBut(w);
        Seen.push_back(s);
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            QAbstractButton* answer = nullptr;
            if (!Answers.empty()) {
                answer = box->button(Answers.front());
                Answers.pop_front();
            }
            if (!answer) answer = box->defaultButton();
            if (!answer) answer = box->button(QMessageBox::Ok);
            if (!answer) answer = box->button(QMessageBox::Yes);
            if (!answer) answer = box->buttons().value(0);
            answer->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->reject();
        }
        Answering = false;
    }
    QTimer Timer;
    bool Answering = false;
};

// The program with its Record window, on a manual clock, and a recording
// for the windows that need one.
struct TProgram {
    TTempDir Dir;
    TManualClock Clock{EncodeDate(2026, 12, 12) + EncodeTime(9, 0, 0)};
    std::string Recording = Dir.File("Rat1.ODF");
    std::unique_ptr<TMainForm> Main;
    TDaqForm* Daq = nullptr;
    QPointer<TScoringForm> Score;

    TProgram() {
        if (!WriteScoreRecording(Recording, 600)) qFatal("the test recording could not be written");
        Main = std::make_unique<TMainForm>();
        Main->RecordContext().Clock = &Clock;
        Main->resize(1024, 700);
        Main->show();
        if (!QTest::qWaitForWindowExposed(Main.get())) qWarning("the main window was not exposed");
        Main->RecordClick();
        Daq = Main->RecordWindow();
        Daq->ExperimentPage()->SetFolder(QString::fromStdString(Dir.Path()));
    }
    QString Missing(const char* name) const { return QString::fromStdString(Dir.File(name)); }
    QString Path() const { return QString::fromStdString(Recording); }
    // A Score window on the recording (the newest one).
    TScoringForm* EnsureScore() {
        if (Score.isNull()) {
            Main->OpenDialog().ScriptNextPath(Path());
            Main->ScoreClick();
            Score = Main->NewestScoreWindow();
            Main->ScoringConfigForm()->ManualScoreClick();  // scoring starts
        }
        return Score.data();
    }
};

enum class TKind { Box, OpenFile, SaveFile, Other };

struct TRow {
    const char* Name;
    TKind Kind;
    const char* Text;  // part of the box's text (boxes only)
    std::function<QWidget*(TProgram&)> Raiser;
    std::function<void(TProgram&)> Trigger;
};

std::vector<TRow> Rows() {
    using P = TProgram;
    std::vector<TRow> rows;
    const auto main = [](P& p) -> QWidget* { return p.Main.get(); };

    // ---- the main window and its task windows (multi-document children)
    rows.push_back({"Record window: configuration file that cannot be read", TKind::Box, "", main, [](P& p) {
                        p.Main->OpenDialog().ScriptNextPath(p.Missing("none.cfg"));
                        p.Daq->LoadConfig(p.Main->OpenDialog());
                    }});
    rows.push_back({"Record window: File Open", TKind::OpenFile, "", main,
                    [](P& p) { p.Daq->LoadConfig(p.Main->OpenDialog()); }});
    rows.push_back({"Record window: File Save", TKind::SaveFile, "", main,
                    [](P& p) { p.Daq->SaveConfig(p.Main->SaveDialog()); }});
    rows.push_back({"Record window: protocol file that cannot be written", TKind::Box, "night.cfg.protocol: Is a folder",
                    main, [](P& p) {
                        std::filesystem::create_directories(p.Dir.File("night.cfg.protocol"));
                        p.Main->SaveDialog().ScriptNextPath(p.Missing("night.cfg"));
                        p.Daq->SaveConfig(p.Main->SaveDialog());
                    }});
    rows.push_back({"Record window: the recordings' folder", TKind::Other, "", main, [](P& p) {
                        for (QPushButton* b : p.Daq->ExperimentPage()->findChildren<QPushButton*>())
                            if (b->text() == "Browse...") b->click();
                    }});
    rows.push_back({"Score window: recording that cannot be opened", TKind::Box, "", main, [](P& p) {
                        p.Main->OpenDialog().ScriptNextPath(p.Missing("none.ODF"));
                        p.Main->ScoreClick();
                    }});
    rows.push_back({"Score window: File Open", TKind::OpenFile, "", main, [](P& p) { p.Main->ScoreClick(); }});
    rows.push_back({"Group Sleep: Save As", TKind::SaveFile, "", main, [](P& p) {
                        p.Main->SleepClick();
                        p.Main->SleepWindows().back()->SaveSummaryAsText();
                    }});
    rows.push_back({"Group FFT: Save As", TKind::SaveFile, "", main, [](P& p) {
                        p.Main->FFTClick();
                        p.Main->FFTWindows().back()->SaveResults();
                    }});

    // ---- the live chart and the chart configuration dialog (stay on top)
    const auto chart = [](P& p) -> QWidget* { return p.Main->RecordChartForm(); };
    rows.push_back({"Live chart: click on a channel", TKind::Box, "Clicked EEG channel at:5", chart, [](P& p) {
                        TRecordChartForm* c = p.Main->RecordChartForm();
                        c->show();
                        c->ShowSubject(0);
                        c->ChartClickSeries(c->ChannelSeries[0], 5);
                    }});
    rows.push_back({"Live chart: Save As", TKind::SaveFile, "", chart,
                    [](P& p) { p.Main->RecordChartForm()->SaveAsBitMapClick(); }});
    rows.push_back({"Live chart: picture that cannot be saved", TKind::Box, "Cannot save picture file", chart,
                    [](P& p) {
                        p.Main->SaveDialog().ScriptNextPath(p.Missing("no/such/folder/Subject1.bmp"));
                        p.Main->RecordChartForm()->SaveAsBitMapClick();
                    }});
    rows.push_back({"Live chart: print", TKind::Other, "", chart,
                    [](P& p) { p.Main->RecordChartForm()->PortraitClick(); }});
    const auto plotConfig = [](P& p) -> QWidget* { return p.Main->PlotConfigForm(); };
    rows.push_back({"Chart configuration: axis value that is no number", TKind::Box, "is not a valid floating point value",
                    plotConfig, [](P& p) {
                        TPlotConfigForm* f = p.Main->PlotConfigForm();
                        f->OpenFor(p.Main->RecordChartForm());
                        f->AxisMinimumEdit->setText("abc");
                        f->OKButtonClick();
                    }});
    rows.push_back({"Chart configuration: custom colour", TKind::Other, "", plotConfig, [](P& p) {
                        TChartColorBox* box = p.Main->PlotConfigForm()->TitleFontColorBox;
                        emit box->activated(box->count() - 1);
                    }});

    // ---- the calibration window (stay on top)
    rows.push_back({"Calibration: equal low and high inputs", TKind::Box, "Low and high input values should not be same",
                    [](P& p) -> QWidget* { return p.Main->CalibrationForm(); }, [](P& p) {
                        TCalibrationForm* cal = p.Main->CalibrationForm();
                        p.Daq->CalButton()->click();
                        for (int t = 0; t < 13000; t += 100) {
                            p.Clock.Advance(100);
                            p.Daq->StepCalibration();
                        }
                        cal->CaptureButton()->click();
                        cal->InputEdit()->setText("100");  // the channel's high input
                        cal->OutputEdit()->setText("0");
                        cal->LowPairButton()->click();
                        p.Daq->StopButton()->click();
                    }});

    // ---- the lists and the original data window (stay on top)
    const auto list = [](P& p) -> QWidget* { return p.Main->ScoreListForm(); };
    rows.push_back({"Score list: Open", TKind::OpenFile, "", list, [](P& p) {
                        p.Main->ScoreListClick();
                        p.Main->ScoreListForm()->OpenBitBtnClick();
                    }});
    rows.push_back({"Score list: score file that cannot be opened", TKind::Box, "Cannot open score file", list,
                    [](P& p) {
                        p.Main->OpenDialog().ScriptNextPath(p.Missing("none.SLP"));
                        p.Main->ScoreListForm()->OpenBitBtnClick();
                    }});
    rows.push_back({"Score list: Save As", TKind::SaveFile, "", list,
                    [](P& p) { p.Main->ScoreListForm()->SaveAsBitBtnClick(); }});
    rows.push_back({"SEF list: spectrum file that cannot be opened", TKind::Box, "Cannot open FFT file", list,
                    [](P& p) {
                        p.Main->SEFListClick();
                        p.Main->OpenDialog().ScriptNextPath(p.Missing("none.PDD"));
                        p.Main->ScoreListForm()->OpenBitBtnClick();
                    }});
    const auto stim = [](P& p) -> QWidget* { return p.Main->StimSumForm(); };
    rows.push_back({"Stimulation data: Open", TKind::OpenFile, "", stim, [](P& p) {
                        p.Main->StimulationDataClick();
                        p.Main->StimSumForm()->OpenBitBtnClick();
                    }});
    rows.push_back({"Stimulation data: score file that cannot be opened", TKind::Box, "Cannot open score file", stim,
                    [](P& p) {
                        p.Main->OpenDialog().ScriptNextPath(p.Missing("none.SLP"));
                        p.Main->StimSumForm()->OpenBitBtnClick();
                    }});
    rows.push_back({"Stimulation data: Save As", TKind::SaveFile, "", stim,
                    [](P& p) { p.Main->StimSumForm()->SaveAsBitBtnClick(); }});
    const auto original = [](P& p) -> QWidget* { return p.Main->OriginalDataListForm(); };
    rows.push_back({"Original data: Open", TKind::OpenFile, "", original, [](P& p) {
                        p.Main->OriginalDataClick();
                        p.Main->OriginalDataListForm()->OpenOriginalData();
                    }});
    rows.push_back({"Original data: recording that cannot be opened", TKind::Box, "Cannot open original data file",
                    original, [](P& p) {
                        p.Main->OpenDialog().ScriptNextPath(p.Missing("none.ODF"));
                        p.Main->OriginalDataListForm()->OpenOriginalData();
                    }});
    rows.push_back({"Original data: Header before a recording is open", TKind::Box, "Open an original data file first",
                    original, [](P& p) { p.Main->OriginalDataListForm()->WriteHeaderOnly(); }});
    rows.push_back({"Original data: no channel checked", TKind::Box, "Check at least", original, [](P& p) {
                        TOriginalDataListForm* f = p.Main->OriginalDataListForm();
                        p.Main->OpenDialog().ScriptNextPath(p.Path());
                        f->OpenOriginalData();
                        f->ExtractSelected();  // said before any file is asked for
                    }});
    rows.push_back({"Original data: Save As", TKind::SaveFile, "", original,
                    [](P& p) { p.Main->OriginalDataListForm()->WriteHeaderOnly(); }});
    rows.push_back({"Original data: finished", TKind::Box, "Data Extraction Finished", original, [](P& p) {
                        TOriginalDataListForm* f = p.Main->OriginalDataListForm();
                        f->ChannelCheckListBox()->item(0)->setCheckState(Qt::Checked);
                        p.Main->SaveDialog().ScriptNextPath(p.Missing("Rat1-header.ODF"));
                        f->WriteHeaderOnly();
                    }});

    // ---- the protocol window and its relay panel
    const auto sd = [](P& p) -> QWidget* { return p.Main->SDForm(); };
    rows.push_back({"Protocol window: criteria file that cannot be read", TKind::Box, "", sd, [](P& p) {
                        p.Main->SDForm()->show();
                        p.Main->OpenDialog().ScriptNextPath(p.Missing("none.ASC"));
                        p.Main->SDForm()->OnlineScorePage()->OpenCriteria();
                    }});
    rows.push_back({"Protocol window: criteria Save As", TKind::SaveFile, "", sd,
                    [](P& p) { p.Main->SDForm()->OnlineScorePage()->SaveCriteriaAs(); }});
    rows.push_back({"Relay panel: block that is no number", TKind::Box, "must be a whole number", sd, [](P& p) {
                        korvalin::gui::TRelayFrame* relay = p.Main->SDForm()->RelayFrame();
                        relay->WindowGrid()->item(0, 1)->setText("x");
                        relay->ApplyClick();
                    }});

    // ---- review windows before any recording is open
    rows.push_back({"EMG microsegments: no recording", TKind::Box, "", [](P& p) -> QWidget* { return p.Main->EMGForm(); },
                    [](P& p) {
                        p.Main->EMGForm()->show();
                        p.Main->EMGForm()->Compute();
                    }});
    rows.push_back({"Respiration: no recording", TKind::Box, "", [](P& p) -> QWidget* { return p.Main->RSPForm(); },
                    [](P& p) {
                        p.Main->RSPForm()->show();
                        p.Main->RSPForm()->Run();
                    }});
    rows.push_back({"Filter designer: filter of no gain", TKind::Box, "",
                    [](P& p) -> QWidget* { return p.Main->FilterForm(); }, [](P& p) {
                        TFilterForm* f = p.Main->FilterForm();
                        p.Main->FilterClick();
                        f->LowCutStaticText()->setText("0");
                        f->HighCutStaticText()->setText("0");
                        f->Calculate();
                    }});

    // ---- windows on an open recording
    rows.push_back({"Channel operation editor: operand that is no number", TKind::Box, "OP1/P1 is not a number",
                    [](P& p) -> QWidget* { return p.Main->ChannelOperationForm(); }, [](P& p) {
                        p.EnsureScore();
                        TChannelOperationForm* ops = p.Main->ChannelOperationForm();
                        ops->FillChannelLists();
                        ops->show();
                        ops->ChannelList()->setCurrentRow(0);
                        ops->SetOperator("+");
                        ops->OP1Edit()->setText("x");
                        ops->AddClick();
                    }});
    rows.push_back({"Stage plot: range of no length", TKind::Box, "Start Time must be less than End Time",
                    [](P& p) -> QWidget* { return p.Main->StagePlotForm(); }, [](P& p) {
                        p.EnsureScore();
                        TStagePlotForm* stage = p.Main->StagePlotForm();
                        stage->show();
                        stage->FromUpDown()->setValue(0);
                        stage->ToUpDown()->setValue(0);
                        stage->UpdatePlots();
                    }});
    rows.push_back({"Detail view: Save As", TKind::SaveFile, "", [](P& p) -> QWidget* { return p.Main->FocusForm(); },
                    [](P& p) {
                        p.EnsureScore();
                        p.Main->FocusForm()->ShowLinked();
                        p.Main->FocusForm()->SaveSamplesText();
                    }});
    rows.push_back({"Video player: recording without video", TKind::Box, "",
                    [](P& p) -> QWidget* { return p.Main->PlayerForm(); }, [](P& p) {
                        p.EnsureScore();
                        p.Main->PlayerForm()->show();
                        p.Main->PlayerForm()->VideoOn();
                    }});
    rows.push_back({"Score configuration: not the newest Score window", TKind::Box, "works on the newest Score window",
                    [](P& p) -> QWidget* { return p.Main->ScoringConfigForm(); }, [](P& p) {
                        TScoringForm* first = p.EnsureScore();
                        // A second recording: one Score window has a recording at a time.
                        const std::string other = p.Dir.File("Rat2.ODF");
                        if (!WriteScoreRecording(other, 600)) qFatal("the second recording could not be written");
                        p.Main->OpenDialog().ScriptNextPath(QString::fromStdString(other));
                        p.Main->ScoreClick();
                        p.Main->ScoringConfigForm()->ShowAgain(*first);
                    }});
    return rows;
}

QString Describe(const TSeen& s) {
    return QString("%1 '%2' owned by %3").arg(s.Class, s.Title, s.Owner ? s.Owner->objectName() : QString("nothing"));
}

}  // namespace

class DialogOwnerTest : public QObject {
    Q_OBJECT
private slots:
    // Shown for real: each dialog's transient parent is the raising window,
    // it is modal and it stays on top with a window that does.
    void EveryDialogIsOwnedByTheWindowThatRaisesIt() {
        TDialogWatch watch;
        TProgram p;
        for (const TRow& row : Rows()) {
            QWidget* raiser = row.Raiser(p);
            QVERIFY2(raiser != nullptr, row.Name);
            watch.Seen.clear();
            row.Trigger(p);
            QTRY_VERIFY2_WITH_TIMEOUT(!watch.Seen.empty(), row.Name, 3000);
            const TSeen* seen = nullptr;
            for (const TSeen& s : watch.Seen) {
                const bool match = row.Kind == TKind::Box     ? s.Class == "QMessageBox" && s.Text.contains(row.Text)
                                   : row.Kind == TKind::Other ? s.Class != "QMessageBox"
                                                              : s.Class == "QFileDialog";
                if (match && !seen) seen = &s;
            }
            QStringList all;
            for (const TSeen& s : watch.Seen) all << Describe(s) + " " + s.Text;
            QVERIFY2(seen != nullptr, qPrintable(QString("%1: seen %2").arg(row.Name, all.join("; "))));
            const QString what = QString("%1: %2").arg(row.Name, Describe(*seen));
            const QString wrong = Wrong(*seen, raiser);
            QVERIFY2(wrong.isEmpty(), qPrintable(what + ": " + wrong));
            QCoreApplication::processEvents();
        }
    }

    // Through the seams: the scripted prompt and the scripted file dialogs
    // report the raising window as the owner.
    void TheSeamsSeeTheRaisingWindow() {
        TDialogWatch watch;  // answers what is still shown for real
        TProgram p;
        TMessagePrompt& prompt = p.Main->MessagePrompt();
        prompt.Script();
        for (const TRow& row : Rows()) {
            if (row.Kind == TKind::Other) continue;
            QWidget* raiser = row.Raiser(p);
            TFileDialog& dialog = row.Kind == TKind::OpenFile ? p.Main->OpenDialog() : p.Main->SaveDialog();
            const std::size_t asked = prompt.Asked.size();
            const int executed = dialog.ExecuteCount();
            if (row.Kind != TKind::Box) dialog.ScriptNextPath(QString());  // cancelled
            row.Trigger(p);
            if (row.Kind == TKind::Box) {
                const TMessagePrompt::TAsked* found = nullptr;
                for (std::size_t i = asked; i < prompt.Asked.size(); ++i)
                    if (QString::fromStdString(prompt.Asked[i].Text).contains(row.Text)) found = &prompt.Asked[i];
                QVERIFY2(found != nullptr, row.Name);
                QVERIFY2(found->Owner == raiser,
                         qPrintable(QString("%1: owned by %2").arg(row.Name,
                                                                   found->Owner ? found->Owner->objectName() : "nothing")));
            } else {
                QVERIFY2(dialog.ExecuteCount() > executed, row.Name);
                QVERIFY2(dialog.LastOwner() == raiser, row.Name);
            }
            QVERIFY2(watch.Seen.empty() || watch.Seen.back().Class != "QMessageBox", row.Name);
        }
    }

    // A dialog of a window that stays on top stays on top too; one of an
    // ordinary window does not, unless another shown window of the program
    // stays on top (a tool window, hidden or minimised ones not counted:
    // the dialog is then modal to the program and a transient of no one
    // window); one of a hidden window goes to the shown window it belongs
    // to; one without a raiser is modal to the program.
    void AdoptionFollowsTheRaisingWindow_data() {
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("raised");
        QTest::addColumn<int>("tool");  // 0 none, 1 shown, 2 hidden, 3 minimised: a stay-on-top tool window
        QTest::addColumn<bool>("expectOnTop");
        QTest::newRow("stay-on-top window") << true << true << true << 0 << true;
        QTest::newRow("ordinary window") << false << true << true << 0 << false;
        QTest::newRow("hidden stay-on-top window") << true << false << true << 0 << false;
        QTest::newRow("no window") << false << true << false << 0 << false;
        QTest::newRow("ordinary window, a tool window shown") << false << true << true << 1 << true;
        QTest::newRow("no window, a tool window shown") << false << true << false << 1 << true;
        QTest::newRow("stay-on-top window, a tool window shown") << true << true << true << 1 << true;
        QTest::newRow("ordinary window, a tool window hidden") << false << true << true << 2 << false;
        QTest::newRow("ordinary window, a tool window minimised") << false << true << true << 3 << false;
    }
    void AdoptionFollowsTheRaisingWindow() {
        QFETCH(bool, onTop);
        QFETCH(bool, shown);
        QFETCH(bool, raised);
        QFETCH(int, tool);
        QFETCH(bool, expectOnTop);
        QWidget main;
        main.show();
        auto* window = new QWidget(&main, onTop ? Qt::Window | Qt::WindowStaysOnTopHint : Qt::Window);
        auto* control = new QPushButton("x", window);
        if (shown) window->show();
        auto* tools = new QWidget(&main, Qt::Tool | Qt::WindowStaysOnTopHint);
        if (tool == 1) tools->show();
        if (tool == 3) tools->showMinimized();
        QWidget* owner = !raised ? nullptr : shown ? window : &main;
        QMessageBox box;
        TDialogOwner::Adopt(box, raised ? control : nullptr);
        QCOMPARE(box.parentWidget(), owner);
        QVERIFY(box.isWindow());
        QCOMPARE(box.windowModality(), raised && tool != 1 ? Qt::WindowModal : Qt::ApplicationModal);
        QCOMPARE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint), expectOnTop);
        QCOMPARE(TDialogOwner::WindowOf(control), shown ? window : &main);
        // Over a shown tool window the box is a transient of no one window
        // (of the program's window group), kept above every one of them.
        if (tool == 1) {
            QVERIFY(box.windowHandle() != nullptr);
            QVERIFY(box.windowHandle()->transientParent() == nullptr);
        }
    }

    // A window a command opens (made without staying on top) comes above the
    // stay-on-top windows shown: it stays on top while one is shown, and is
    // an ordinary window again when opened with none shown; a window made to
    // stay on top keeps it.
    void WindowsOpenedInFrontOfStayOnTopWindows() {
        QWidget main;
        main.show();
        auto* list = new QWidget(&main, Qt::Window | Qt::WindowStaysOnTopHint);
        auto* config = new QDialog(&main);
        auto* tool = new QWidget(&main, Qt::Tool | Qt::WindowStaysOnTopHint);
        list->show();
        TDialogOwner::ShowInFront(*config);
        QVERIFY(config->isVisible());
        QVERIFY(config->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(config));
        config->hide();
        list->hide();
        TDialogOwner::ShowInFront(*config, false);
        QVERIFY(config->isVisible());
        QVERIFY(!config->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Shown already when a stay-on-top window comes: shown in front again, it takes the flag.
        list->show();
        TDialogOwner::ShowInFront(*config);
        QVERIFY(config->isVisible());
        QVERIFY(config->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        list->hide();
        config->hide();
        TDialogOwner::ShowInFront(*tool);
        QVERIFY(tool->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    // Shown for real, as a user meets them: a question of the Record window
    // while the calibration window (and a tool window) stays on top, the
    // score configuration opened from "&Score" while the score list stays on
    // top, and its "Auto RSP" box: each stays on top, above those windows.
    void BoxesAndWindowsComeAboveStayOnTopWindows() {
        TDialogWatch watch;
        TProgram p;
        // Cal, then Stop: the calibration window stays.
        TCalibrationForm* cal = p.Main->CalibrationForm();
        p.Daq->CalButton()->click();
        for (int t = 0; t < 3000; t += 100) {
            p.Clock.Advance(100);
            p.Daq->StepCalibration();
        }
        p.Daq->StopButton()->click();
        QVERIFY(cal->isVisible());
        // Run into a folder holding a recording of the name: the question.
        auto* page = p.Daq->ExperimentPage();
        page->DaysSpinner()->setValue(0);
        page->HoursSpinner()->setValue(0);
        page->MinutesSpinner()->setValue(0);
        page->SecondsSpinner()->setValue(30);
        page->SetTimingMode(3);  // instant
        std::ofstream(p.Dir.File("Subject1-20261212.ODF")) << "earlier";
        for (bool withTool : {false, true}) {
            if (withTool) {
                p.Main->Action("ChannelOperationAction")->trigger();
                QVERIFY(p.Main->ChannelOperationForm()->isVisible());
            }
            watch.Seen.clear();
            watch.Answers = {QMessageBox::Cancel};
            p.Daq->RunButtonClick();
            QVERIFY(!p.Daq->Recording());
            const TSeen* question = nullptr;
            for (const TSeen& s : watch.Seen)
                if (s.Text.contains("exists. Overwrite?")) question = &s;
            QVERIFY2(question != nullptr, withTool ? "with a tool window" : "with the calibration window");
            QCOMPARE(Wrong(*question, p.Main.get()), QString());
            QVERIFY(question->OnTop);
            QVERIFY(question->Transient == nullptr);
        }
        cal->close();
        p.Main->ChannelOperationForm()->close();

        // The score list stays on top; "&Score" opens a recording: its file
        // dialog, then the score configuration, come above it.
        p.Main->ScoreListClick();
        QVERIFY(p.Main->ScoreListForm()->isVisible());
        watch.Seen.clear();
        p.Main->ScoreClick();  // the open dialog, cancelled by the watch
        QTRY_VERIFY_WITH_TIMEOUT(!watch.Seen.empty(), 3000);
        QCOMPARE(watch.Seen.back().Class, QString("QFileDialog"));
        QVERIFY(watch.Seen.back().OnTop);
        p.Main->OpenDialog().ScriptNextPath(p.Path());
        p.Main->ScoreClick();
        TScoringConfigForm* config = p.Main->ScoringConfigForm();
        QVERIFY(config->isVisible());
        QVERIFY(config->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // "Auto RSP" on a recording without a respiration channel: its box.
        watch.Seen.clear();
        config->AutoRSPButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!watch.Seen.empty(), 3000);
        const TSeen& box = watch.Seen.back();
        QCOMPARE(box.Text, QString("The recording has no respiration channel."));
        QCOMPARE(box.Modality, Qt::ApplicationModal);
        QVERIFY(box.OnTop);
        QVERIFY(box.Transient == nullptr);
        // With the list closed, the configuration opens as an ordinary window
        // again (on another recording: Score > the one open brings its window
        // in front instead).
        p.Main->ScoreListForm()->close();
        config->hide();
        const std::string other = p.Dir.File("Rat2.ODF");
        QVERIFY(WriteScoreRecording(other, 600));
        p.Main->OpenDialog().ScriptNextPath(QString::fromStdString(other));
        p.Main->ScoreClick();
        QVERIFY(config->isVisible());
        QVERIFY(!config->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
};

QTEST_MAIN(DialogOwnerTest)
#include "DialogOwnerTest.moc"
