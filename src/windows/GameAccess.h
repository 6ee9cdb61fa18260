// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window beyond its pixels, for a pupil who plays by keyboard or with a screen reader: where
// Tab goes, the names a screen reader reads for every control, what it is told as a game goes (a
// new question, what fifty-fifty left, how the game ended), and where the focus goes when the
// controls under it change. It follows the game model's reports and the restart prompt; no
// handler knows of it, and a mouse player sees nothing of it (until a key is pressed, the focus
// stays on the window itself, so a stray Space presses nothing).

#include <QObject>

namespace bravikon {

class TForm1;

class GameAccess : public QObject {
public:
    explicit GameAccess(TForm1& form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void nameLifelines(bool fiftyFiftyUsed, bool textbookUsed, bool notesUsed);
    void nameGrades();
    // The focus goes to the first answer on screen, unless it is on one already; before any key
    // was used, back to the window itself.
    void focusAnswers();

    TForm1& m_form;
    bool m_fiftyFiftyUsed = false, m_textbookUsed = false, m_notesUsed = false;
};

} // namespace bravikon
