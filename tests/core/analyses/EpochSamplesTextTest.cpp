// The detail view's text export: each channel's own samples of the epoch
// shown, floats from their float buffer, nothing read past a buffer.
#include <gtest/gtest.h>

#include <sstream>

#include "analyses/EcgCycles.h"
#include "analyses/EpochSamplesText.h"
#include "recording/TypeNameTable.h"

using namespace korvalin;

TEST(EpochSamplesText, OwnSamplesOfTheEpochShown) {
    TFileConfig f;
    f.SetADNumber(3);
    SetChannelType(f.ADChannels[0], ctEEG).Rate = 128;
    SetChannelType(f.ADChannels[1], ctEMG).Rate = 256;
    SetChannelType(f.ADChannels[2], ctTMP).Rate = 2;  // floats
    f.ADChannels[0].TypeName = "EEG";
    // Three epochs of 10 s in the buffers; the epoch shown is slot 1.
    f.ADChannels[0].History16.resize(3 * 1280);
    for (std::size_t i = 0; i < f.ADChannels[0].History16.size(); ++i) f.ADChannels[0].History16[i] = static_cast<std::int16_t>(i);
    f.ADChannels[1].History16.assign(3 * 2560 - 100, 7);  // cut short at the end
    f.ADChannels[2].History.resize(60);
    for (std::size_t i = 0; i < 60; ++i) f.ADChannels[2].History[i] = 37.0f + 0.5f * static_cast<float>(i);
    std::istringstream text(EpochSamplesText(f, 1, 10));
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "Num, EEG,  EMG,  TMP,  ");
    std::vector<std::string> lines;
    while (std::getline(text, line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2560u);  // the fastest channel's samples
    EXPECT_EQ(lines[0], "   1, 1280,    7,47,");
    EXPECT_EQ(lines[1], "   2, 1281,    7,47.5,");
    EXPECT_EQ(lines[1279], "1280, 2559,    7,     ,");
    EXPECT_EQ(lines[1280], "1281,     ,    7,     ,");
    EXPECT_EQ(lines[2559], "2560,     ,    7,     ,");

    // The last epoch: the EMG buffer ends 100 samples early.
    std::istringstream last(EpochSamplesText(f, 2, 10));
    lines.clear();
    std::getline(last, line);
    while (std::getline(last, line)) lines.push_back(line);
    EXPECT_EQ(lines[2459], "2460,     ,    7,     ,");
    EXPECT_EQ(lines[2460], "2461,     ,     ,     ,");
}

TEST(EpochSamplesText, EcgTableGrowsAndSaves) {
    TEcgCycles c;
    c.Beats.resize(150);
    for (std::size_t k = 0; k < c.Beats.size(); ++k) {
        c.Beats[k].Number = static_cast<int>(k);
        c.Beats[k].R = 100.0 * static_cast<double>(k);
        c.Beats[k].RR = 100.0;
    }
    const auto rows = c.TableRows();
    ASSERT_EQ(rows.size(), 156u);  // beat k in row k + 6, past the old 100 rows
    EXPECT_EQ(rows[155][0], "149");
    EXPECT_EQ(rows[155][2], " 100.00");
    EXPECT_EQ(rows[6][2], "");  // the first beat has no RR
    EXPECT_EQ(rows[1][0], "Means");
    const std::string text = c.TableText();
    EXPECT_EQ(text.substr(0, text.find('\n')), "Cycle,QRS(ms),RR(ms),Rate,P(ms),PR(ms),T(ms),QT(ms),,,,");
}
