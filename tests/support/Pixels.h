// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace bravikon::test {

// How many pixels of image inside r pass test: enough to tell a drawn text or colour from none.
template <typename Test> int CountPixels(const QImage& image, const QRect& r, Test&& test) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

} // namespace bravikon::test
