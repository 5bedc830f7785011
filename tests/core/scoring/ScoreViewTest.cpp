// What the Score window draws with: per-pixel trace envelopes, the overview
// fitted to a narrow image, the channel list's gain and offset buttons and
// the hourly summary as a spreadsheet table. Expected values worked out by
// hand.
#include <gtest/gtest.h>

#include "ScoringFixtures.h"
#include "scoring/HourlySummary.h"
#include "scoring/ScoreLayout.h"
#include "scoring/ScoringSession.h"
#include "scoring/TraceEnvelope.h"

using namespace korvalin;
using namespace korvalin::testing;
using korvalin::test::TScriptedPrompt;

namespace {

using TColumns = std::vector<TEnvelopeColumn>;

template <class T>
std::span<const T> Span(const std::vector<T>& v) {
    return std::span<const T>(v.data(), v.size());
}

}  // namespace

TEST(TraceEnvelope, ColumnsHoldFirstLastLowAndHighOfTheirSamples) {
    // x = trunc(60 + 0.5 i): 60 60 61 61 62; y = trunc(100 - v): 100 90 110 95 80.
    const std::vector<std::int16_t> dense{0, 10, -10, 5, 20};
    EXPECT_EQ(TTraceEnvelope::Trace(Span(dense), 60.0f, 0.5, 100.0f, 1.0f),
              (TColumns{{60, 100, 90, 90, 100}, {61, 110, 95, 95, 110}, {62, 80, 80, 80, 80}}));
    // Fewer samples than pixels: x = 10, 12, 15 (trunc 12.5), y = -2 x value.
    const std::vector<float> sparse{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(TTraceEnvelope::Trace(Span(sparse), 10.0f, 2.5, 0.0f, 2.0f),
              (TColumns{{10, -2, -2, -2, -2}, {12, -4, -4, -4, -4}, {15, -6, -6, -6, -6}}));
    EXPECT_TRUE(TTraceEnvelope::Trace(std::span<const std::int16_t>(), 60.0f, 1.0, 0.0f, 1.0f).empty());
}

TEST(TraceEnvelope, YTruncatesTowardZeroAndStaysInRange) {
    const std::tuple<float, float, double, std::int32_t> cases[] = {
        {0.5f, 1.0f, 1.7, -1},      // trunc(-1.2)
        {0.5f, 1.0f, -0.3, 0},      // trunc(0.8)
        {100.0f, 0.25f, 100.0, 75},  // exactly 75
        {100.0f, 0.1f, 250.0, 74},   // 0.1f is a little above 0.1: trunc(74.99999963)
        {10.0f, -1.0f, 5.0, 15},    // a negative scale turns the trace over
        {0.0f, 1e9f, 32767.0, -TTraceEnvelope::kLimit},
        {0.0f, 1e9f, -32768.0, TTraceEnvelope::kLimit},
    };
    for (const auto& [baseline, scale, value, y] : cases)
        EXPECT_EQ(TTraceEnvelope::Y(baseline, scale, value), y) << baseline << " " << scale << " " << value;
}

TEST(TraceEnvelope, OverviewCellsTakeOneColumnPerPixel) {
    // 8 samples in a 4-pixel cell: 2 per column, x = trunc(50.5 + j).
    const std::vector<float> s{1, 3, -1, 2, 0, 0, 5, -5};
    EXPECT_EQ(TTraceEnvelope::Cell(Span(s), 50.5f, 4.0f, 10.0f, 1.0f),
              (TColumns{{50, 9, 7, 7, 9}, {51, 11, 8, 8, 11}, {52, 10, 10, 10, 10}, {53, 5, 15, 5, 15}}));
    // 9 samples: trunc(9 / 4) = 2 per column, the ninth is left out.
    const std::vector<std::int16_t> odd{0, 0, 0, 0, 0, 0, 0, 1, 100};
    const TColumns cells = TTraceEnvelope::Cell(Span(odd), 0.0f, 4.0f, 0.0f, 1.0f);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[3], (TEnvelopeColumn{3, 0, -1, -1, 0}));
}

TEST(ScoreLayout, ANarrowImageShrinksTheCellsToFit) {
    struct TCase {
        int Image, Segments, Screen;
        std::int32_t Factor, Spare;
        float Left, Cell;
    };
    const TCase cases[] = {
        {2000, 180, 1920, 10, 200, 100.0f, 10.0f},  // wide enough: the table's factor
        {1800, 180, 1920, 10, 0, 0.0f, 10.0f},      // exactly a page of cells
        {1000, 180, 1920, 5, 100, 50.0f, 5.0f},     // 1000 / 180 = 5 pixels a cell
        {1300, 120, 1366, 10, 100, 50.0f, 10.0f},
        {1000, 120, 1366, 8, 40, 20.0f, 8.0f},
        {100, 180, 1920, 1, -80, -40.0f, 1.0f},     // nothing fits: 1 pixel a cell
    };
    for (const TCase& c : cases) {
        const TOverviewGeometry g = TScoreLayout::FittedOverview(c.Image, c.Segments, c.Screen, false);
        EXPECT_EQ(g.Factor, c.Factor) << c.Image;
        EXPECT_EQ(g.Spare, c.Spare) << c.Image;
        EXPECT_EQ(g.Left, c.Left) << c.Image;
        EXPECT_EQ(g.CellWidth, c.Cell) << c.Image;
    }
}

TEST(ScoreView, GainAndOffsetButtonsChangeTheEntrysChannel) {
    TTempDir dir;
    TScriptedPrompt prompt;
    const std::string path = WriteTestRecording(dir, "Rat.ODF", TTestRecording{});
    TScoringSession s(prompt, 1400);
    ASSERT_TRUE(s.OpenRecording(path).Ok);
    ASSERT_TRUE(s.StartScoring(0, 3600).Ok);
    ASSERT_EQ(s.ChannelList().size(), 3u);  // EEG, TMP, Stim
    struct TCase {
        std::size_t Entry;
        TTraceAdjust Adjust;
        bool Acts;
        float Gain, Offset;  // of the entry's channel afterwards (gain: analog only)
    };
    // Gains start at 0.1: x 1.1, x 0.9, x 2, x 0.5 in float.
    const TCase cases[] = {
        {0, TTraceAdjust::ZoomIn, true, 0.1f * 1.1f, 0.0f},
        {0, TTraceAdjust::Up, true, 0.1f * 1.1f, 2.0f},
        {0, TTraceAdjust::Up, true, 0.1f * 1.1f, 4.0f},
        {1, TTraceAdjust::ZoomOut, true, 0.1f * 0.9f, 0.0f},
        {1, TTraceAdjust::Double, true, 0.1f * 0.9f * 2.0f, 0.0f},
        {1, TTraceAdjust::Halve, true, 0.1f * 0.9f, 0.0f},
        {1, TTraceAdjust::Down, true, 0.1f * 0.9f, -2.0f},
        {2, TTraceAdjust::ZoomIn, false, 0.0f, 0.0f},  // outputs have no gain
        {2, TTraceAdjust::Down, true, 0.0f, -2.0f},
        {3, TTraceAdjust::Up, false, 0.0f, 0.0f},      // no such entry
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(s.AdjustTrace(c.Entry, c.Adjust), c.Acts) << c.Entry;
        if (c.Entry < 2) {
            EXPECT_FLOAT_EQ(s.FileConfig.ADChannels[c.Entry].TraceGain, c.Gain) << c.Entry;
        }
        EXPECT_FLOAT_EQ(s.EntryOffset(c.Entry), c.Offset) << c.Entry;
    }
    EXPECT_FLOAT_EQ(s.FileConfig.DOChannels[0].Offset, -2.0f);
    // Respiration and piezo channels draw at a hundredth of their gain.
    EXPECT_FLOAT_EQ(s.TraceScale(0), 0.1f * 1.1f);
    s.FileConfig.ADChannels[0].ChannelType = ctRSP;
    EXPECT_FLOAT_EQ(s.TraceScale(0), 0.1f * 1.1f * 0.01f);
    s.FileConfig.ADChannels[0].ChannelType = ctPZA;
    EXPECT_FLOAT_EQ(s.TraceScale(0), 0.1f * 1.1f * 0.01f);
    EXPECT_EQ(s.TraceScale(7), 0.0f);
}

TEST(HourlySummary, TheSpreadsheetTableHoldsTheShownValuesAsNumbers) {
    // Hour 1: 180 epochs Wake, 179 NREMS and one 8 (NREMS); hour 2: one REMS epoch.
    std::vector<TScoreSegment> score(720);
    for (int e = 0; e < 180; ++e) score[e].SetState(1);
    for (int e = 180; e < 359; ++e) score[e].SetState(2);
    score[359].SetState(8);
    score[400].SetState(3);
    THourlySummary summary;
    summary.Count(score, 720, 10);
    struct TCase {
        bool Percent;
        double Hour1[3];
        double Hour2[3];
    };
    // 10 s = 0.1667 minutes, shown "   0.17"; 0.2778 % shown "   0.28".
    const TCase cases[] = {{false, {30, 30, 0}, {0, 0, 0.17}}, {true, {50, 50, 0}, {0, 0, 0.28}}};
    for (const TCase& c : cases) {
        const TXlsxTable t = summary.Table(c.Percent);
        EXPECT_EQ(t.SheetName, "Summary");
        ASSERT_EQ(t.Rows.size(), 3u);
        // The fifth column has its header; G1 says the unit.
        const char* headers[] = {"Hour", "Wake", "NREMS", "REMS", "Scored Seconds"};
        ASSERT_EQ(t.Rows[0].size(), 7u);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(t.Rows[0][i].Text, headers[i]);
        EXPECT_EQ(t.Rows[0][5].Kind, TXlsxCell::TKind::Empty);
        EXPECT_EQ(t.Rows[0][6].Text, c.Percent ? "Wake, NREMS and REMS in percent of the hour"
                                               : "Wake, NREMS and REMS in minutes");
        for (int h = 0; h < 2; ++h) {
            const auto& row = t.Rows[h + 1];
            ASSERT_EQ(row.size(), 5u);
            EXPECT_EQ(row[0].Kind, TXlsxCell::TKind::Number);
            EXPECT_EQ(row[0].Number, h + 1);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(row[i + 1].Number, h == 0 ? c.Hour1[i] : c.Hour2[i]) << h << " " << i;
                EXPECT_EQ(row[i + 1].NumberFormat, "0.00");
            }
            EXPECT_EQ(row[4].Number, h == 0 ? 3600 : 10);
            EXPECT_TRUE(row[4].NumberFormat.empty());
        }
        EXPECT_TRUE(t.Problem().empty());
    }
}
