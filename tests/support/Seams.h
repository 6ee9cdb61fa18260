// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Test stand-ins for the game's seams. Each installs itself for its lifetime.

#include "system/Clock.h"
#include "system/RandomSource.h"
#include "toolkit/Toolkit.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <deque>
#include <functional>
#include <vector>

namespace bravikon::test {

// Answers every message box and error box at once and remembers what it showed.
class RecordingDialogs : public MessageBoxes {
public:
    struct Box {
        bool error;
        QString caption;
        QString text;
    };

    RecordingDialogs() { SetDialogs(this); }
    ~RecordingDialogs() override { SetDialogs(nullptr); }

    void Message(const QString& caption, const QString& text) override { show({false, caption, text}); }
    void Error(const QString& caption, const QString& text) override { show({true, caption, text}); }

    QStringList Texts() const {
        QStringList texts;
        for (const Box& box : Shown)
            texts << box.text;
        return texts;
    }

    std::vector<Box> Shown;
    // Runs while a box is "open", before it is answered: lets a test look at the screen then.
    std::function<void(const Box&)> WhileOpen;

private:
    void show(const Box& box) {
        Shown.push_back(box);
        if (WhileOpen)
            WhileOpen(box);
    }
};

// Draws what the test scripted, in order; once the script runs out, draws bound - 1 (so
// MakePermutation leaves the identity order). Counts the seedings.
class ScriptedRandom : public RandomSource {
public:
    ScriptedRandom() { SetRandom(this); }
    explicit ScriptedRandom(std::deque<int> draws) : Script(std::move(draws)) { SetRandom(this); }
    ~ScriptedRandom() override { SetRandom(nullptr); }

    void Randomize() override { ++Seeds; }
    int Draw(int bound) override {
        Bounds.push_back(bound);
        if (Script.empty())
            return bound - 1;
        int r = Script.front();
        Script.pop_front();
        return r;
    }

    std::deque<int> Script;
    std::vector<int> Bounds; // the bound of every draw made
    int Seeds = 0;
};

// Draws that make a load of `records` records keep the file's order of questions and put the
// right answer of question i at rightSlots[(i - 1) % rightSlots.size()].
inline std::deque<int> DrawsForLoad(int records, const QList<int>& rightSlots) {
    static const int answerDraws[5][4] = {{}, {3, 2, 1, 0}, {3, 2, 0, 0}, {3, 0, 1, 0}, {0, 2, 1, 0}};
    std::deque<int> draws;
    for (int m = records; m >= 1; --m)
        draws.push_back(m - 1);
    for (int i = 0; i < records; ++i) {
        const int slot = rightSlots[i % rightSlots.size()];
        for (int d : answerDraws[slot])
            draws.push_back(d);
    }
    return draws;
}

// The time a test says it is: stands still until the test moves it. Installs itself.
class ScriptedClock : public WallClock {
public:
    ScriptedClock() { SetClock(this); }
    ~ScriptedClock() override { SetClock(nullptr); }
    QDateTime Now() const override { return Time; }
    void Advance(int seconds) { Time = Time.addSecs(seconds); }

    // Pi day at nine in the morning, three hours ahead of UTC.
    QDateTime Time{QDate(2025, 3, 14), QTime(9, 0), QTimeZone(3 * 3600)};
};

} // namespace bravikon::test
