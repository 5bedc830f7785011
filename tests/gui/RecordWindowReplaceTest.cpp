// The Record window over an earlier recording of the same name: Run asks
// about every file of that name in any case (naming where the earlier
// recording's scores and spectra will go), Cancel leaves everything as it
// was, OK moves them aside and the notice after says where they went.
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <map>

#include "../core/common/CliRun.h"
#include "RecordWindowRig.h"

using namespace korvalin;
using namespace korvalin::gui;
using namespace korvalin::test;

namespace {

std::map<std::string, std::string> Contents(const std::string& folder) { return FolderFiles(folder); }

}  // namespace

class RecordWindowReplaceTest : public QObject {
    Q_OBJECT
private slots:
    void RunAsksAboutEveryFileOfTheNameAndMovesTheEarlierResultsAside() {
        TRecordRig rig(1);
        rig.Prepare(30, TRecordRig::kInstant);
        // An earlier recording in other case, with its score and spectra.
        const std::string base = rig.Dir.File("Subject1-20261212");
        for (const char* e : {".odf", ".slp", ".PDD"}) std::ofstream(base + e) << "earlier " << e;
        const auto before = Contents(rig.Dir.Path());

        rig.Prompt.Answers = {TPromptAnswer::Cancel};
        rig.Daq->RunButtonClick();
        QVERIFY(!rig.Daq->Recording());
        QCOMPARE(rig.Prompt.Asked.size(), std::size_t(1));
        const std::string question = rig.Prompt.Asked.back().Text;
        QVERIFY2(question.rfind("The recording " + base + ".odf exists. Overwrite?", 0) == 0, question.c_str());
        // The rig's clock: 2026-12-12 09:00:00.
        const std::string stamp = ".replaced-20261212-090000";
        for (const char* e : {".odf", ".slp", ".PDD"})
            QVERIFY2(question.find("\n" + base + e + " becomes " + base + e + stamp) != std::string::npos, question.c_str());
        QVERIFY(Contents(rig.Dir.Path()) == before);  // Cancel: nothing touched

        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->RunButtonClick();
        QVERIFY(rig.Daq->Recording());
        const auto after = Contents(rig.Dir.Path());
        for (const char* e : {".odf", ".slp", ".PDD"}) {
            QVERIFY(after.count(std::string("Subject1-20261212") + e) == 0);
            QCOMPARE(after.at(std::string("Subject1-20261212") + e + stamp), before.at(std::string("Subject1-20261212") + e));
        }
        QVERIFY(after.count("Subject1-20261212.ODF") == 1);
        // The notice after names where they went, without holding the run up.
        QString told;
        for (const QString& n : rig.Notices)
            if (n.contains(" is now ")) told = n;
        QVERIFY2(told.contains(QString::fromStdString(base + ".slp is now " + base + ".slp" + stamp)), qPrintable(told));
        rig.Prompt.Answers = {TPromptAnswer::Ok};
        rig.Daq->StopButtonClick();
    }
};

QTEST_MAIN(RecordWindowReplaceTest)
#include "RecordWindowReplaceTest.moc"
