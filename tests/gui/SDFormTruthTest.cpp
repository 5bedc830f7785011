// The protocol window saying and doing what its controls show: allowance
// defaults that follow their Light/Dark labels for every block size, the
// block, latency and duration up-downs written to the subjects as they are
// released, subjects of one channel set up without complaint, the Parameter
// Monitor's time axis increment, and the relay schedule's start radios.
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QtTest>
#include <qcustomplot.h>

#include "../core/acquisition/PatternBoard.h"
#include "acquisition/RecordSetup.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "deprivation/BlockSpinBox.h"
#include "deprivation/OnlineScorePage.h"
#include "deprivation/ParameterMonitor.h"
#include "deprivation/RelayFrame.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"
#include "recording/TypeNameTable.h"
#include "widgets/ChartTicker.h"

using namespace korvalin;
using namespace korvalin::gui;

namespace {

// Stands in for the user's message boxes: it records every question as "title: text" and answers
// Ok, so an empty Texts list is how the tests tell that the form raised no complaint.
class TScriptedPrompt : public IPrompt {
public:
    // The offered buttons are ignored; every question is accepted with Ok.
    TPromptAnswer Ask(const std::string& title, const std::string& text, TPromptButtons) override {
        Texts << QString::fromStdString(title + ": " + text);
        return TPromptAnswer::Ok;
    }
    QStringList Texts;
};

// One form wired to a recording of several subjects, with a manual clock held at 10:00 so that
// relay start times can be set as offsets from that moment.
struct TRig {
    TManualClock Clock{EncodeDate(2026, 12, 12) + EncodeTime(10, 0, 0)};
    TScriptedPrompt Prompt;
    test::TPatternBoard Board{Clock};
    TRecordSetup Setup{Prompt, Clock};
    std::vector<TStimulationData> Stimulation;
    std::unique_ptr<TSDForm> Form;
    // The subjects are created before the stimulation list is sized and before the form is
    // attached, so the form sees the full set; the default of 4 matches the loops over subjects 0
    // to 3.
    explicit TRig(int subjects = 4) {
        Setup.SetSubjects(subjects);
        Stimulation.resize(static_cast<std::size_t>(subjects));
        TSDContext c;
        c.Prompt = &Prompt;
        c.Clock = &Clock;
        Form = std::make_unique<TSDForm>(c);
        // The form gets pointers into Setup, so whatever it writes is read back through
        // Subject(i).
        Form->AttachRecording(&Setup.Config(), &Setup.Subjects(), &Stimulation, &Board);
    }
    TSDProtocolPage* P() const { return Form->ProtocolPage(); }
    // Indexes the subject vector unchecked; i must be below the subject count given to the rig.
    const TFileConfig& Subject(int i) { return Setup.Subjects()[static_cast<std::size_t>(i)]; }
};

}  // namespace

class SDFormTruthTest : public QObject {
    Q_OBJECT
private slots:
    void AllowanceDefaultsFollowTheirLabels_data() {
        QTest::addColumn<int>("minutes");
        // One row per offered block length, named like "120 min".
        for (int m : kBlockMinuteChoices) QTest::newRow(qPrintable(QString("%1 min").arg(m))) << m;
    }
    void AllowanceDefaultsFollowTheirLabels() {
        // SD Block chosen, TSD/CSR, OK: the rows and what reaches the subjects.
        QFETCH(int, minutes);
        TRig rig;
        rig.P()->BlockSpinner()->setValue(minutes);
        QVERIFY(rig.Form->ChooseProtocol(TProtocolType::TSD));
        QVERIFY(rig.Form->Update());
        QVERIFY2(rig.Prompt.Texts.isEmpty(), qPrintable(rig.Prompt.Texts.join("; ")));
        QTableWidget* g = rig.P()->AllowanceGrid();
        // Blocks cover one day of 1440 minutes, so 120-minute blocks give 12 rows.
        const int rows = 1440 / minutes;
        QCOMPARE(g->rowCount(), rows);
        for (int b = 0; b < rows; ++b) {
            // The first half of the day is Light, by integer division (12 rows give Light for
            // blocks 0 to 5); a single block covering the whole day counts as Light.
            const bool light = b < rows / 2 || rows == 1;
            QCOMPARE(g->item(b, 0)->text(), QString(light ? "Light" : "Dark"));
            QCOMPARE(g->item(b, 2)->text(), QString(light ? "60" : "20"));
            // The same default must already have reached the subjects, here subject 1, without any
            // further press.
            QCOMPARE(rig.Subject(1).Info.SleepAllowance[static_cast<std::size_t>(b)], light ? 60.0f : 20.0f);
        }
        // A value the user entered stays through a change of block size.
        g->item(0, 2)->setText("45");
        // Always moves to a different size, 120 when the row uses 60 and 60 otherwise, so the
        // rebuild really runs.
        rig.P()->BlockSpinner()->setValue(minutes == 60 ? 120 : 60);
        QCOMPARE(g->item(0, 2)->text(), QString("45"));
    }

    void UpDownsWriteTheSubjectsWhenReleased_data() {
        QTest::addColumn<QString>("spinner");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("start");    // SDStartSecond = SDWindowStart
        QTest::addColumn<int>("length");   // SDWindowSeconds; SDEndSecond = start + length
        QTest::addColumn<int>("block");    // SDBlockSeconds
        // The defaults: latency 1 d, duration 1 d, blocks of 120 min.
        QTest::newRow("latency day down") << "latency 0" << -1 << 0 << 86400 << 7200;
        QTest::newRow("latency hour up") << "latency 1" << 1 << 90000 << 86400 << 7200;
        QTest::newRow("latency minute up 2") << "latency 2" << 2 << 86520 << 86400 << 7200;
        QTest::newRow("duration day down") << "duration 0" << -1 << 86400 << 0 << 7200;
        QTest::newRow("duration hour up") << "duration 1" << 1 << 86400 << 90000 << 7200;
        // The block field steps from 120 to 90 or 160 minutes, which is 5400 or 9600 seconds.
        QTest::newRow("block down (90 min)") << "block" << -1 << 86400 << 86400 << 5400;
        QTest::newRow("block up (160 min)") << "block" << 1 << 86400 << 86400 << 9600;
    }
    void UpDownsWriteTheSubjectsWhenReleased() {
        QFETCH(QString, spinner);
        QFETCH(int, steps);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, block);
        TRig rig;
        // The subjects as a loaded configuration left them, not as the window shows.
        for (auto& s : rig.Setup.Subjects()) {
            // These values are unlike anything the window shows, so matching the expected values
            // proves that the release itself wrote them.
            s.SDWindowStart = s.Info.SDStartSecond = 5;
            s.SDWindowSeconds = 6;
            s.Info.SDEndSecond = 11;
            s.Info.SDBlockSeconds = 3600;
        }
        // The index after the space picks the day, hour or minute field; for "block" it comes out
        // as 0 and is not used.
        const int k = spinner.section(' ', 1).toInt();
        QSpinBox* s = spinner == "block"           ? static_cast<QSpinBox*>(rig.P()->BlockSpinner())
                      : spinner.startsWith("lat") ? rig.P()->LatencySpinner(k)
                                                  : rig.P()->DurationSpinner(k);
        s->stepBy(steps);  // an arrow click, no "OK"
        for (int i = 0; i < 4; ++i) {
            const TFileConfig& f = rig.Subject(i);
            if (spinner == "block") {
                QCOMPARE(f.Info.SDBlockSeconds, block);
                // Blocks per day use integer division: 86400 / 5400 = 16 and 86400 / 9600 = 9.
                QCOMPARE(f.Info.SDBlocksPerDay, 86400 / block);
                // The control window stays at 720 seconds whatever the block size.
                QCOMPARE(f.Info.ControlWindowSeconds, 720);
            } else {
                QCOMPARE(f.Info.SDStartSecond, start);
                QCOMPARE(f.SDWindowStart, start);
                QCOMPARE(f.SDWindowSeconds, length);
                QCOMPARE(f.Info.SDEndSecond, start + length);
            }
        }
        // Stepping must not prompt the user.
        QVERIFY(rig.Prompt.Texts.isEmpty());
    }

    void SubjectsOfOneChannelAreSetUpWithoutComplaint_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("activity (PZA)") << int(ctPZA);
        QTest::newRow("EEG only") << int(ctEEG);
    }
    void SubjectsOfOneChannelAreSetUpWithoutComplaint() {
        QFETCH(int, type);
        TRig rig;
        for (auto& s : rig.Setup.Subjects()) {
            // Every subject is cut down to a single analog channel of the row's type.
            s.SetADNumber(1);
            s.ADChannels[0] = TADChannelConfig{};
            SetChannelType(s.ADChannels[0], type);
            s.Info.ADCount = 1;
        }
        // Attaching again makes the form read the reduced channel set and apply its defaults.
        rig.Form->AttachRecording(&rig.Setup.Config(), &rig.Setup.Subjects(), &rig.Stimulation, &rig.Board);
        QVERIFY2(rig.Prompt.Texts.isEmpty(), qPrintable(rig.Prompt.Texts.join("; ")));
        // A lower bound of 18 is the default the form puts on state 1.
        QCOMPARE(rig.Subject(0).AutoScores[0].States[1].Low, 18.0f);  // the defaults applied
        // The editor shows column 2 without a channel; "OK" stores the rest.
        TOnlineScorePage* o = rig.Form->OnlineScorePage();
        // With one channel there is nothing to show in column 2, so its box has no selection.
        QCOMPARE(o->ChannelBox(1)->currentIndex(), -1);
        o->LowEdit(0, 0)->setText("19");
        // Storing must succeed and stay silent, and the edited value must reach subject 3 as well.
        QVERIFY(o->StoreCriteria());
        QVERIFY2(rig.Prompt.Texts.isEmpty(), qPrintable(rig.Prompt.Texts.join("; ")));
        QCOMPARE(rig.Subject(3).AutoScores[0].States[1].Low, 19.0f);
        // Choosing a protocol afterwards must not complain about the single channel either.
        QVERIFY(rig.Form->ChooseProtocol(TProtocolType::TSD));
        QVERIFY(rig.Prompt.Texts.isEmpty());
    }

    void TheTimeAxisTakesTheIncrementOfTheXScrollBars_data() {
        QTest::addColumn<int>("p");
        QTest::addColumn<int>("q");
        QTest::newRow("whole day") << 0 << 24;
        QTest::newRow("2 to 14") << 2 << 14;
        QTest::newRow("one hour") << 5 << 6;
    }
    void TheTimeAxisTakesTheIncrementOfTheXScrollBars() {
        QFETCH(int, p);
        QFETCH(int, q);
        TRig rig;
        TParameterMonitor* m = rig.Form->OnlineScorePage()->Monitor();
        // The start bar is moved to 1 first so that the final move to p is a real change for every
        // row, including p = 0.
        m->XStartBar()->setValue(1);
        m->XEndBar()->setValue(q);
        m->XStartBar()->setValue(p);
        // For 0 to 24 the increment is 1; for 2 to 14 it is 0.5, so the axis runs from 719.5 to
        // 5040.5.
        const double increment = (q - p) / 24.0;
        QCOMPARE(m->Chart()->xAxis->range().lower, p * 360.0 - increment);
        QCOMPARE(m->Chart()->xAxis->range().upper, q * 360.0 + increment);
        // The cast gives a null pointer if the axis uses any other ticker type.
        const auto ticker = m->Chart()->xAxis->ticker().dynamicCast<TChartTicker>();
        QVERIFY(!ticker.isNull());
        QCOMPARE(ticker->Increment(), increment);
    }

    void EveryHeadingAndCaptionShowsWhole() {
        // Eight subjects and a shown window, so the grids have real rows and real sizes.
        TRig rig(8);
        rig.Form->show();
        QVERIFY(rig.Form->ChooseProtocol(TProtocolType::NREMSStim));
        QTableWidget* relayGrid = rig.Form->RelayFrame()->WindowGrid();
        // Each grid is paired with the index of the tab that holds it.
        const std::vector<std::pair<int, QTableWidget*>> grids = {
            {0, rig.P()->SubjectGrid()},  {0, rig.P()->AllowanceGrid()}, {1, rig.Form->OnlineScorePage()->ScoreProcessGrid()},
            {2, rig.Form->StateGrid()},   {3, relayGrid},                {4, rig.Form->ConfigGrid()}};
        for (const auto& [tab, g] : grids) {
            rig.Form->PageControl()->setCurrentIndex(tab);
            // The score process grid lies on sub-page 1 of tab 1, and the relay grid lies on the
            // inner tab 1 of the relay frame.
            if (tab == 1) rig.Form->OnlineScorePage()->SubPages()->setCurrentIndex(1);
            if (tab == 3) rig.Form->RelayFrame()->findChild<QTabWidget*>()->setCurrentIndex(1);
            // Lets layout run so that widths are measured after the tab switch.
            QCoreApplication::processEvents();
            const QFontMetrics metrics(g->horizontalHeader()->font());
            for (int c = 0; c < g->columnCount(); ++c) {
                const QString heading = g->horizontalHeaderItem(c)->text();
                // Each column must fit its heading plus 6 pixels of margin.
                QVERIFY2(g->columnWidth(c) >= metrics.horizontalAdvance(heading) + 6, qPrintable(g->objectName() + ": " + heading));
            }
            // The grids of a few columns show them all side by side.
            if (g != rig.Form->OnlineScorePage()->ScoreProcessGrid())
                QVERIFY2(g->horizontalHeader()->length() <= g->viewport()->width(), qPrintable(g->objectName()));
        }
        // The window-block grid lies inside the relay panel's fixed size.
        QVERIFY(relayGrid->mapTo(rig.Form->RelayFrame(), QPoint(relayGrid->width(), 0)).x() <= TRelayFrame::kWidth);
        // The criteria editor's row captions.
        rig.Form->PageControl()->setCurrentIndex(1);
        // Sub-page 0 holds the criteria editor with its row captions.
        rig.Form->OnlineScorePage()->SubPages()->setCurrentIndex(0);
        QCoreApplication::processEvents();
        // The lookup is by object name and fails the test if no such widget exists.
        const auto* captions = rig.Form->OnlineScorePage()->findChild<QWidget*>("StatePanel");
        QVERIFY(captions);
        for (const QLabel* l : captions->findChildren<QLabel*>())
            QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(l->text()));
    }

    void TheRelayScheduleWaitsForItsStart_data() {
        QTest::addColumn<int>("choice");       // TStartMode
        QTest::addColumn<int>("startOffset");  // seconds from the Run press
        QTest::addColumn<bool>("atOnce");
        QTest::addColumn<bool>("later");       // started once the start has come
        // Instant starts at Run. Synchronized and Cascade starts 5 s ahead wait and then start
        // within the eight steps. A start 5 s in the past never starts.
        QTest::newRow("Instant") << int(TStartMode::Instant) << 5 << true << true;
        QTest::newRow("Synchronized, ahead") << int(TStartMode::Synchronized) << 5 << false << true;
        QTest::newRow("Synchronized, past") << int(TStartMode::Synchronized) << -5 << false << false;
        QTest::newRow("Cascade, ahead") << int(TStartMode::Cascade) << 5 << false << true;
    }
    void TheRelayScheduleWaitsForItsStart() {
        QFETCH(int, choice);
        QFETCH(int, startOffset);
        QFETCH(bool, atOnce);
        QFETCH(bool, later);
        TRig rig;
        TRelayFrame* f = rig.Form->RelayFrame();
        // Automatic mode is chosen before the start radio and the start time are set.
        f->AutoModeButton()->click();
        f->StartButton(static_cast<TStartMode>(choice))->click();
        f->StartDatePicker()->setDate(QDate(2026, 12, 12));
        // The time is taken relative to the rig clock's 10:00 on the same day.
        f->StartTimePicker()->setTime(QTime(10, 0, 0).addSecs(startOffset));
        // The settings must be applied successfully before Run.
        QVERIFY(f->ApplyClick());
        f->RunButton()->click();
        QCOMPARE(rig.Form->Relay().MotorSchedules[0].Started != 0, atOnce);
        QCOMPARE(rig.Form->Relay().MotorLit[0] != 0, atOnce);  // all eight pulse at once only when started
        for (int k = 0; k < 8; ++k) {
            // The manual clock is moved forward before each timer step so that the frame sees time
            // pass.
            rig.Clock.Advance(TRelayPanel::kStepMs);
            f->TimerStep();
        }
        QCOMPARE(rig.Form->Relay().MotorSchedules[0].Started != 0, later);
        if (!later) QVERIFY(f->AutoRunTimeText()->text().contains("not started"));
        // Ends the run before the rig is torn down.
        f->StopButton()->click();
    }
};

// Creates the application and runs each private slot, once for every data row; the moc include is
// needed because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(SDFormTruthTest)
#include "SDFormTruthTest.moc"
