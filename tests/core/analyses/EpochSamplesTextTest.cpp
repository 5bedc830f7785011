// The detail view's text export: the samples of the page shown from its
// first epoch, as many lines as the fastest channel has samples in an
// epoch, slower channels running on into their following samples, floats
// from their float buffer in the C format whatever the locale, nothing read
// past a buffer or the scoring range; and the ECG cycle table's text.
#include <gtest/gtest.h>

#include <clocale>
#include <sstream>

#include "analyses/EcgCycles.h"
#include "analyses/EpochSamplesText.h"
#include "../common/CommaLocale.h"
#include "recording/TypeNameTable.h"

using namespace korvalin;

namespace {

// Three channels over a buffer of 6 epochs of 10 s (pages of 2 epochs):
// EEG at 128 and EMG at 256 per second whose samples are their indexes, a
// temperature at 2 per second stored as floats, 37 + i / 2.
TFileConfig ThreeChannels() {
    TFileConfig f;
    f.SetADNumber(3);
    SetChannelType(f.ADChannels[0], ctEEG).Rate = 128;
    SetChannelType(f.ADChannels[1], ctEMG).Rate = 256;
    SetChannelType(f.ADChannels[2], ctTMP).Rate = 2;  // floats
    f.ADChannels[0].TypeName = "EEG";
    f.ADChannels[0].History16.resize(6 * 1280);
    for (std::size_t i = 0; i < f.ADChannels[0].History16.size(); ++i) f.ADChannels[0].History16[i] = static_cast<std::int16_t>(i);
    f.ADChannels[1].History16.resize(6 * 2560);
    for (std::size_t i = 0; i < f.ADChannels[1].History16.size(); ++i) f.ADChannels[1].History16[i] = static_cast<std::int16_t>(i);
    f.ADChannels[2].History.resize(6 * 20);
    for (std::size_t i = 0; i < f.ADChannels[2].History.size(); ++i) f.ADChannels[2].History[i] = 37.0f + 0.5f * static_cast<float>(i);
    return f;
}

std::vector<std::string> Lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(EpochSamplesText, ThePageFromItsFirstEpochWithSlowerChannelsRunningOn) {
    const TFileConfig f = ThreeChannels();
    // The page's first epoch is slot 2: EEG sample 2560, EMG 5120, TMP 40
    // (37 + 20 = 57). Hand-worked from the indexes.
    const struct {
        std::int32_t EndSlot;
        std::size_t Line;  // 0: the header
        const char* Text;
    } cases[] = {
        {6, 0, "Num, EEG,  EMG,  TMP,  "},
        {6, 1, "   1, 2560, 5120,57,"},
        {6, 2, "   2, 2561, 5121,57.5,"},
        {6, 80, "  80, 2639, 5199,96.5,"},     // the temperature's last sample in the buffer
        {6, 81, "  81, 2640, 5200,     ,"},
        {6, 1280, "1280, 3839, 6399,     ,"},
        {6, 1281, "1281, 3840, 6400,     ,"},  // the EEG runs on into the next epoch
        {6, 2560, "2560, 5119, 7679,     ,"},
        // The scoring range ends after the page's first epoch: nothing of
        // the next epoch, whose buffers hold no data.
        {3, 20, "  20, 2579, 5139,66.5,"},
        {3, 21, "  21, 2580, 5140,     ,"},
        {3, 1280, "1280, 3839, 6399,     ,"},
        {3, 1281, "1281,     , 6400,     ,"},
        {3, 2560, "2560,     , 7679,     ,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "end slot " << c.EndSlot << ", line " << c.Line);
        const auto lines = Lines(EpochSamplesText(f, 2, 10, c.EndSlot));
        ASSERT_EQ(lines.size(), 1u + 2560u);  // the fastest channel's samples of an epoch
        EXPECT_EQ(lines[c.Line], c.Text);
    }
}

TEST(EpochSamplesText, NumbersInTheCFormatWhateverTheLocale) {
    const TFileConfig f = ThreeChannels();
    const std::string c = EpochSamplesText(f, 2, 10, 6);
    std::string other;
    {
        // A locale that writes a decimal comma: installed, or made here.
        test::TCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma could be made (localedef, package locales)";
        ASSERT_EQ(test::TCommaLocale::Printed(57.5), "57,5") << "the comma locale is in force";
        other = EpochSamplesText(f, 2, 10, 6);
        EXPECT_EQ(SampleFloatText(73.36f), "73.36");
    }
    EXPECT_TRUE(other == c) << "the text differs under a decimal comma";
    EXPECT_EQ(Lines(other)[2], "   2, 2561, 5121,57.5,");
    EXPECT_EQ(SampleFloatText(73.36f), "73.36");
    EXPECT_EQ(SampleFloatText(-0.0f), "0");
    EXPECT_EQ(SampleFloatText(1e-5f), "1e-05");
}

TEST(EpochSamplesText, EcgTableHasItsHundredRowsAndGrows) {
    TEcgCycles c;
    c.Beats.resize(150);
    for (std::size_t k = 0; k < c.Beats.size(); ++k) {
        c.Beats[k].Number = static_cast<int>(k);
        c.Beats[k].R = 100.0 * static_cast<double>(k);
        c.Beats[k].RR = 100.0;
    }
    const auto rows = c.TableRows();
    ASSERT_EQ(rows.size(), 156u);  // beat k in row k + 6, past the table's 100 rows
    EXPECT_EQ(rows[155][0], "149");
    EXPECT_EQ(rows[155][2], " 100.00");
    EXPECT_EQ(rows[6][2], "");  // the first beat has no RR
    EXPECT_EQ(rows[1][0], "Means");
    std::string text = c.TableText();
    EXPECT_EQ(text.substr(0, text.find('\n')), "Cycle,QRS(ms),RR(ms),Rate,P(ms),PR(ms),T(ms),QT(ms),,,,");
    EXPECT_EQ(Lines(text).size(), 156u);

    // "Save Data Pad" writes all 100 rows of 11 cells, the empty ones too.
    c.Beats.resize(3);
    text = c.TableText();
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines[8].substr(0, 2), "2,");
    EXPECT_EQ(lines[9], ",,,,,,,,,,,");
    EXPECT_EQ(lines[99], ",,,,,,,,,,,");
    // An epoch without a beat: the titles, "Means" and the empty rows.
    const auto none = Lines(TEcgCycles().TableText());
    ASSERT_EQ(none.size(), 100u);
    EXPECT_EQ(none[1], "Means,,,,,,,,,,,");
    EXPECT_EQ(none[6], ",,,,,,,,,,,");
}
