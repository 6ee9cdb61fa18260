#pragma once

// Test stand-ins for the game's seams. Each installs itself for its lifetime.

#include "system/RandomSource.h"
#include "toolkit/Toolkit.h"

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

    QStringList Texts() const
    {
        QStringList texts;
        for (const Box& box : Shown)
            texts << box.text;
        return texts;
    }

    std::vector<Box> Shown;
    // Runs while a box is "open", before it is answered: lets a test look at the screen then.
    std::function<void(const Box&)> WhileOpen;

private:
    void show(const Box& box)
    {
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
    int Draw(int bound) override
    {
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

} // namespace bravikon::test
