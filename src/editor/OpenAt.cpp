// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/OpenAt.h"

#include "editor/EditorWindow.h"
#include "questions/QuestionFile.h"

#include <QFileInfo>

namespace bravikon::editor {

bool ShowRecordAt(EditorWindow& window, const QString& at) {
    // The text is split at the last colon. For example, "вопросы2.txt:7" gives name "вопросы2.txt"
    // and number 7. No colon, a colon first, or a non-number leaves ok false, and nothing changes.
    const qsizetype colon = at.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int number = colon > 0 ? at.mid(colon + 1).toInt(&ok) : 0;
    if (!ok || number < 1 || !window.Document().IsOpen())
        return false;
    const QString name = at.left(colon);
    int stage = 0;
    // The names of the open files are tried first, ignoring case. Only when none matches does the
    // generic stage name decide.
    for (int s = 1; s <= 3 && !stage; ++s)
        if (QFileInfo(window.Document().File(s).Location.Path)
                .fileName()
                .compare(name, Qt::CaseInsensitive) == 0)
            stage = s;
    // The local and the share spelling name the same stage.
    if (!stage)
        stage = StageOfFileName(name);
    // A number past the stage's record count is refused before the window is touched.
    if (!stage || number > window.Document().Model(stage).Count())
        return false;
    window.SetCurrentStage(stage);
    // The record number counts from 1 and rows from 0.
    window.SelectRow(number - 1);
    return true;
}

} // namespace bravikon::editor
