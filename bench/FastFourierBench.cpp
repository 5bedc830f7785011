// The power spectrum of one cos²-weighted window, N = 64 .. 1024: our
// real-input power spectrum (what the epoch and online spectra use) against
// FFTW's real-input transform with a reused plan on the same input in the
// same run, each weighting the window, transforming and forming the N/2 + 1
// powers. FFTW's complex transform and our complex line transform
// (TFastFourier) are shown beside them. FFTW is the reference only; the
// program never links it.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "signal/FastFourier.h"
#include "signal/RealPowerSpectrum.h"

using namespace korvalin;

namespace {

std::vector<double> Input(std::int64_t n) {
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 300.0);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (auto& v : x) v = noise(random);
    return x;
}

// Ours: weight, transform and form the N/2 + 1 powers.
void BM_PowerSpectrum(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto x = Input(n);
    TRealPowerSpectrum f;
    std::vector<double> p(static_cast<std::size_t>(n / 2 + 1));
    f.Prepare(n, fwCos2);
    for (auto _ : state) {
        f.Compute(x.data(), n, fwCos2, p.data());
        double sum = 0;
        for (std::int32_t i = 0; i <= n / 2; ++i) sum += p[static_cast<std::size_t>(i)];
        benchmark::DoNotOptimize(sum);
    }
}

// Our complex line transform: load the lines, weight, transform, read the
// N/2 + 1 powers.
void BM_LineTransform(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto x = Input(n);
    TFastFourier f;
    f.SetNumData(n);
    f.SetWgtWin(fwCos2);
    for (auto _ : state) {
        f.LoadReal(x.data(), n);
        f.Transform();
        double sum = 0;
        for (std::int32_t i = 0; i <= n / 2; ++i) sum += f.GetPowerSpec(i);
        benchmark::DoNotOptimize(sum);
    }
}

// FFTW's complex transform of the same weighted lines (sign +1, as ours),
// the powers formed the same way.
void BM_FFTWComplex(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto x = Input(n);
    std::vector<double> w(static_cast<std::size_t>(n));
    for (std::int32_t j = 0; j < n; ++j) w[j] = TFastFourier::WindowFactor(fwCos2, j, n);
    fftw_complex* in = fftw_alloc_complex(static_cast<std::size_t>(n));
    fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(n));
    fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_BACKWARD, FFTW_MEASURE);
    for (auto _ : state) {
        for (std::int32_t j = 0; j < n; ++j) {
            in[j][0] = x[j] * w[j];
            in[j][1] = 0.0;
        }
        fftw_execute(plan);
        double sum = (out[0][0] * out[0][0] + out[0][1] * out[0][1]) / n;
        for (std::int32_t i = 1; i <= n / 2; ++i)
            sum += (out[i][0] * out[i][0] + out[i][1] * out[i][1] + out[n - i][0] * out[n - i][0] +
                    out[n - i][1] * out[n - i][1]) /
                   n;
        benchmark::DoNotOptimize(sum);
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}

// FFTW's real-input transform: the fastest way to the same powers.
void BM_FFTWReal(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto x = Input(n);
    std::vector<double> w(static_cast<std::size_t>(n));
    for (std::int32_t j = 0; j < n; ++j) w[j] = TFastFourier::WindowFactor(fwCos2, j, n);
    double* in = fftw_alloc_real(static_cast<std::size_t>(n));
    fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    for (auto _ : state) {
        for (std::int32_t j = 0; j < n; ++j) in[j] = x[j] * w[j];
        fftw_execute(plan);
        double sum = (out[0][0] * out[0][0] + out[0][1] * out[0][1]) / n;
        for (std::int32_t i = 1; i <= n / 2; ++i) sum += 2 * (out[i][0] * out[i][0] + out[i][1] * out[i][1]) / n;
        benchmark::DoNotOptimize(sum);
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}

BENCHMARK(BM_PowerSpectrum)->RangeMultiplier(2)->Range(64, 1024);
BENCHMARK(BM_LineTransform)->RangeMultiplier(2)->Range(64, 1024);
BENCHMARK(BM_FFTWComplex)->RangeMultiplier(2)->Range(64, 1024);
BENCHMARK(BM_FFTWReal)->RangeMultiplier(2)->Range(64, 1024);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    korvalin::bench::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%6s %12s %12s %12s %12s %10s %10s\n", "N", "ours ns", "FFTW r2c ns", "FFTW c2c ns",
                "lines ns", "ours/r2c", "lines/c2c");
    for (int n = 64; n <= 1024; n *= 2) {
        const std::string s = "/" + std::to_string(n);
        if (reporter.Time("BM_PowerSpectrum" + s) <= 0) continue;
        std::printf("%6d %12.1f %12.1f %12.1f %12.1f %10.2f %10.2f\n", n, reporter.Time("BM_PowerSpectrum" + s),
                    reporter.Time("BM_FFTWReal" + s), reporter.Time("BM_FFTWComplex" + s),
                    reporter.Time("BM_LineTransform" + s), reporter.Ratio("BM_PowerSpectrum" + s, "BM_FFTWReal" + s),
                    reporter.Ratio("BM_LineTransform" + s, "BM_FFTWComplex" + s));
    }
    benchmark::Shutdown();
    return 0;
}
