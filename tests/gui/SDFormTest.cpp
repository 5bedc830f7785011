// The protocol window offscreen, on a recording set-up of 4 subjects and a
// board that logs its line writes: every tab opens at the fixed size; the
// protocol controls and the model agree both ways; "OK" with a bad cell
// shows "Error Message" and changes nothing; the block spinner; criteria
// stored, saved and opened again through the shell's dialogs; the Parameter
// Monitor's track-bar arithmetic; the relay panel's clicks on the board.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include "../core/acquisition/PatternBoard.h"
#include "GridFit.h"
#include "acquisition/RecordSetup.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "deprivation/BlockSpinBox.h"
#include "deprivation/CriteriaFile.h"
#include "deprivation/OnlineScorePage.h"
#include "deprivation/ParameterMonitor.h"
#include "deprivation/RelayFrame.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"
#include "widgets/FileDialog.h"

// Pictures for looking at the window, saved only when KORVALIN_SHOTS_DIR names a folder.
static void SaveShot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("KORVALIN_SHOTS_DIR");
    if (!dir.isEmpty()) w->grab().save(dir + "/" + name);
}

using namespace korvalin;
using namespace korvalin::gui;

namespace {

class TScriptedPrompt : public IPrompt {
public:
    TPromptAnswer Ask(const std::string& title, const std::string& text, TPromptButtons) override {
        Titles << QString::fromStdString(title);
        Texts << QString::fromStdString(text);
        return TPromptAnswer::Ok;
    }
    QStringList Titles, Texts;
};

struct TRig {
    TManualClock Clock{EncodeDate(2026, 12, 12) + EncodeTime(10, 0, 0)};
    TScriptedPrompt Prompt;
    test::TPatternBoard Board{Clock};
    TRecordSetup Setup{Prompt, Clock};
    std::vector<TStimulationData> Stimulation;
    TFileDialog Open{TFileDialog::TKind::Open, nullptr};
    TFileDialog Save{TFileDialog::TKind::Save, nullptr};
    std::unique_ptr<TSDForm> Form;
    explicit TRig(int subjects = 4) {
        Setup.SetSubjects(subjects);
        Stimulation.resize(static_cast<std::size_t>(subjects));
        TSDContext c;
        c.Prompt = &Prompt;
        c.Clock = &Clock;
        c.OpenDialog = &Open;
        c.SaveDialog = &Save;
        Form = std::make_unique<TSDForm>(c);
        Form->AttachRecording(&Setup.Config(), &Setup.Subjects(), &Stimulation, &Board);
    }
    TSDProtocolPage* P() const { return Form->ProtocolPage(); }
    TOnlineScorePage* O() const { return Form->OnlineScorePage(); }
};

}  // namespace

class SDFormTest : public QObject {
    Q_OBJECT
private slots:
    void EveryTabOpensAtItsSize();
    void ControlsAndModelAgree();
    void BadCellChangesNothing();
    void BlockSpinnerOffersOnlyDayDivisors();
    void CriteriaSavedAndOpened();
    void MonitorTrackBars();
    void RelayClicksWriteTheLines();
    void AutoRunScheduleControls();
    void DigitalOutSetAndOverride();
};

void SDFormTest::EveryTabOpensAtItsSize() {
    TRig r;
    r.Form->show();
    QCOMPARE(r.Form->size(), QSize(680, 585));
    const QStringList captions = {"Sleep Deprivation/Stimulation", "Online Score", "State History", "Relay and Motor Controls", "Digital Out"};
    QCOMPARE(r.Form->PageControl()->count(), 5);
    for (int k = 0; k < 5; ++k) {
        QCOMPARE(r.Form->PageControl()->tabText(k), captions[k]);
        r.Form->PageControl()->setCurrentIndex(k);
        SaveShot(r.Form.get(), QString("sd_tab%1.png").arg(k));
    }
    r.Form->PageControl()->setCurrentIndex(1);
    for (int k = 1; k < 4; ++k) {
        r.O()->SubPages()->setCurrentIndex(k);
        SaveShot(r.Form.get(), QString("sd_online%1.png").arg(k));
    }
    QCOMPARE(r.Form->RelayFrame()->size(), QSize(660, 445));
    QCOMPARE(r.Form->windowTitle(), QString("Sleep Deprivation Configuration"));
}

void SDFormTest::ControlsAndModelAgree() {
    TRig r;
    // Defaults of the controls.
    QCOMPARE(r.P()->TypeButton(TProtocolType::NoSD)->isChecked(), true);
    QCOMPARE(r.P()->BlockSpinner()->value(), 120);
    QCOMPARE(r.P()->ControlWindowSpinner()->value(), 12);
    QCOMPARE(r.P()->LatencySpinner(0)->value(), 1);
    QCOMPARE(r.P()->DurationSpinner(0)->value(), 1);
    QCOMPARE(r.P()->MotorLengthSpinner()->value(), 20);
    QCOMPARE(r.P()->DirectionBox()->currentText(), QString("Semi-Random"));
    QCOMPARE(r.P()->AllowanceGrid()->rowCount(), 12);
    QCOMPARE(r.P()->AllowanceGrid()->item(5, 0)->text(), QString("Light"));
    QCOMPARE(r.P()->AllowanceGrid()->item(5, 2)->text(), QString("60"));
    QCOMPARE(r.P()->AllowanceGrid()->item(6, 0)->text(), QString("Dark"));
    QCOMPARE(r.P()->AllowanceGrid()->item(6, 2)->text(), QString("20"));
    // Default pairs for 4 subjects: 1 SD with 2, 3 SD with 4.
    QCOMPARE(r.P()->SubjectGrid()->rowCount(), 4);
    QCOMPARE(r.P()->SubjectGrid()->item(0, 2)->text(), QString("1"));
    QCOMPARE(r.P()->SubjectGrid()->item(0, 3)->text(), QString("2"));
    QCOMPARE(r.P()->SubjectGrid()->item(3, 2)->text(), QString("0"));
    QCOMPARE(r.P()->SubjectGrid()->item(3, 3)->text(), QString("3"));

    // "Default Pairs" puts the default pairing back over edited cells.
    r.P()->SubjectGrid()->item(0, 3)->setText("4");
    r.P()->DefaultPairBox()->setChecked(false);
    r.P()->DefaultPairBox()->click();
    QCOMPARE(r.P()->SubjectGrid()->item(0, 3)->text(), QString("2"));
    QVERIFY(r.Prompt.Titles.isEmpty());
    // Controls into the model and the recording: latency 0 d 0 h 10 min, duration 0 d 1 h.
    r.P()->LatencySpinner(0)->setValue(0);
    r.P()->LatencySpinner(2)->setValue(10);
    r.P()->DurationSpinner(0)->setValue(0);
    r.P()->DurationSpinner(1)->setValue(1);
    r.P()->MotorLengthSpinner()->setValue(35);
    QCOMPARE(r.Form->Protocol().MotorLength, 35);  // read live by the control
    r.P()->AllowanceGrid()->item(0, 2)->setText("45");
    r.P()->TypeButton(TProtocolType::TSD)->click();
    QVERIFY2(r.Prompt.Titles.isEmpty(), qPrintable(r.Prompt.Texts.join("; ")));
    QCOMPARE(r.Setup.Config().SDMode, 1);
    QCOMPARE(r.Form->Relay().Mode, TRelayMode::SDTrigger);
    QCOMPARE(r.Form->RelayFrame()->SDModeButton()->isChecked(), true);
    const TFileConfig& s0 = r.Setup.Subjects()[0];
    QCOMPARE(s0.Info.SDStartSecond, 600);
    QCOMPARE(s0.SDWindowSeconds, 3600);
    QCOMPARE(s0.Info.SDBlockSeconds, 7200);
    QCOMPARE(s0.Info.SDRole, 1);
    QCOMPARE(s0.Info.PairedSubject, 1);
    QCOMPARE(r.Setup.Subjects()[1].Info.PairedSubject, 0);
    QCOMPARE(s0.Info.SleepAllowance[0], 45.0f);
    QCOMPARE(r.Setup.Config().MotorRotationLength, 35);
    // "Fragmentation" after an SD choice leaves the SD mode as it was.
    r.P()->TypeButton(TProtocolType::RSD)->click();
    QCOMPARE(r.Setup.Config().SDMode, 2);
    r.P()->TypeButton(TProtocolType::Fragmentation)->click();
    QCOMPARE(r.Setup.Config().SDMode, 2);
    QCOMPARE(r.P()->CheckedType(), TProtocolType::Fragmentation);
    // A stimulation choice: the Digital Out label and flags.
    QSignalSpy stim(r.Form.get(), &TSDForm::StimulationChanged);
    r.P()->TypeButton(TProtocolType::REMSStim)->click();
    QCOMPARE(r.Form->StimulationTypeLabel()->text(), QString("Stimulation Type: On during REM Sleep"));
    QCOMPARE(stim.count(), 1);
    QCOMPARE(r.Setup.Config().SDMode, 0);
    QCOMPARE(r.Form->ConfigGrid()->rowCount(), 4);
    r.P()->TypeButton(TProtocolType::NoSD)->click();
    QCOMPARE(r.Form->Relay().Mode, TRelayMode::ManualTest);
    QCOMPARE(r.Form->RelayFrame()->ManualModeButton()->isChecked(), true);
    // The State History frame loops over the subject's real days and blocks.
    const int rows = r.Form->StateGrid()->rowCount();
    int expected = 0;
    for (const auto& d : r.Setup.Subjects()[0].Days) expected += static_cast<int>(d.Blocks.size());
    QCOMPARE(rows, expected);
    QCOMPARE(r.Form->StateGrid()->horizontalHeaderItem(9)->text(), QString("MotorOn"));
}

void SDFormTest::BadCellChangesNothing() {
    TRig r;
    r.P()->TypeButton(TProtocolType::TSD)->click();
    QVERIFY(r.Prompt.Titles.isEmpty());
    const auto before = r.Setup.Subjects()[2].Info;
    const auto cfg = r.Setup.Config();
    struct TCase {
        int Grid;  // 0 pairs, 1 allowance
        int Row, Column;
        QString Text;
    };
    const std::vector<TCase> cases = {{0, 2, 3, "x"}, {0, 2, 2, ""}, {0, 2, 3, "9"}, {0, 1, 2, "7"}, {1, 3, 2, "abc"}, {1, 0, 2, "150"}};
    for (const TCase& c : cases) {
        r.Prompt.Titles.clear();
        r.P()->ControlWindowSpinner()->setValue(30);  // a valid change that must not be applied either
        QTableWidget* g = c.Grid == 0 ? r.P()->SubjectGrid() : r.P()->AllowanceGrid();
        const QString keep = g->item(c.Row, c.Column)->text();
        g->item(c.Row, c.Column)->setText(c.Text);
        r.P()->OKButton()->click();
        QCOMPARE(r.Prompt.Titles, QStringList{"Error Message"});
        QCOMPARE(r.Setup.Config().SDDurationDays, cfg.SDDurationDays);
        QCOMPARE(r.Setup.Subjects()[2].Info.ControlWindowSeconds, before.ControlWindowSeconds);
        QCOMPARE(r.Setup.Subjects()[2].Info.PairedSubject, before.PairedSubject);
        QCOMPARE(r.Setup.Subjects()[2].Info.SDEndSecond, before.SDEndSecond);
        QCOMPARE(r.Setup.Subjects()[2].Info.SleepAllowance[3], before.SleepAllowance[3]);
        // A protocol click is refused the same way and its radio goes back.
        r.P()->TypeButton(TProtocolType::RSD)->click();
        QCOMPARE(r.P()->TypeButton(TProtocolType::TSD)->isChecked(), true);
        QCOMPARE(r.Setup.Config().SDMode, 1);
        g->item(c.Row, c.Column)->setText(keep);
    }
    r.Prompt.Titles.clear();
    r.P()->OKButton()->click();
    QVERIFY(r.Prompt.Titles.isEmpty());
    QCOMPARE(r.Setup.Subjects()[2].Info.ControlWindowSeconds, 1800);
}

void SDFormTest::BlockSpinnerOffersOnlyDayDivisors() {
    TRig r;
    TBlockSpinBox* b = r.P()->BlockSpinner();
    QList<int> seen;
    b->setValue(60);
    for (int k = 0; k < 12; ++k) {
        seen << b->value();
        b->stepBy(1);
    }
    QCOMPARE(seen, (QList<int>{60, 80, 90, 120, 160, 180, 240, 360, 480, 720, 1440, 1440}));
    QString text = "100";
    int pos = 3;
    QCOMPARE(b->validate(text, pos), QValidator::Intermediate);
    text = "90";
    QCOMPARE(b->validate(text, pos), QValidator::Acceptable);
    b->setValue(60);
    QCOMPARE(r.Form->Protocol().BlockMinutes, 60);
    QCOMPARE(r.P()->AllowanceGrid()->rowCount(), 24);  // rows follow the block count
    QCOMPARE(r.P()->AllowanceGrid()->item(13, 0)->text(), QString("Dark"));
    b->setValue(480);
    QCOMPARE(r.P()->ControlWindowSpinner()->maximum(), 120);
    QCOMPARE(r.P()->AllowanceGrid()->rowCount(), 3);
    r.Form->SetRecording(true);
    QVERIFY(!b->isEnabled());
    r.Form->SetRecording(false);
    QVERIFY(b->isEnabled());
}

void SDFormTest::CriteriaSavedAndOpened() {
    TRig r;
    QTemporaryDir dir;
    TOnlineScorePage* o = r.O();
    // The columns built from the shown subject: defaults.
    QCOMPARE(o->ParameterBox(0)->currentText(), QString("EEG Amp"));
    QCOMPARE(o->ParameterBox(4)->currentText(), QString("30.5-50.0 Hz"));
    QCOMPARE(o->ParameterBox(5)->currentText(), QString("SD/Mean"));
    QVERIFY(o->ChannelBox(0)->currentText().startsWith("Ch1 "));
    QCOMPARE(o->LowEdit(0, 0)->text(), QString("18"));
    QCOMPARE(o->HighEdit(4, 4)->text(), QString("0.05"));
    // Stored into every subject ("All").
    o->LowEdit(0, 0)->setText("19");
    o->WeightSpinner(2)->setValue(60);
    QVERIFY(o->StoreCriteria());
    for (const auto& s : r.Setup.Subjects()) {
        QCOMPARE(s.AutoScores[0].States[1].Low, 19.0f);
        QCOMPARE(s.AutoScores[2].Weight, 60.0f);
    }
    // A bad cell stores nothing.
    o->LowEdit(1, 1)->setText("eight");
    QVERIFY(!o->StoreCriteria());
    QCOMPARE(r.Prompt.Titles.last(), QString("Error Message"));
    QCOMPARE(r.Setup.Subjects()[0].AutoScores[1].States[2].Low, 8.0f);
    o->LowEdit(1, 1)->setText("8");
    // Save As through the shell's dialog.
    const QString path = dir.filePath("criteria.ASC");
    r.Save.ScriptNextPath(path);
    QVERIFY(o->SaveCriteriaAs());
    QCOMPARE(r.Save.FileName, path);
    QCOMPARE(QFileInfo(path).size(), qint64(208 + 4 * 3504));
    // Changed after saving, then opened again.
    o->LowEdit(0, 0)->setText("25");
    QVERIFY(o->StoreCriteria());
    QCOMPARE(r.Setup.Subjects()[3].AutoScores[0].States[1].Low, 25.0f);
    r.Open.ScriptNextPath(path);
    QVERIFY(o->OpenCriteria());
    QCOMPARE(r.Setup.Subjects()[3].AutoScores[0].States[1].Low, 19.0f);
    QCOMPARE(o->LowEdit(0, 0)->text().trimmed(), QString("19.0"));
    QCOMPARE(o->HighEdit(4, 4)->text().trimmed(), QString("0.05"));
    // A damaged file: the message and nothing changed.
    QFile bad(dir.filePath("bad.ASC"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(100, '\0'));
    bad.close();
    r.Prompt.Titles.clear();
    r.Open.ScriptNextPath(bad.fileName());
    QVERIFY(!o->OpenCriteria());
    QCOMPARE(r.Prompt.Titles, QStringList{"Error Message"});
    QCOMPARE(r.Setup.Subjects()[3].AutoScores[0].States[1].Low, 19.0f);
    // Load and Save use "Score Criteria.ASC" in the current folder.
    const QString keep = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QVERIFY(o->SaveCriteria());
    QVERIFY(QFileInfo::exists(dir.filePath("Score Criteria.ASC")));
    QVERIFY(o->LoadCriteria());
    QDir::setCurrent(keep);
}

void SDFormTest::MonitorTrackBars() {
    // Hand-worked: column 5, AxisMax 5, factor 100: bar 0..500; position 30 -> 4.70.
    QCOMPARE(TParameterMonitor::Factor(4), 10);
    QCOMPARE(TParameterMonitor::Factor(5), 100);
    QCOMPARE(TParameterMonitor::Factor(0), 1);
    QCOMPARE(TParameterMonitor::BarThreshold(500, 30, 5), 4.7f);
    QCOMPARE(TParameterMonitor::BarPosition(160.0f, 45.0f, 0), 115);
    QCOMPARE(TParameterMonitor::BarPosition(6.0f, 1.0f, 4), 50);
    TRig r;
    TParameterMonitor* m = r.O()->Monitor();
    m->ParameterBox()->setCurrentIndex(5);
    m->StateBox()->setCurrentIndex(1);  // Wake: 1 / 5
    QCOMPARE(m->HighBar()->maximum(), 500);
    QCOMPARE(m->HighBar()->value(), 0);
    QCOMPARE(m->LowBar()->value(), 400);
    m->HighBar()->setValue(30);
    QCOMPARE(m->NewMaxText()->text(), QString("4.70"));
    QVERIFY(m->UseNewThreshold(true));
    QCOMPARE(r.Setup.Subjects()[0].AutoScores[5].States[1].High, 4.7f);
    QCOMPARE(r.O()->HighEdit(0, 5)->text(), QString("4.7"));
    QCOMPARE(m->MaxText()->text(), QString("4.7"));
    // Y scroll: the axis maximum follows (max + min - position) %.
    m->YBar()->setValue(40);
    QCOMPARE(m->Chart()->yAxis->range().upper, 5.0 * 70 * 0.01);
    // X scrolls: hours 2 to 4.
    m->XStartBar()->setValue(2);
    m->XEndBar()->setValue(4);
    QCOMPARE(m->Chart()->xAxis->range().lower, 720.0 - 2.0 / 24);
    QCOMPARE(m->Chart()->xAxis->range().upper, 1440.0 + 2.0 / 24);
    // History points coloured by state.
    TAutoScore& a = r.Setup.Subjects()[0].AutoScores[5];
    a.HistoryCount = 3;
    a.HistoryValues[0] = 1.0f;
    a.HistoryStates[0] = 2;
    a.HistoryValues[1] = 2.0f;
    a.HistoryStates[1] = 2;
    a.HistoryValues[2] = 3.0f;
    a.HistoryStates[2] = 4;
    m->DrawHistory();
    QCOMPARE(m->StateGraph(2)->data()->size(), 2);
    QCOMPARE(m->StateGraph(4)->data()->size(), 1);
    QCOMPARE(m->StateGraph(2)->scatterStyle().brush().color(), QColor(0, 128, 0));
    QCOMPARE(m->StateGraph(0)->scatterStyle().brush().color(), QColor(0, 0, 128));
    QCOMPARE(m->Line(0)->pen().color(), QColor(0, 128, 0));
    QTemporaryDir dir;
    QVERIFY(m->SavePicture(dir.filePath("monitor.png")));
}

void SDFormTest::RelayClicksWriteTheLines() {
    TRig r;
    TRelayFrame* f = r.Form->RelayFrame();
    r.Board.Bits.clear();
    f->RelayButton(11, true)->click();  // relay 12 is bit 11
    QCOMPARE(r.Board.Bits.size(), size_t(1));
    QCOMPARE(r.Board.Bits[0].Board, 1);
    QCOMPARE(r.Board.Bits[0].Port, 10);
    QCOMPARE(r.Board.Bits[0].Bit, 11);
    QCOMPARE(r.Board.Bits[0].Value, 1);
    r.Board.Bits.clear();
    f->MotorButton(3, 0)->click();  // "L": +1, bit 6 on, bit 7 off
    QCOMPARE(r.Board.Bits.size(), size_t(2));
    int b6 = -1, b7 = -1;
    for (const auto& w : r.Board.Bits) (w.Bit == 6 ? b6 : b7) = w.Value;
    QCOMPARE(b6, 1);
    QCOMPARE(b7, 0);
    QCOMPARE(f->Indicators().pixelColor(210, 20), QColor(Qt::red));  // motor 3 drawn on at x 200..220
    QCOMPARE(f->Indicators().pixelColor(170, 20), QColor(Qt::white));  // motor 2 off
    r.Board.Bits.clear();
    f->MotorButton(8, 2)->click();  // all motors off: 16 line writes
    QCOMPARE(r.Board.Bits.size(), size_t(16));
    r.Board.Bits.clear();
    f->PortButton(11, true)->click();
    QCOMPARE(r.Board.Bits.size(), size_t(1));
    QCOMPARE(r.Board.Bits[0].Port, 11);
    QCOMPARE(r.Board.Bits[0].Value, 255);
    f->Board0Button()->click();
    r.Board.Bits.clear();
    f->RelayButton(0, true)->click();
    QCOMPARE(r.Board.Bits[0].Board, 0);
    // Auto Run: the 992 ms timer only in Auto Run mode; closing the window stops it.
    QCOMPARE(f->AutoRunTimer()->interval(), 992);
    f->RunClick();
    QVERIFY(!f->AutoRunTimer()->isActive());
    f->AutoModeButton()->click();
    QCOMPARE(f->StatusText()->text(), QString("Idle"));
    f->RunClick();
    QVERIFY(f->AutoRunTimer()->isActive());
    QCOMPARE(f->StatusText()->text(), QString("Auto Run"));
    r.Form->show();
    r.Form->PageControl()->setCurrentIndex(3);
    SaveShot(r.Form.get(), "sd_relay_autorun.png");
    r.Form->close();
    QVERIFY(f->AutoRunTimer()->isActive());  // a timed programme runs on hidden
    r.Form->show();
    r.Form->SetRecording(true);
    r.Board.Bits.clear();
    r.Form->close();  // closed while recording: stopped, its motors off
    QVERIFY(!f->AutoRunTimer()->isActive());
    QCOMPARE(f->StatusText()->text(), QString("Idle"));
    QCOMPARE(r.Board.Bits.size(), size_t(16));
    for (const auto& w : r.Board.Bits) QCOMPARE(w.Value, 0);
}

void SDFormTest::AutoRunScheduleControls() {
    TRig r;
    TRelayFrame* f = r.Form->RelayFrame();
    // Releasing the blocks up-down: 1440 / 6 = 4 h blocks, latency 0, on 240.
    f->BlocksSpinner()->setValue(6);
    QCOMPARE(f->WindowGrid()->rowCount(), 6);
    QCOMPARE(f->WindowGrid()->item(5, 0)->text(), QString("Block 6"));
    QCOMPARE(f->WindowGrid()->item(5, 2)->text(), QString("240"));
    // "OK" into all motors: latency 30, on 60 in block 1; 3 s on, 4 s off.
    f->WindowGrid()->item(0, 1)->setText("30");
    f->WindowGrid()->item(0, 2)->setText("60");
    f->OnSecondsSpinner()->setValue(3);
    f->OffSecondsSpinner()->setValue(4);
    QVERIFY(f->ApplyClick());
    for (const auto& s : r.Form->Relay().MotorSchedules) {
        QCOMPARE(s.Window.BlockCount, 6);
        QCOMPARE(s.Window.BlockLength, 4 * 3600);
        QCOMPARE(s.Window.Latency[0], 30);
        QCOMPARE(s.Window.WindowEnd[0], 90);
        QCOMPARE(s.OnSeconds, 3);
        QCOMPARE(s.OffSeconds, 4);
        QCOMPARE(int(s.Use), 1);
    }
    // A bad grid cell: "Error Message" and the schedules as they were.
    f->WindowGrid()->item(2, 2)->setText("lots");
    f->OnSecondsSpinner()->setValue(9);
    QVERIFY(!f->ApplyClick());
    QCOMPARE(r.Prompt.Titles.last(), QString("Error Message"));
    QCOMPARE(r.Form->Relay().MotorSchedules[7].OnSeconds, 3);
    f->WindowGrid()->item(2, 2)->setText("240");
    // One motor, then showing another one's stored settings.
    f->ApplyToBox()->setCurrentIndex(2);  // "Motor 3"
    QVERIFY(f->ApplyClick());
    QCOMPARE(r.Form->Relay().MotorSchedules[2].OnSeconds, 9);
    QCOMPARE(r.Form->Relay().MotorSchedules[1].OnSeconds, 3);
    f->ShowSpinner()->setValue(2);
    QCOMPARE(f->OnSecondsSpinner()->value(), 3);
    f->ShowSpinner()->setValue(3);
    QCOMPARE(f->OnSecondsSpinner()->value(), 9);
    // Relay control: 16 relays and "All Relays" (block 1 open from its start).
    f->WindowGrid()->item(0, 1)->setText("0");
    f->RelayControlButton()->click();
    QCOMPARE(f->ApplyToBox()->count(), 17);
    QCOMPARE(f->ApplyToBox()->currentText(), QString("All Relays"));
    QCOMPARE(f->ShowSpinner()->maximum(), 16);
    QCOMPARE(f->Indicators().pixelColor(85, 20), QColor(Qt::white));  // relay 1 drawn off
    // Auto Run: one step at once switches every relay on (off count starts at the off seconds).
    f->AutoModeButton()->click();
    r.Board.Bits.clear();
    f->RunClick();
    QVERIFY(f->AutoRunTimer()->isActive());
    int on = 0;
    for (const auto& w : r.Board.Bits) on += w.Value == 1;
    QCOMPARE(on, 16);
    QCOMPARE(f->Indicators().pixelColor(85, 20), QColor(Qt::red));
    f->StopButton()->click();
    QVERIFY(!f->AutoRunTimer()->isActive());
    QCOMPARE(f->StatusText()->text(), QString("Idle"));
    QCOMPARE(f->Indicators().pixelColor(85, 20), QColor(Qt::white));
    // Leaving Auto Run mode stops a running schedule.
    f->RunClick();
    f->ManualModeButton()->click();
    QVERIFY(!f->AutoRunTimer()->isActive());
}

void SDFormTest::DigitalOutSetAndOverride() {
    TRig r;
    r.Form->Mode1Button()->click();
    r.Form->PulseSpinner()->setValue(500);
    QCOMPARE(r.Form->Protocol().DOMode, 1);
    QCOMPARE(r.Form->Protocol().PulseMs, 500);
    r.Board.Calls.clear();
    r.Form->SetButton()->click();
    auto called = [&](const std::string& c) { return std::find(r.Board.Calls.begin(), r.Board.Calls.end(), c) != r.Board.Calls.end(); };
    QVERIFY(called("ConfigurePort 0 10 1"));
    QVERIFY(called("ConfigurePort 0 11 1"));
    QCOMPARE(r.Stimulation[2].Header.DOMode, 1);
    QCOMPARE(r.Stimulation[2].Header.PulseLength, 500);
    QTableWidgetItem* box = r.Form->ConfigGrid()->item(1, 8);
    QVERIFY(box);
    box->setCheckState(Qt::Checked);
    QCOMPARE(int(r.Form->Protocol().Override[1]), 1);
    QCOMPARE(int(r.Form->Protocol().Override[0]), 0);
    // A row refresh in mode 2: state, output and the event counts.
    r.Form->Mode2Button()->click();
    r.Stimulation[1].Header.ShownState = 2;
    r.Stimulation[1].Header.OutputState = 1;
    r.Stimulation[1].Header.OnEventCount = 7;
    r.Stimulation[1].Header.OffEventCount = 6;
    r.Stimulation[1].CurrentEvent.Second = 345;
    r.Form->ShowStimulationState(1);
    QTableWidget* g = r.Form->ConfigGrid();
    QCOMPARE(g->item(1, 6)->text(), QString("NREMS"));
    QCOMPARE(g->item(1, 7)->text(), QString("On"));
    QCOMPARE(g->item(1, 3)->text(), QString("345"));
    QCOMPARE(g->item(1, 4)->text(), QString("7"));
    QCOMPARE(g->item(1, 5)->text(), QString("6"));
    r.Stimulation[1].Header.ShownState = 4;  // other states keep the cell
    r.Form->ShowStimulationState(1);
    QCOMPARE(g->item(1, 6)->text(), QString("NREMS"));
    // What the refresh writes shows whole, the state names and long counts too.
    r.Stimulation[2].Header.ShownState = 3;
    r.Stimulation[2].Header.OnEventCount = 123456;
    r.Stimulation[2].CurrentEvent.Second = 1234567;
    r.Form->ShowStimulationState(2);
    int texts = 0;
    const QString cut = FirstCutText(g, g->rowCount(), texts);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    QVERIFY(texts >= 2 * 5);
}

QTEST_MAIN(SDFormTest)
#include "SDFormTest.moc"
