// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the editor's tests share: scripted answers to its dialogs, a private home for its settings
// and recovery copies, and question folders to open.

#include "editor/EditorDialogs.h"
#include "editor/EditorWindow.h"
#include "questions/FileText.h"
#include "system/Clock.h"
#include "system/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <deque>

namespace bravikon::test {

// Answers the editor's dialogs from a script, in order, and remembers what was asked. A question
// nobody scripted is answered as Escape would answer it and counted in Unexpected.
class ScriptedDialogs : public editor::EditorDialogs {
public:
    struct Asked {
        QString title, text;
        QStringList buttons;
        int defaultButton = -1;
        int escapeButton = -1;
    };
    // Scripted instead of a caption: the teacher presses Escape (or the close box).
    static inline const QString Escape = QStringLiteral("(Escape)");

    ScriptedDialogs() { editor::SetEditorAsks(this); }
    ~ScriptedDialogs() override { editor::SetEditorAsks(nullptr); }

    int Ask(QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
            const QStringList& buttons, int defaultButton, int escapeButton) override {
        Questions.push_back({title, text, buttons, defaultButton, escapeButton});
        // A lone "OK" needs no script.
        if (buttons.size() == 1)
            return 0;
        if (Answers.empty()) {
            ++Unexpected;
            return escapeButton;
        }
        const QString answer = Answers.front();
        Answers.pop_front();
        if (answer == Escape)
            return escapeButton;
        const qsizetype index = buttons.indexOf(answer);
        if (index < 0) {
            ++Unexpected;
            return escapeButton;
        }
        return int(index);
    }
    // The caption of the button Escape pressed for the last question.
    QString EscapeCaption() const {
        const Asked& asked = Questions.back();
        return asked.buttons.value(asked.escapeButton);
    }
    QString ChooseFolder(QWidget*, const QString&, const QString&) override { return next(); }
    QStringList ChooseFiles(QWidget*, const QString&, const QString&, const QString&) override {
        const QString files = next();
        return files.isEmpty() ? QStringList() : files.split(QLatin1Char('|'));
    }
    QString ChooseSaveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return next();
    }
    QString ChooseItem(QWidget*, const QString&, const QString&, const QStringList&, bool) override {
        return next();
    }

    // Button captions for Ask, and paths or items for the pickers, in the order they come.
    std::deque<QString> Answers;
    std::vector<Asked> Questions;
    int Unexpected = 0;

    QStringList Texts() const {
        QStringList texts;
        for (const Asked& asked : Questions)
            texts << asked.text;
        return texts;
    }

private:
    QString next() {
        if (Answers.empty()) {
            ++Unexpected;
            return {};
        }
        QString answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

// The editor's clock, moved on by the test; it starts on a school morning.
class ScriptedEditorClock : public WallClock {
public:
    ScriptedEditorClock() : m_now(QDate(2024, 9, 2), QTime(8, 0)) { SetClock(this); }
    ~ScriptedEditorClock() override { SetClock(nullptr); }
    QDateTime Now() const override { return m_now; }
    void Advance(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

// Types text into a widget key by key (QTest::keyClicks knows Latin letters only).
inline void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Settings and data folders of the test's own, so no test touches the user's.
inline void UsePrivateHome(const QTemporaryDir& home) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
}

inline QString SamplesFolder() {
    return qEnvironmentVariable("BRAVIKON_SOURCE_DIR") + QStringLiteral("/samples");
}

// A copy of the sample questions and pictures in folder.
inline void CopySamples(const QString& folder) {
    const QDir samples(SamplesFolder());
    for (const QString& name : samples.entryList(QDir::Files))
        QFile::copy(samples.filePath(name), QDir(folder).filePath(name));
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A record as eight Windows-1251 lines ended by CR LF.
inline QByteArray RecordBytes(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += ToCp1251(line) + "\r\n";
    return bytes;
}

inline QByteArray StageBytes(int records, const QString& tag) {
    QByteArray bytes;
    for (int k = 1; k <= records; ++k)
        bytes +=
            RecordBytes({QStringLiteral("%1: вопрос %2?").arg(tag).arg(k), QStringLiteral("верно %1").arg(k),
                         QStringLiteral("неверно А"), QStringLiteral("неверно Б"),
                         QStringLiteral("неверно В"), QString(), QStringLiteral("подсказка"), QString()});
    return bytes;
}

// A folder with three stage files of 5, 6 and 4 records.
inline void WriteStages(const QString& folder) {
    WriteBytes(QDir(folder).filePath(QStringLiteral("Вопросы1.txt")), StageBytes(5, QStringLiteral("Э1")));
    WriteBytes(QDir(folder).filePath(QStringLiteral("Вопросы2.txt")), StageBytes(6, QStringLiteral("Э2")));
    WriteBytes(QDir(folder).filePath(QStringLiteral("Вопросы3.txt")), StageBytes(4, QStringLiteral("Э3")));
}

} // namespace bravikon::test
