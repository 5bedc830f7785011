// Numbers in the C form under a locale whose decimal point is a comma: the
// texts of the online spectrum, the hourly summary, the online scorer, the
// activity detector and the criteria editor, and the numbers read back from
// them; and the locale in force again after every guarded formatting and
// write.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "CommaLocale.h"
#include "TempDir.h"
#include "acquisition/SubjectSetup.h"
#include "common/CNumberFormat.h"
#include "common/XlsxTable.h"
#include "deprivation/ActivityDetector.h"
#include "deprivation/CriteriaEditor.h"
#include "deprivation/OnlineScorer.h"
#include "recording/TypeNameTable.h"
#include "scoring/HourlySummary.h"
#include "signal/OnlineSpectrum.h"

namespace korvalin {
namespace {

class CNumberFormatUnderAComma : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Comma.Active()) << "no locale with a decimal comma could be made (localedef, package locales)";
        ASSERT_EQ(test::TCommaLocale::Printed(0.5), "0,5") << "the comma locale is in force";
    }
    void TearDown() override {
        // Whatever ran, the comma locale is in force again.
        EXPECT_EQ(test::TCommaLocale::Printed(0.5), "0,5");
    }
    test::TCommaLocale Comma;
};

TEST_F(CNumberFormatUnderAComma, OnlineSpectrumAndHourlySummary) {
    EXPECT_EQ(FormatGeneral(0.5), "0.5");
    EXPECT_EQ(FormatGeneral(12.25), "12.25");
    EXPECT_EQ(FormatGeneral(1.5e-5), "1.5E-5");
    EXPECT_EQ(THourlySummary::FormatValue(1.5), "   1.50");
    // 7 epochs of 10 s of Wake: 70 s = 1.1667 min, shown "1.17"; the sheet
    // holds the shown value read back in the C form (1.17, not 1).
    std::vector<TScoreSegment> score(360, TScoreSegment{2});
    for (int i = 0; i < 7; ++i) score[static_cast<std::size_t>(i)] = TScoreSegment{1};
    THourlySummary s;
    s.Count(score, 360, 10);
    ASSERT_GE(s.Grid(false).size(), 2u);
    EXPECT_EQ(s.Grid(false)[1][1], "   1.17");
    const TXlsxTable table = s.Table(false);
    ASSERT_GE(table.Rows.size(), 2u);
    EXPECT_DOUBLE_EQ(table.Rows[1][1].Number, 1.17);
}

TEST_F(CNumberFormatUnderAComma, OnlineScorerGrid) {
    TFileConfig subject;
    for (auto& c : subject.AutoScores) {
        c.SetSecPerPoint(1);
        for (auto& st : c.States) st.Low = st.High = 0;
        c.Value = -1;
    }
    subject.AutoScores[0].ChannelIndex = 0;
    subject.AutoScores[0].States[1].Low = 18;
    subject.AutoScores[0].States[1].High = 45;
    subject.AutoScores[0].Value = 20.5f;
    TSubjectScore score;
    TProtocolSettings protocol;
    TOnlineScorer::ScoreValues(subject, score, protocol);
    TOnlineScorer::TGrid grid;
    TOnlineScorer::ShowOnlineScoreGrid(subject, score, protocol, grid);
    const auto& row = grid[7 * 1 + 0 + 1];  // Wake, column 0
    EXPECT_EQ(row[6], " 20.500");
    EXPECT_EQ(row[8], " 1.00");
}

TEST_F(CNumberFormatUnderAComma, ActivityDetectorGrid) {
    TFileConfig s;
    s.SetADNumber(1);
    SetChannelType(s.ADChannels[0], ctPZA);
    s.ADChannels[0].Rate = 128;
    s.ADChannels[0].History16.assign(60 * 128, 100);
    s.ADChannels[0].History16[55 * 128 + 40] = 1100;  // one spike: a ratio with decimals
    TProtocolSettings protocol;
    TActivityDetector d;
    d.DetectActivityState(0, s, protocol);
    const auto row = d.GridRow(0);
    ASSERT_EQ(row.size(), 5u);
    for (int column : {1, 2, 4}) {
        EXPECT_NE(row[static_cast<std::size_t>(column)].find('.'), std::string::npos) << row[static_cast<std::size_t>(column)];
        EXPECT_EQ(row[static_cast<std::size_t>(column)].find(','), std::string::npos) << row[static_cast<std::size_t>(column)];
    }
    // The texts are the ratios to two places and the mean to one.
    char expected[32];
    {
        const TCNumberFormat c;
        std::snprintf(expected, sizeof expected, "%5.2f", static_cast<double>(d.Row(0).SDMaxRatio));
    }
    EXPECT_EQ(row[2], expected);
}

TEST_F(CNumberFormatUnderAComma, CriteriaEditorShowsAndReadsTheCForm) {
    TRecordingConfig config;
    config.SubjectCount = 1;
    auto subjects = BuildSubjects(config);
    TProtocolSettings protocol;
    TCriteriaEditor editor;
    ASSERT_TRUE(editor.SetDefaultCriteria(subjects, protocol, config));
    ASSERT_TRUE(editor.ShowLoadedCriteria(subjects, protocol, false));
    EXPECT_EQ(editor.Columns[0].Low[0], "  18.0");
    EXPECT_EQ(editor.Columns[4].Low[1], "   0.05");
    ASSERT_TRUE(editor.ShowLoadedCriteria(subjects, protocol, true));
    EXPECT_EQ(editor.Columns[4].Low[1], "  0.05");
    // A text in the form the cells show is read as that number.
    editor.Columns[0].Low[0] = " 12.5";
    const TResult r = editor.StoreCriteria(subjects, protocol, config);
    ASSERT_TRUE(r) << r.Message;
    EXPECT_FLOAT_EQ(subjects[0].AutoScores[0].States[1].Low, 12.5f);
}

TEST_F(CNumberFormatUnderAComma, TheLocaleComesBackAfterAGuardedWrite) {
    {
        const TCNumberFormat c;
        EXPECT_TRUE(c.Active());
        EXPECT_EQ(test::TCommaLocale::Printed(0.5), "0.5");
        {
            const TCNumberFormat nested;
            EXPECT_EQ(test::TCommaLocale::Printed(0.5), "0.5");
        }
        EXPECT_EQ(test::TCommaLocale::Printed(0.5), "0.5");
    }
    EXPECT_EQ(test::TCommaLocale::Printed(0.5), "0,5");
    // Writers that hold the C form over their write.
    test::TTempDir dir;
    TXlsxTable table("Sheet");
    table.AddRow().push_back(TXlsxCell::FromNumber(0.25, "0.00"));
    ASSERT_TRUE(table.Save(dir.File("t.xlsx")));
    EXPECT_EQ(test::TCommaLocale::Printed(0.5), "0,5");
    EXPECT_EQ(THourlySummary::FormatValue(2.5), "   2.50");
    EXPECT_EQ(FormatGeneral(2.5), "2.5");
    EXPECT_EQ(test::TCommaLocale::Printed(0.5), "0,5");
    // A thread locale of the caller's own comes back too (a copy of the
    // comma locale in force, while the process's own is C).
    const locale_t comma = duplocale(LC_GLOBAL_LOCALE);
    ASSERT_NE(comma, static_cast<locale_t>(0));
    const locale_t before = uselocale(comma);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(test::TCommaLocale::Printed(0.5), "0,5");
    EXPECT_EQ(FormatGeneral(0.5), "0.5");
    EXPECT_EQ(uselocale(static_cast<locale_t>(0)), comma);
    EXPECT_EQ(test::TCommaLocale::Printed(0.5), "0,5");
    uselocale(before);
    freelocale(comma);
    std::setlocale(LC_ALL, Comma.LocaleName());
}

}  // namespace
}  // namespace korvalin
