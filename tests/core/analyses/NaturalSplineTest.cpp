/*
 * Tests a natural cubic spline type against a scipy fixture and against hand-worked edge cases.
 * AddPoint takes knots in strictly increasing x and refuses a repeated, smaller or NaN abscissa.
 * Value evaluates only within the knots' span and gives NaN outside it or with fewer than two
 * knots. Sample draws the curve at a fixed number of points per second from the first knot.
 */
#include "analyses/NaturalSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace korvalin {
namespace {

// Every curve of the fixture against scipy's CubicSpline with natural ends
// (made by tests/fixtures/analyses/make_spline.py), at the knots and at
// random abscissae within the span.
TEST(NaturalSpline, MatchesScipyNaturalCubicSpline) {
    // A "knots n x1 y1 ..." line starts a new curve, and each "at x v" line checks the most recent
    // curve at x.
    std::ifstream in(std::string(KORVALIN_FIXTURES) + "/analyses/spline.txt");
    ASSERT_TRUE(in.good());
    TNaturalSpline s;
    int curves = 0, values = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string tag;
        l >> tag;
        if (tag == "knots") {
            int n = 0;
            l >> n;
            // Without Clear, a new curve's first x would lie below the previous curve's last knot
            // and AddPoint would refuse it.
            s.Clear();
            for (int i = 0; i < n; ++i) {
                double x = 0, y = 0;
                l >> x >> y;
                ASSERT_TRUE(s.AddPoint(x, y));
            }
            ASSERT_EQ(s.Count(), static_cast<std::size_t>(n));
            ++curves;
        } else if (tag == "at") {
            double x = 0, v = 0;
            l >> x >> v;
            EXPECT_NEAR(s.Value(x), v, 1e-12) << "curve " << curves << " at " << x;
            ++values;
        }
    }
    EXPECT_EQ(curves, 6);
    EXPECT_GE(values, 6 * 40);
}

TEST(NaturalSpline, FewerThanTwoPointsDrawNothing) {
    TNaturalSpline s;
    std::vector<double> xs{1}, ys{1};
    s.Sample(16, xs, ys);
    EXPECT_TRUE(xs.empty());
    EXPECT_TRUE(ys.empty());
    EXPECT_TRUE(std::isnan(s.Value(0)));
    s.AddPoint(1.0, 0.2);
    // One knot is still not Ready, so even at that very knot Value stays NaN and Sample empties
    // its outputs.
    EXPECT_FALSE(s.Ready());
    s.Sample(16, xs, ys);
    EXPECT_TRUE(xs.empty());
    EXPECT_TRUE(std::isnan(s.Value(1.0)));
}

TEST(NaturalSpline, EvaluatedOnlyWithinTheSpan) {
    TNaturalSpline s;
    s.AddPoint(0.0, 0.10);
    s.AddPoint(0.5, 0.12);
    s.AddPoint(1.0, 0.11);
    s.AddPoint(1.3, 0.15);
    EXPECT_TRUE(std::isnan(s.Value(-0.001)));
    EXPECT_TRUE(std::isnan(s.Value(1.3001)));
    EXPECT_NEAR(s.Value(1.3), 0.15, 1e-15);
    std::vector<double> xs, ys;
    s.Sample(16, xs, ys);
    // 16 points per second over 1.3 s: abscissae 0, 1/16, ... 20/16 = 1.25.
    ASSERT_EQ(xs.size(), 21u);
    EXPECT_DOUBLE_EQ(xs.front(), 0.0);
    EXPECT_DOUBLE_EQ(xs.back(), 1.25);
    for (double y : ys) EXPECT_FALSE(std::isnan(y));
}

TEST(NaturalSpline, TwoPointsGiveTheLineAndDisorderedPointsAreRefused) {
    TNaturalSpline s;
    EXPECT_TRUE(s.AddPoint(2.0, 1.0));
    EXPECT_TRUE(s.AddPoint(4.0, 3.0));
    EXPECT_FALSE(s.AddPoint(4.0, 5.0));
    EXPECT_FALSE(s.AddPoint(3.0, 5.0));
    EXPECT_FALSE(s.AddPoint(NAN, 5.0));
    // The refused points leave two knots, whose natural spline is the line y = x - 1, so x = 3.0
    // gives 2.
    EXPECT_NEAR(s.Value(3.0), 2.0, 1e-15);
    EXPECT_NEAR(s.Value(2.5), 1.5, 1e-15);
}

}  // namespace
}  // namespace korvalin
