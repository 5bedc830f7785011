// The smoother of one online state of one subject: the wins of the last N
// seconds, summed plainly or weighted towards the newest.
#pragma once

#include <cstdint>
#include <vector>

namespace korvalin {

class TPScore {
public:
    std::int32_t WindowLength = 5;
    float EpochScore = 0;     // "State Fit"
    float SmoothedScore = 0;  // "Sum"
    float WeightStep = 0.2f;
    std::vector<float> Weights;  // oldest first: 0.2, 0.4, 0.6, 0.8, 1.0
    std::vector<float> History;  // 1 where the state won, oldest first

    TPScore() { Reset(); }
    void Reset() { SetWindowLength(5); }
    void SetWindowLength(std::int32_t n);
    void InitWeights();
    void ShiftHistory();
    void PushWin() { Push(1.0f); }
    void PushLoss() { Push(0.0f); }
    float SumWeighted() const;
    float SumPlain() const;

private:
    void Push(float v);
};

}  // namespace korvalin
