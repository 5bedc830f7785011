// Companion files beside a recording: base names and case-insensitive finds.
#include <gtest/gtest.h>

#include "ScoringFixtures.h"
#include "recording/CompanionFiles.h"

using namespace korvalin;
using namespace korvalin::testing;

// Each row pairs a path with the base BasePathOf must return. A trailing ".odf" in any mix of case
// is cut from the file name only, so the ".odf" inside the folder "run.odf.d" stays. A path with
// another extension or none comes back whole, and a name that is only ".odf" is kept rather than
// cut to an empty name.
TEST(CompanionFiles, TheBaseNameDropsOnlyTheRecordingExtension) {
    const std::pair<std::string, std::string> cases[] = {
        {"/data/rat1.odf", "/data/rat1"},
        {"/data/RAT1.ODF", "/data/RAT1"},
        {"/data/Rat1.Odf", "/data/Rat1"},
        {"/data/run.odf.d/rat1.odf", "/data/run.odf.d/rat1"},
        {"/data/rat1", "/data/rat1"},
        {"/data/rat1.cfg", "/data/rat1.cfg"},
        {"/data/.odf", "/data/.odf"},
        {"rat1.ODF", "rat1"},
    };
    for (const auto& [path, base] : cases) EXPECT_EQ(TCompanionFiles::BasePathOf(path), base) << path;
}

TEST(CompanionFiles, ExistingFilesAreFoundWhateverTheirCase) {
    TTempDir dir;
    WriteAll(dir.Path("RAT1.SLP"), TBytes{1});
    WriteAll(dir.Path("rat1.eve"), TBytes{2});
    // Only the score and event companions exist on disk, so the finds below cover both a file that
    // is found and a file that is missing.
    const TCompanionFiles files(dir.Path("rat1.odf"));
    EXPECT_EQ(files.BasePath(), dir.Path("rat1"));
    // The file on disk is "RAT1.SLP" while the recording's base is "rat1", so the match ignores
    // case in both the base and the extension.
    EXPECT_EQ(files.Find(kScoreExtension), dir.Path("RAT1.SLP"));
    EXPECT_EQ(files.Find(kEventExtension), dir.Path("rat1.eve"));
    EXPECT_TRUE(files.Exists(kScoreExtension));
    // Missing ones are named with the extension as listed; the path keeps its case.
    EXPECT_EQ(files.Find(kSpectraExtension), dir.Path("rat1.PDD"));
    EXPECT_EQ(files.Find(kVideoExtension), dir.Path("rat1.avi"));
    EXPECT_EQ(files.Find(kMarkerExtension), dir.Path("rat1.VMK"));
    EXPECT_FALSE(files.Exists(kMarkerExtension));
}

TEST(CompanionFiles, AnExactMatchComesFirst) {
    TTempDir dir;
    WriteAll(dir.Path("Rat1.SLP"), TBytes{1});
    WriteAll(dir.Path("Rat1.slp"), TBytes{2});
    WriteAll(dir.Path("RAT1.slp"), TBytes{3});
    // With the base "Rat1", the name "Rat1.slp" matches exactly and wins over "Rat1.SLP". With the
    // base "rat1" there is no exact match, so "RAT1.slp" is chosen: 'A' (0x41) sorts before 'a'
    // (0x61).
    EXPECT_EQ(TCompanionFiles(dir.Path("Rat1.ODF")).Find(kScoreExtension), dir.Path("Rat1.slp"));
    // Without an exact match: the first in name order.
    EXPECT_EQ(TCompanionFiles(dir.Path("rat1.ODF")).Find(kScoreExtension), dir.Path("RAT1.slp"));
}
