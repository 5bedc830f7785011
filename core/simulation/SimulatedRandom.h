// The random numbers of the simulated board: a small, fast generator whose
// sequence depends only on its seed (xoshiro256+ seeded through splitmix64),
// so that a seed gives the same signals on every run and every machine.
// The standard library's distributions are not used: their output is not
// fixed across library versions.
#pragma once

#include <cmath>
#include <cstdint>

namespace korvalin {

class TSimulatedRandom {
public:
    TSimulatedRandom() { Seed(0); }
    explicit TSimulatedRandom(std::uint64_t seed) { Seed(seed); }

    // One step of splitmix64: mixes a value into a well-spread 64-bit number.
    static constexpr std::uint64_t Mix(std::uint64_t x) {
        x += 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }
    // A seed derived from a parent seed and a stream label.
    static constexpr std::uint64_t Derive(std::uint64_t seed, std::uint64_t label) {
        return Mix(seed ^ Mix(label + 0x632BE59BD9B4E019ull));
    }

    void Seed(std::uint64_t seed) {
        std::uint64_t x = seed;
        for (auto& s : State) {
            x += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            s = z ^ (z >> 31);
        }
    }

    std::uint64_t Next() {
        const std::uint64_t result = State[0] + State[3];
        const std::uint64_t t = State[1] << 17;
        State[2] ^= State[0];
        State[3] ^= State[1];
        State[1] ^= State[2];
        State[0] ^= State[3];
        State[2] ^= t;
        State[3] = Rotl(State[3], 45);
        return result;
    }

    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    // Exponentially distributed with the given mean.
    double Exponential(double mean) { return -mean * std::log(1.0 - Uniform()); }
    // Approximately standard normal (sum of four uniforms, scaled to unit
    // variance; bounded by ±3.46): cheap enough for every sample.
    float Gauss() {
        const std::uint64_t r = Next();
        const std::uint32_t sum = static_cast<std::uint32_t>(r & 0xFFFF) + static_cast<std::uint32_t>((r >> 16) & 0xFFFF) +
                                  static_cast<std::uint32_t>((r >> 32) & 0xFFFF) + static_cast<std::uint32_t>(r >> 48);
        // sum / 65536 - 2 has variance 1/3.
        return (static_cast<float>(sum) * (1.0f / 65536.0f) - 2.0f) * 1.7320508f;
    }

private:
    static constexpr std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t State[4]{};
};

}  // namespace korvalin
