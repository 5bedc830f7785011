// The protocol window beside a running recording in the program: the relay
// panel's indicators light while the SD control turns the motors, the State
// History shows the condition each block is really in, "SD" brings the
// window back during the run with the settings that shape the run locked,
// and the window's own messages are owned by it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include "RecordWindowRig.h"
#include "deprivation/BlockSpinBox.h"
#include "deprivation/OnlineStates.h"
#include "deprivation/RelayFrame.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"
#include "recording/SubjectPanel.h"
#include "widgets/FitLabel.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

// Total deprivation from the subjects' start with no sleep allowed,
// through the window's controls.
void ChooseTsd(TSDForm* sd, int durationHours) {
    TSDProtocolPage* p = sd->ProtocolPage();
    for (int b = 0; b < p->AllowanceGrid()->rowCount(); ++b) p->AllowanceGrid()->item(b, 2)->setText("0");
    p->LatencySpinner(0)->setValue(0);
    p->DurationSpinner(0)->setValue(0);
    p->DurationSpinner(1)->setValue(durationHours);
    QVERIFY(sd->ChooseProtocol(TProtocolType::TSD));
}

QString Cell(QTableWidget* g, int row, int column) {
    return g->item(row, column) ? g->item(row, column)->text() : QString();
}

bool RedAt(const QImage& image, QPoint p) {
    const QColor c = image.pixelColor(p);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

}  // namespace

class RecordWindowSDTest : public QObject {
    Q_OBJECT
private slots:
    void MotorIndicatorsLightWhileTheMotorsTurn() {
        TRecordRig rig(4);
        rig.Prepare(600, TRecordRig::kInstant);
        TSDForm* sd = rig.Main->SDForm();
        ChooseTsd(sd, 1);
        TRelayFrame* relay = sd->RelayFrame();
        QVERIFY(relay->SDModeButton()->isChecked());
        QVERIFY(relay->StatusText()->text() != "Manual Control");
        rig.Daq->ConfigurationPage()->TestStateButton(2)->click();  // "N"
        rig.Daq->RunButtonClick();
        rig.Advance(3000);
        // 30 looks 100 ms apart, as a user watching the panel would take them.
        int redLooks = 0, motorOnLooks = 0;
        for (int k = 0; k < 30; ++k) {
            rig.Advance(100);
            const bool on = rig.Setup().Subjects()[0].MotorOn != 0;
            motorOnLooks += on;
            // Motor 1's circle: the box (80, 10)-(100, 30).
            const bool red = RedAt(relay->Indicators(), QPoint(90, 20));
            redLooks += red;
            QCOMPARE(red, on);
        }
        QVERIFY(motorOnLooks > 0);
        QVERIFY(redLooks > 0);
        QCOMPARE(relay->StatusText()->text(), QString("SD Trigger"));
        rig.Daq->StopButtonClick();
        QVERIFY(!RedAt(relay->Indicators(), QPoint(90, 20)));
    }

    void StateHistoryShowsTheConditionOfEachBlock() {
        // Latency 0 d 0 h, duration 0 d 1 h, NREMS forced: the first 2-hour
        // block is deprived, the rest of the day is recovery.
        TRecordRig rig(2);
        rig.Prepare(600, TRecordRig::kInstant);
        TSDForm* sd = rig.Main->SDForm();
        ChooseTsd(sd, 1);
        rig.Daq->ConfigurationPage()->TestStateButton(2)->click();
        rig.Daq->RunButtonClick();
        rig.Advance(20000);
        QVERIFY(rig.Setup().Subjects()[0].RotationCount > 0);
        QTableWidget* g = sd->StateGrid();
        QCOMPARE(g->rowCount(), 12);
        const QStringList first = {Cell(g, 0, 1), Cell(g, 0, 4), Cell(g, 0, 5)};
        QCOMPARE(first, (QStringList{"SD", "0", "12 min"}));
        QCOMPARE(Cell(g, 0, 9).toInt(), rig.Setup().Subjects()[0].RotationCount);
        const QStringList second = {Cell(g, 1, 1), Cell(g, 1, 4), Cell(g, 1, 5)};
        QCOMPARE(second, (QStringList{"Recovery", "100", "NA"}));
        rig.Daq->StopButtonClick();
    }

    void SDBringsTheWindowBackDuringARunWithTheRunsSettingsLocked() {
        TRecordRig rig(2);
        rig.Prepare(600, TRecordRig::kInstant);
        TSDForm* sd = rig.Main->SDForm();
        ChooseTsd(sd, 1);
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        QPushButton* button = rig.Daq->ConfigurationPage()->SDButton();
        QVERIFY(button->isEnabled());
        sd->hide();
        button->click();
        QVERIFY(sd->isVisible());
        TSDProtocolPage* p = sd->ProtocolPage();
        // Locked: what the run's blocks, windows, pairs and logs are built
        // on, and what its headers record (the protocol choice, the digital
        // out mode).
        for (QWidget* w : std::initializer_list<QWidget*>{p->BlockSpinner(), p->ControlWindowSpinner(), p->LatencySpinner(0),
                                                          p->DurationSpinner(1), p->PercentOfTimeButton(),
                                                          p->DefaultPairBox(), sd->SetButton(),
                                                          p->TypeButton(TProtocolType::NoSD), sd->Mode1Button()})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QCOMPARE(p->AllowanceGrid()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(p->SubjectGrid()->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Open: what the control reads every second.
        for (QWidget* w : std::initializer_list<QWidget*>{p->MotorLengthSpinner(), p->DirectionBox()})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        rig.Daq->StopButtonClick();
        QVERIFY(p->BlockSpinner()->isEnabled());
        QVERIFY(p->LatencySpinner(0)->isEnabled());
        QVERIFY(sd->SetButton()->isEnabled());
        QVERIFY(p->TypeButton(TProtocolType::NoSD)->isEnabled());
        QVERIFY(sd->Mode1Button()->isEnabled());
        QVERIFY(p->AllowanceGrid()->editTriggers() != QAbstractItemView::NoEditTriggers);
    }

    void StatusAndSEFLinesShowWholeInNarrowColumns_data() {
        QTest::addColumn<int>("columns");
        QTest::newRow("2 columns") << 2;
        QTest::newRow("4 columns") << 4;
    }
    void StatusAndSEFLinesShowWholeInNarrowColumns() {
        // A Record window of 1024 x 700 with 8 deprived subjects and their SEF lines.
        QFETCH(int, columns);
        TRecordRig rig(8);
        rig.Main->resize(1024, 700);
        rig.Prepare(600, TRecordRig::kInstant);
        ChooseTsd(rig.Main->SDForm(), 1);
        rig.Daq->ConfigurationPage()->TestStateButton(2)->click();
        rig.Daq->RunButtonClick();
        rig.Daq->LiveDisplay()->SetShowSEF(true);
        rig.Daq->ColumnButton(columns)->click();
        rig.Advance(12000);
        QVERIFY(rig.Daq->LiveDisplay()->Panel(0)->StatusLabel()->text().contains("(Match with Subject2)  Motor O"));
        QVERIFY(rig.Daq->LiveDisplay()->Panel(0)->SEFLabel()->text().contains("SEF95 = "));
        int fitted = 0;  // lines that would not have fitted as they are
        for (int i = 0; i < 8; ++i) {
            for (QLabel* label : {rig.Daq->LiveDisplay()->Panel(i)->StatusLabel(), rig.Daq->LiveDisplay()->Panel(i)->SEFLabel()}) {
                const auto* fit = dynamic_cast<const TFitLabel*>(label);
                QVERIFY2(fit, "the line is drawn to fit");
                const TFitLabel::TShown shown = fit->Shown(label->width());
                fitted += shown.Text != label->text() || shown.Font != label->font() || shown.Wrap;
                // Nothing left out: only runs of spaces may be shortened.
                QCOMPARE(QString(shown.Text).remove(' '), QString(label->text()).remove(' '));
                if (shown.Wrap)
                    QVERIFY(label->height() >= fit->NeededHeight(label->width()));
                else
                    QVERIFY2(QFontMetrics(shown.Font).horizontalAdvance(shown.Text) <= label->width(), qPrintable(label->text()));
                QVERIFY(label->geometry().right() < rig.Daq->LiveDisplay()->Panel(i)->width());
            }
        }
        QVERIFY(fitted > 0);
        rig.Daq->StopButtonClick();
    }

    // The days spinner of the "Experiment" tab bounds the SD window's days:
    // the latency day up to days - 1, the duration day up to days; a day
    // beyond its new bound comes down to it, in the window and in every
    // subject's SD window alike.
    void TheRecordingDaysBoundTheSDWindowDays() {
        TRecordRig rig(2);
        TSDForm* sd = rig.Main->SDForm();
        TSDProtocolPage* p = sd->ProtocolPage();
        QSpinBox* days = rig.Daq->ExperimentPage()->DaysSpinner();
        days->setValue(5);
        QCOMPARE(p->LatencySpinner(0)->maximum(), 4);
        QCOMPARE(p->DurationSpinner(0)->maximum(), 5);
        p->LatencySpinner(0)->setValue(3);
        p->DurationSpinner(0)->setValue(5);
        QCOMPARE(sd->Protocol().LatencyDay, 3);
        days->setValue(2);
        QCOMPARE(p->LatencySpinner(0)->maximum(), 1);
        QCOMPARE(p->DurationSpinner(0)->maximum(), 2);
        QCOMPARE(p->LatencySpinner(0)->value(), 1);
        QCOMPARE(p->DurationSpinner(0)->value(), 2);
        QCOMPARE(sd->Protocol().LatencyDay, 1);
        QCOMPARE(sd->Protocol().DurationDay, 2);
        for (const auto& s : rig.Setup().Subjects()) {
            QCOMPARE(s.SDWindowStart, 86400);
            QCOMPARE(s.SDWindowSeconds, 2 * 86400);
        }
        // A recording shorter than a day leaves the bounds as they were.
        days->setValue(0);
        QCOMPARE(p->LatencySpinner(0)->maximum(), 1);
        QCOMPARE(p->DurationSpinner(0)->maximum(), 2);
        days->setValue(24);
        QCOMPARE(p->LatencySpinner(0)->maximum(), 23);
        QCOMPARE(p->DurationSpinner(0)->maximum(), 24);
        QCOMPARE(p->LatencySpinner(0)->value(), 1);
    }

    void TheWindowsMessagesAreItsOwn() {
        TRecordRig rig(2);
        TSDForm* sd = rig.Main->SDForm();
        sd->show();
        sd->ProtocolPage()->AllowanceGrid()->item(0, 2)->setText("abc");
        QWidget* parent = nullptr;
        QString text;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                parent = box->parentWidget();
                text = box->text();
                box->accept();
            }
        });
        QVERIFY(!sd->Update());
        QCOMPARE(parent, static_cast<QWidget*>(sd));
        QVERIFY2(text.contains("% of Time to Sleep"), qPrintable(text));
        sd->hide();
    }
};

QTEST_MAIN(RecordWindowSDTest)
#include "RecordWindowSDTest.moc"
