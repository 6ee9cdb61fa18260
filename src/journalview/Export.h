// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The journal's figures for the filters in force, out of the program: a workbook with the sheets
// «Игры», «Ученики», «Вопросы» and «Ответы» (one row per question shown in a game), and the games
// as CSV for a gradebook (UTF-8 with a byte-order mark, ';', as Excel opens it in Russian).

#include "journalview/Figures.h"
#include "journalview/Journal.h"

#include <QHash>
#include <QString>

namespace bravikon::journalview {

// Who played, as an export names them: their name (or login and computer), or, when the names
// must stay in the school, a code «Ученик 1», «Ученик 2»... in the order of their first game.
class PupilNames {
public:
    PupilNames(const Journal& journal, const Figures& figures, bool codes);
    QString Name(int identity) const;
    // The login, or nothing when names are replaced.
    QString Login(const Journal::Game& game) const;
    bool Codes() const { return m_codes; }

private:
    const Journal& m_journal;
    bool m_codes;
    QHash<int, int> m_numbers;
};

// Both write a temporary file beside path and put it in place only when it is whole. False, with
// error, when that fails; the file at path is then as it was.
bool ExportWorkbook(const QString& path, const Journal& journal, const Figures& figures, bool codes,
                    QString* error);
bool ExportCsv(const QString& path, const Journal& journal, const Figures& figures, bool codes,
               QString* error);

// By the file's extension: .xlsx or .csv; false with error for any other.
bool ExportFile(const QString& path, const Journal& journal, const Figures& figures, bool codes,
                QString* error);

} // namespace bravikon::journalview
