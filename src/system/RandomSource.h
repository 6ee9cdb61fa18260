// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace bravikon {

// The process's one pseudo-random generator.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Seeds from the clock (time of day in milliseconds).
    virtual void Randomize() = 0;
    // A uniform integer r with 0 <= r < bound (bound >= 1); advances the generator one step.
    virtual int Draw(int bound) = 0;
};

class ClockRandom : public RandomSource {
public:
    void Randomize() override;
    int Draw(int bound) override;

private:
    unsigned long long m_state = 0x9E3779B97F4A7C15ull;
};

RandomSource& Random();
// nullptr restores the clock-seeded default.
void SetRandom(RandomSource* random);

} // namespace bravikon
