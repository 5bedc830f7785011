// Natural cubic spline through points given in order of increasing x
// (second derivative 0 at both ends), the curve fit drawn through the RR
// tachogram.
//
// Through fewer than two points there is no curve: Ready() is false and
// Sample() returns nothing. A curve is evaluated only within the span of
// its points; Value() outside it is NaN. Two points give the straight line
// between them.
#pragma once

#include <vector>

namespace korvalin {

class TNaturalSpline {
public:
    void Clear();
    // Adds a point; x must be greater than the last point's x, otherwise
    // the point is ignored and false returned. NaN or infinite values are
    // refused likewise.
    bool AddPoint(double x, double y);
    std::size_t Count() const { return X.size(); }
    bool Ready() const { return X.size() >= 2; }
    double First() const { return X.empty() ? 0.0 : X.front(); }
    double Last() const { return X.empty() ? 0.0 : X.back(); }

    // The curve at x; NaN when there is no curve or x lies outside
    // [First(), Last()].
    double Value(double x);
    // The curve at First() + i / pointsPerUnit for every i whose abscissa
    // lies within the span (x values into xs, curve values into ys);
    // nothing when there is no curve or pointsPerUnit <= 0.
    void Sample(double pointsPerUnit, std::vector<double>& xs, std::vector<double>& ys);

private:
    void Solve();
    std::vector<double> X, Y;
    std::vector<double> M;  // second derivatives at the points
    bool Solved = false;
};

}  // namespace korvalin
