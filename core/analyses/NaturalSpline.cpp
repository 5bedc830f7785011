/*
 * Builds a natural cubic spline through points added in increasing x and solves for their second
 * derivatives lazily. AddPoint marks the fit stale, and Value solves again on its first call after
 * a change, which is why Value and Sample are not const.
 */
#include "analyses/NaturalSpline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvalin {

void TNaturalSpline::Clear() {
    X.clear();
    Y.clear();
    M.clear();
    Solved = false;
}

bool TNaturalSpline::AddPoint(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    // An equal x is refused too, which keeps every interval width h nonzero in Solve and Value.
    if (!X.empty() && !(x > X.back())) return false;
    X.push_back(x);
    Y.push_back(y);
    Solved = false;
    return true;
}

// Tridiagonal system for the inner second derivatives (Thomas algorithm);
// the end ones are 0.
void TNaturalSpline::Solve() {
    const std::size_t n = X.size();
    M.assign(n, 0.0);
    Solved = true;
    // With two points M stays all zero, and Value becomes straight-line interpolation.
    if (n < 3) return;
    // c[0] and d[0] stay 0 for the fixed end M[0] = 0, so the forward sweep needs no special first
    // row.
    std::vector<double> c(n, 0.0), d(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h0 = X[i] - X[i - 1];
        const double h1 = X[i + 1] - X[i];
        const double a = h0 / 6.0, b = (h0 + h1) / 3.0, cc = h1 / 6.0;
        const double r = (Y[i + 1] - Y[i]) / h1 - (Y[i] - Y[i - 1]) / h0;
        const double denom = b - a * c[i - 1];
        c[i] = cc / denom;
        d[i] = (r - a * d[i - 1]) / denom;
    }
    for (std::size_t i = n - 2; i >= 1; --i) {
        M[i] = d[i] - c[i] * M[i + 1];
        if (i == 1) break;
    }
}

double TNaturalSpline::Value(double x) {
    if (!Ready() || !(x >= X.front() && x <= X.back())) return std::numeric_limits<double>::quiet_NaN();
    if (!Solved) Solve();
    auto it = std::upper_bound(X.begin(), X.end(), x);
    // upper_bound gives the first point right of x. At x = Last() it returns end(), so the last
    // interval is used.
    std::size_t k = it == X.end() ? X.size() - 1 : static_cast<std::size_t>(it - X.begin());
    if (k == 0) k = 1;
    const std::size_t j = k - 1;
    const double h = X[k] - X[j];
    const double a = (X[k] - x) / h, b = (x - X[j]) / h;
    return a * Y[j] + b * Y[k] + ((a * a * a - a) * M[j] + (b * b * b - b) * M[k]) * h * h / 6.0;
}

void TNaturalSpline::Sample(double pointsPerUnit, std::vector<double>& xs, std::vector<double>& ys) {
    xs.clear();
    ys.clear();
    if (!Ready() || !(pointsPerUnit > 0) || !std::isfinite(pointsPerUnit)) return;
    const double span = (X.back() - X.front()) * pointsPerUnit;
    // Example: X running from 1 to 3 at 2 per unit gives floor(4) + 1 = 5 points. The 1e-9 keeps
    // the last point when the product falls just below a whole number.
    const auto count = static_cast<std::size_t>(std::floor(span + 1e-9)) + 1;
    xs.reserve(count);
    ys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // min() stops rounding from pushing the last abscissa past X.back(), where Value would
        // return NaN.
        const double x = std::min(X.front() + static_cast<double>(i) / pointsPerUnit, X.back());
        xs.push_back(x);
        ys.push_back(Value(x));
    }
}

}  // namespace korvalin
