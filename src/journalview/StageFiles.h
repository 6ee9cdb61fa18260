// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A class's current stage files, as far as this computer can see them: where a record's questions
// should be now, and which questions they hold (by key). A record names the folder its questions
// came from (`source`): on the teacher's computer that is often a path of the share as pupils see
// it (\\host\сеть\Бравикон\8кл), which is a folder of its own here. So the folder is looked for:
//   1. the source itself, when it is a folder of this computer;
//   2. under the question folder the teacher named (QuestionsRoot): the source's last folders,
//      longest first (so the root may be the share's folder or its «Бравикон» folder), then the
//      class's name, then the root itself (the local variant's one folder for every class).
// A folder counts only when it holds a stage file (вопросы1.txt..вопросы3.txt, any letter case).

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace bravikon::journalview {

class StageFiles {
public:
    struct Place {
        QString File;   // the stage file's name
        int Record = 0; // from 1
    };
    struct Folder {
        QString Path;
        QStringList Files;          // the stage files found there, by stage
        QHash<QString, Place> Keys; // every question there, by key
        QStringList Problems;       // stage files that could not be read
    };

    explicit StageFiles(QString questionsRoot = {});
    const QString& QuestionsRoot() const { return m_root; }
    void SetQuestionsRoot(const QString& root);

    // The folder of the stage files for a record of that class from that source; nullptr when none
    // is found on this computer.
    const Folder* Find(const QString& source, const QString& className);

    // Forgets what was found, and reads again the stage files that changed since.
    void Refresh();

    // The folders Find would try, in order (whether they exist or not).
    QStringList Candidates(const QString& source, const QString& className) const;

private:
    struct Stamp {
        qint64 Size = -1;
        QDateTime Modified;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    struct Cached {
        Folder Data;
        std::vector<std::pair<QString, Stamp>> Stamps;
    };
    const Folder* load(const QString& path);
    static std::vector<std::pair<QString, Stamp>> stamps(const QString& path);

    QString m_root;
    QHash<QString, QString> m_found; // source + class -> folder ("" when none)
    QHash<QString, std::shared_ptr<Cached>> m_folders;
};

} // namespace bravikon::journalview
