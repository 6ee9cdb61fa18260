// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the fuzz targets share: a broken invariant aborts, so libFuzzer reports it as a crash.

#include <cstdio>
#include <cstdlib>

namespace bravikon::fuzz {

[[noreturn]] inline void Fail(const char* what, long long a = 0, long long b = 0) {
    std::fprintf(stderr, "invariant broken: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}

} // namespace bravikon::fuzz

#define EXPECT(condition, ...)                                                                               \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::bravikon::fuzz::Fail(#condition __VA_OPT__(, ) __VA_ARGS__);                                   \
    } while (false)
