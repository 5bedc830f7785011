// The random draws of the control and the relay schedule (rotation
// directions), injected so that tests and simulated runs are repeatable.
#pragma once

#include <cstdint>
#include <random>

namespace korvalin {

class IRandomSource {
public:
    virtual ~IRandomSource() = default;
    // A whole number in [0, n) (0 for n < 1).
    virtual int Random(int n) = 0;
};

class TSeededRandom : public IRandomSource {
public:
    explicit TSeededRandom(std::uint64_t seed) : Engine(seed) {}
    int Random(int n) override {
        if (n < 1) return 0;
        return static_cast<int>(Engine() % static_cast<std::uint64_t>(n));
    }

private:
    std::mt19937_64 Engine;
};

}  // namespace korvalin
