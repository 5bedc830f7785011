// The Record window as a researcher first meets it: a Run that would record
// nothing says so, a folder that takes no files is refused with its reason,
// the live panels keep every trace and bar in its row, typed names reach the
// panels and the live chart, the Score window shows the clock time the
// recording was made at, and the controls of the set-up are all there.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "RecordWindowRig.h"
#include "deprivation/SDForm.h"
#include "app/TimerUnit.h"
#include "recording/PlotConfigUnit.h"
#include "recording/RecordChartUnit.h"
#include "scoring/ScoringUnit.h"
#include "scoring/SessionRegistry.h"
#include "widgets/ChartStyle.h"
#include "widgets/FileDialog.h"
#include <qcustomplot.h>

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

const std::string kPastStart =
    "The scheduled start 2026-12-12 08:00:00 has already passed for Subject1 and Subject2. They record nothing until "
    "started with the \"On\" buttons of their panels. Run anyway?";

// The system's reason for refusing a new file in a folder, found here by trying.
std::string ReasonIn(const std::string& folder) {
    const std::string probe = folder + "/probe-of-the-test";
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        close(fd);
        unlink(probe.c_str());
        return "";
    }
    return std::strerror(errno);
}

}  // namespace

class RecordWindowRulesTest : public QObject {
    Q_OBJECT
private slots:
    void APastScheduledStartIsAskedAtRun_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Cancel goes back") << false;
        QTest::newRow("OK runs as it stands") << true;
    }
    void APastScheduledStartIsAskedAtRun() {
        QFETCH(bool, ok);
        TRecordRig rig(2);  // the default "Synchronized" at 08:00; the clock shows 09:00
        rig.Daq->ExperimentPage()->ScheduleOkClick();
        rig.Prompt.Answers = {ok ? TPromptAnswer::Ok : TPromptAnswer::Cancel};
        rig.Daq->RunButtonClick();
        QCOMPARE(rig.CountAsked(kPastStart), 1);
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
        QCOMPARE(rig.Daq->Recording(), ok);
        QCOMPARE(rig.Daq->RunButton()->isEnabled(), !ok);
        QCOMPARE(QFileInfo::exists(QString::fromStdString(rig.DataFile(0))), ok);
        if (!ok) return;
        rig.Advance(3000);
        TLiveDisplay* live = rig.Daq->LiveDisplay();
        QCOMPARE(live->Panel(0)->StatusLabel()->text(), QString("Subject1 Waiting for On"));
        live->Panel(1)->OnButton()->click();
        rig.Advance(2000);
        QVERIFY2(IsRecordingLine(live->Panel(1)->StatusLabel()->text(), "Subject2 On   0 day 0:0:2"), qPrintable(live->Panel(1)->StatusLabel()->text()));
        QCOMPARE(live->Panel(0)->StatusLabel()->text(), QString("Subject1 Waiting for On"));
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
    }

    void AFolderThatTakesNoFilesIsRefusedOnce() {
        TRecordRig rig(2);
        rig.Prepare(20, TRecordRig::kInstant);
        auto* page = rig.Daq->ExperimentPage();
        const QString good = page->FolderEdit()->text();
        const std::string sys = "/sys";  // takes no files, not even from root
        const std::string reason = ReasonIn(sys);
        QVERIFY2(!reason.empty(), "/sys took a file");
        QVERIFY(!page->SetFolder(QString::fromStdString(sys)));
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
        QCOMPARE(rig.Prompt.Asked[0].Title, std::string("Error Message"));
        QCOMPARE(rig.Prompt.Asked[0].Text, "The folder /sys cannot be written: " + reason + ".");
        QCOMPARE(page->FolderEdit()->text(), good);  // the folder stays as it was
        // Leaving the box again says nothing more.
        emit page->FolderEdit()->editingFinished();
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));

        // A folder that stopped taking files after it was chosen: Run says so once and starts nothing.
        rig.Setup().Timing.SetFolder(sys);
        rig.Daq->RunButtonClick();
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(2));
        QCOMPARE(rig.Prompt.Asked[1].Text, rig.Prompt.Asked[0].Text);
        QVERIFY(!rig.Daq->Recording());
        QVERIFY(!rig.Main->TimerForm()->DaqTimer()->isActive());
        QVERIFY(rig.Daq->RunButton()->isEnabled());
    }

    void TracesAndBarsStayInTheirRows() {
        TRecordRig rig(1);
        rig.Prepare(60, TRecordRig::kInstant);
        auto& subject = rig.Setup().Subjects()[0];
        subject.ADChannels[0].ShowScale = 1;      // the EEG far larger than its row, bars too
        subject.ADChannels[1].ShowScale = 1e9;    // the EMG a flat line
        rig.Daq->RunButtonClick();
        rig.Advance(12000);
        const QImage& image = rig.Daq->LiveDisplay()->Panel(0)->Image()->Canvas();
        SaveShot(rig.Daq->LiveDisplay()->DisplayPanel(0), "record-clipped-traces.png");
        const int w = image.width();
        const int rowH = (image.height() - 50) / 2;
        QVERIFY(DarkPixels(image, QRect(46, 41, w - 190, rowH - 2)) > 100);  // the EEG is drawn
        // Nothing above the first row (the buttons and text lines lie there) ...
        QCOMPARE(DarkPixels(image, QRect(1, 1, w - 2, 39)), 0);
        // ... and in the EMG's row nothing but its name and its flat line.
        const int emgTop = 40 + rowH, emgLine = rowH / 2 + rowH + 40;
        QCOMPARE(DarkPixels(image, QRect(45, emgTop, w - 46, emgLine - emgTop - 1)), 0);
        QCOMPARE(DarkPixels(image, QRect(45, emgLine + 2, w - 46, image.height() - emgLine - 4)), 0);
        rig.Daq->StopButtonClick();
    }

    void TypedNamesNameTheFilesAndTheLiveChartsCaption() {
        TRecordRig rig(2);
        rig.Prepare(60, TRecordRig::kInstant);
        auto* page = rig.Daq->ExperimentPage();
        QVERIFY(page->EditGridName(0, "Rat7"));
        QVERIFY(page->EditGridName(1, "Rat8"));
        // The panels' lines show the subjects' names, which the grid leaves as they are.
        TLiveDisplay* live = rig.Daq->LiveDisplay();
        QVERIFY(live->Panel(0)->StatusLabel()->text().startsWith("Subject1 Off   "));
        rig.Daq->RunButtonClick();
        rig.Advance(3000);
        QVERIFY(live->Panel(1)->StatusLabel()->text().startsWith("Subject2 On   "));
        QVERIFY(QFile::exists(QString::fromStdString(rig.Dir.File("Rat8-20261212.ODF"))));
        QVERIFY(!QFile::exists(QString::fromStdString(rig.DataFile(1))));
        TRecordChartForm* chart = rig.Main->RecordChartForm();
        rig.Daq->ImageDoubleClick(0);
        QCOMPARE(chart->windowTitle(), QString("Rat7-20261212"));
        QCOMPARE(TChartStyle::Title(chart->Chart)->text(), QString("Subject1"));
        // The chart follows the current subject: its caption follows too.
        rig.Daq->ImageClick(1);
        rig.Advance(1000);
        QCOMPARE(chart->windowTitle(), QString("Rat8-20261212"));
        QCOMPARE(TChartStyle::Title(chart->Chart)->text(), QString("Subject2"));
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
    }

    void TheChartDialogsOKAppliesClosesAndKeepsTheTitleSize() {
        TRecordRig rig(2);
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        rig.Advance(3000);
        rig.Daq->ImageDoubleClick(0);
        TRecordChartForm* chart = rig.Main->RecordChartForm();
        QCPTextElement* title = TChartStyle::Title(chart->Chart);
        QFont font = title->font();
        font.setPointSize(13);
        title->setFont(font);
        chart->ChartDblClick();
        TPlotConfigForm* dialog = rig.Main->PlotConfigForm();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->TitleFontSizeUpDown->value(), 13);
        dialog->OKButton->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(title->font().pointSize(), 13);
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
    }

    void TheSecondsBoxTakesTypedValues() {
        TRecordRig rig(2);
        QSpinBox* seconds = rig.Daq->ExperimentPage()->SecondsSpinner();
        seconds->setFocus();
        seconds->selectAll();
        QTest::keyClicks(seconds, "30");
        QTest::keyClick(seconds, Qt::Key_Return);
        QCOMPARE(rig.Setup().Timing.LengthSeconds(), 30);
        QCOMPARE(seconds->value(), 30);
        // A value between the steps goes down to a whole step.
        seconds->selectAll();
        QTest::keyClicks(seconds, "45");
        QTest::keyClick(seconds, Qt::Key_Return);
        QCOMPARE(rig.Setup().Timing.LengthSeconds(), 40);
        QCOMPARE(seconds->value(), 40);
    }

    void TheSetUpControlsAreAllThere() {
        TRecordRig rig(2);
        auto* page = rig.Daq->ConfigurationPage();
        QCOMPARE(page->SetAsDefaultButton()->text(), QString("Set As Default"));
        QVERIFY(page->SetAsDefaultButton()->isEnabled());
        QCOMPARE(page->SDButton()->text(), QString("SD"));
        // "SD" opens the protocol window.
        QVERIFY(page->SDButton()->isEnabled());
        QVERIFY(!rig.Main->SDForm()->isVisible());
        QTest::mouseClick(page->SDButton(), Qt::LeftButton);
        QVERIFY(rig.Main->SDForm()->isVisible());
        rig.Main->SDForm()->hide();
        QVERIFY(!page->VideoButton()->isEnabled());
        QVERIFY(page->TestCheckBox()->isChecked());
        QVERIFY(page->TestPanel()->isVisibleTo(page));
        QCOMPARE(page->TestStateButton(1)->text(), QString("W"));
        QCOMPARE(page->TestStateButton(2)->text(), QString("N"));
        QCOMPARE(page->TestStateButton(3)->text(), QString("R"));
        QVERIFY(page->ShowCheckBox()->isChecked());

        // "N" forces every subject's online state to NREM sleep while a recording runs.
        page->TestStateButton(2)->click();
        QCOMPARE(rig.Engine().ForcedOnlineState(), 2);
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Daq->RunButtonClick();
        rig.Advance(3000);
        QCOMPARE(rig.Setup().Subjects()[1].OnlineState, 2);
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
        // Clearing the box hides the choices and drops the one made.
        page->TestCheckBox()->click();
        QVERIFY(!page->TestPanel()->isVisibleTo(page));
        QVERIFY(!page->TestStateButton(2)->isChecked());
        QCOMPARE(rig.Engine().ForcedOnlineState(), 0);

        // "Show" goes into the channel: shown in the Score window or not.
        page->ChannelCellClick(1);
        page->ShowCheckBox()->setChecked(false);
        QVERIFY(page->SetThisChannelClick());
        QCOMPARE(int(rig.Setup().Subjects()[0].ADChannels[1].ShowChannel), 0);
        page->ChannelCellClick(0);
        QVERIFY(page->ShowCheckBox()->isChecked());
        page->ChannelCellClick(1);
        QVERIFY(!page->ShowCheckBox()->isChecked());

        // "Set As Default": the frequency base is the list's value.
        rig.Setup().Config().FrequencyBase = 10000;
        page->FrequencyBaseList()->setCurrentIndex(0);
        page->SetAsDefaultButton()->click();
        QCOMPARE(rig.Setup().Config().FrequencyBase, 1024);
    }

    void TheScoreWindowShowsTheClockTimeOfTheRecording() {
        TRecordRig rig(1);
        rig.Prepare(60, TRecordRig::kInstant);
        rig.Clock.Advance(754000);  // Run at 09:12:34
        rig.Daq->RunButtonClick();
        rig.Advance(70000);
        QCOMPARE(rig.Engine().Phase(0), TSubjectPhase::Finished);
        rig.Daq->StopButtonClick();

        TSessionRegistry registry;
        TScoringForm form(nullptr, rig.Prompt, registry, 1400);
        form.resize(1400, 900);
        form.show();
        form.OpenDialog().ScriptNextPath(QString::fromStdString(rig.DataFile(0)));
        QVERIFY(form.OpenRecordingDialog());
        QTest::mouseClick(form.TimeButton(), Qt::LeftButton);
        QCOMPARE(form.TimeButton()->text(), QString("Real"));
        const QDateTime at(QDate(2026, 12, 12), QTime(9, 12, 34));
        QCOMPARE(form.CurrentStaticText()->text(), QLocale::system().toString(at, QLocale::ShortFormat));
    }

    void Screenshots() {
        // The Record window at 1024 x 700 and at a full HD screen's size (grabbed whole).
        for (QSize size : {QSize(1024, 700), QSize(1920, 1050)}) {
            TRecordRig rig(8);
            QMdiSubWindow* sub = rig.Main->MdiArea()->subWindowList().first();
            sub->showNormal();
            sub->resize(size);
            QCoreApplication::processEvents();
            rig.Prepare(60, TRecordRig::kInstant);
            const QString name = QString("%1x%2").arg(size.width()).arg(size.height());
            rig.Daq->PageControl()->setCurrentIndex(0);
            SaveShot(rig.Daq, "record-configuration-" + name + ".png");
            rig.Daq->PageControl()->setCurrentIndex(1);
            SaveShot(rig.Daq, "record-experiment-" + name + ".png");
            rig.Daq->RunButtonClick();
            rig.Advance(12000);
            SaveShot(rig.Daq, "record-live-" + name + ".png");
            rig.Prompt.Answers = {TPromptAnswer::Ok};
            rig.Daq->StopButtonClick();
        }
        // 32 subjects waiting for a start at 10:00, two of them started by hand.
        TRecordRig rig(32);
        QMdiSubWindow* sub = rig.Main->MdiArea()->subWindowList().first();
        sub->showNormal();
        sub->resize(1024, 700);
        rig.Prepare(60, TRecordRig::kSynchronized);
        rig.Daq->ExperimentPage()->StartTimePicker()->setTime(QTime(10, 0, 0));
        rig.Daq->ExperimentPage()->ScheduleOkClick();
        rig.Daq->ColumnButton(kAutoColumns)->click();
        rig.Daq->RunButtonClick();
        rig.Advance(2000);
        rig.Daq->OnButtonClick(0);
        rig.Daq->OnButtonClick(5);
        rig.Advance(5000);
        QVERIFY(rig.Daq->LiveDisplay()->Panel(1)->StatusLabel()->text().startsWith("Subject2 Waiting for 10:00:00"));
        SaveShot(rig.Daq, "record-live-32-waiting-1024x700.png");
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
    }

private:
    // Pictures for a person to look at, when KORVALIN_SHOTS names a folder.
    static void SaveShot(QWidget* widget, const QString& name) {
        const QString folder = qEnvironmentVariable("KORVALIN_SHOTS");
        if (folder.isEmpty()) return;
        QCoreApplication::processEvents();
        widget->grab().save(folder + "/" + name);
    }
};

QTEST_MAIN(RecordWindowRulesTest)
#include "RecordWindowRulesTest.moc"
