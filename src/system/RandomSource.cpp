// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/RandomSource.h"

#include <QTime>

namespace bravikon {

namespace {

// SplitMix64: small, fast and well distributed; quality beyond that does not matter here.
unsigned long long NextRaw(unsigned long long& state) {
    unsigned long long z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

RandomSource* g_random = nullptr;

} // namespace

void ClockRandom::Randomize() {
    m_state = static_cast<unsigned long long>(QTime::currentTime().msecsSinceStartOfDay());
}

int ClockRandom::Draw(int bound) {
    if (bound <= 1)
        return 0;
    // Lemire's multiply-shift with rejection: exactly uniform, one raw draw nearly always.
    const unsigned long long range = static_cast<unsigned long long>(bound);
    for (;;) {
        __extension__ using Wide = unsigned __int128; // GCC and Clang's; not standard C++
        const Wide product = static_cast<Wide>(NextRaw(m_state)) * range;
        const unsigned long long low = static_cast<unsigned long long>(product);
        if (low >= range || low >= (0 - range) % range)
            return static_cast<int>(product >> 64);
    }
}

RandomSource& Random() {
    static ClockRandom clock;
    return g_random ? *g_random : clock;
}

void SetRandom(RandomSource* random) {
    g_random = random;
}

} // namespace bravikon
