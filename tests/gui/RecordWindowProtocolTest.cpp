// The protocol window as a user reaches it: "SD" in the Record window, total
// deprivation for four paired subjects chosen there, Run, and the motors of
// the deprived subjects turning while the window's state history follows.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "RecordWindowRig.h"
#include "deprivation/BlockSpinBox.h"
#include "deprivation/SDForm.h"
#include "deprivation/SDProtocolPage.h"
#include "recording/SubjectPanel.h"
#include "simulation/SimulatedBoard.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

class RecordWindowProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void TotalDeprivationSetInTheProtocolWindowRunsFromTheRecordWindow() {
        TRecordRig rig(4);
        rig.Prepare(600, TRecordRig::kInstant);
        QTest::mouseClick(rig.Daq->ConfigurationPage()->SDButton(), Qt::LeftButton);
        TSDForm* sd = rig.Main->SDForm();
        QVERIFY(sd->isVisible());
        // From the first day, no free sleep: every NREM second counts.
        TSDProtocolPage* page = sd->ProtocolPage();
        page->LatencySpinner(0)->setValue(0);
        for (int b = 0; b < page->AllowanceGrid()->rowCount(); ++b) page->AllowanceGrid()->item(b, 2)->setText("0");
        QVERIFY(sd->ChooseProtocol(TProtocolType::TSD));
        QVERIFY2(rig.Prompt.Asked.empty() || rig.Prompt.Asked.back().Title != "Error Message",
                 rig.Prompt.Asked.empty() ? "" : rig.Prompt.Asked.back().Text.c_str());
        // The Record window's control reads the protocol window's model.
        QCOMPARE(&rig.Daq->Protocol(), &sd->Protocol());

        rig.Daq->ConfigurationPage()->TestStateButton(2)->click();  // "N": asleep
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        QVERIFY(!page->BlockSpinner()->isEnabled());  // locked while recording
        rig.Advance(21000);

        const auto& subjects = rig.Setup().Subjects();
        QVERIFY(subjects[0].RotationCount > 0);
        QVERIFY(subjects[2].RotationCount > 0);
        int relayWrites = 0;
        for (const auto& o : rig.Daq->SimulatedBoard()->Outputs()) relayWrites += o.Board == TSimulatedBoard::kRelayBoard;
        QVERIFY(relayWrites > 0);
        const QString line = rig.Daq->LiveDisplay()->Panel(0)->StatusLabel()->toolTip();
        QVERIFY2(line.contains("SD Animal (Match with Subject2)"), qPrintable(line));
        // The protocol window's state history follows every processed second.
        QTableWidget* history = sd->StateGrid();
        QVERIFY(history->rowCount() > 0);
        QVERIFY(history->item(0, 9));
        QCOMPARE(history->item(0, 9)->text().toInt(), subjects[0].RotationCount);

        rig.Daq->StopButtonClick();
        QVERIFY(page->BlockSpinner()->isEnabled());
        for (int port : {10, 11}) QCOMPARE(rig.Daq->SimulatedBoard()->PortBits(TSimulatedBoard::kRelayBoard, port), 0u);
    }
};

QTEST_MAIN(RecordWindowProtocolTest)
#include "RecordWindowProtocolTest.moc"
