// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A game on the real main window, offscreen: stage files in a temporary current folder, draws and
// message boxes scripted through the seams.

#include "questions/QuestionBank.h"
#include "support/Seams.h"
#include "system/FileAccess.h"
#include "windows/Forms.h"
#include "windows/PupilName.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <memory>

namespace bravikon::test {

struct Record {
    QString question, right, wrong1, wrong2, wrong3, picture, hint, notes;
};

// Record i of stage s: "Вопрос s.i", right answer "Верно s.i", wrong ones "Неверно s.i/1".."/3".
inline Record StageRecord(int stage, int i) {
    const QString id = QStringLiteral("%1.%2").arg(stage).arg(i);
    return {QStringLiteral("Вопрос ") + id,
            QStringLiteral("Верно ") + id,
            QStringLiteral("Неверно ") + id + "/1",
            QStringLiteral("Неверно ") + id + "/2",
            QStringLiteral("Неверно ") + id + "/3",
            QString(),
            QString(),
            QString()};
}

inline QList<Record> StageRecords(int stage, int count) {
    QList<Record> records;
    for (int i = 1; i <= count; ++i)
        records << StageRecord(stage, i);
    return records;
}

// Windows-1251 with CR LF, as teachers' editors save it.
inline QByteArray QuestionFileBytes(const QList<Record>& records) {
    QByteArray bytes;
    for (const Record& r : records)
        for (const QString& line :
             {r.question, r.right, r.wrong1, r.wrong2, r.wrong3, r.picture, r.hint, r.notes})
            bytes += ToCp1251(line) + "\r\n";
    return bytes;
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

inline QString LocalName(int stage) {
    return QStringLiteral("Вопросы%1.txt").arg(stage);
}

// The local disk, plus files on the teacher's share held in memory, plus files whose reading fails.
class TestFiles : public FileSystem {
public:
    TestFiles() { SetFiles(this); }
    ~TestFiles() override { SetFiles(nullptr); }

    QMap<QString, QByteArray> Network;
    QSet<QString> Unreadable;

    bool FileExists(const QString& path) override {
        if (Network.contains(path))
            return true;
        if (LocalFileSystem::IsNetworkPath(path))
            return false;
        return m_local.FileExists(path);
    }

    std::unique_ptr<FileReader> OpenRead(const QString& path) override {
        if (Unreadable.contains(path))
            throw EInOutError(
                {ProblemKind::FileFailed, path, 0, std::nullopt, QStringLiteral("Отказано в доступе.")});
        if (Network.contains(path))
            return std::make_unique<MemoryReader>(Network.value(path));
        return m_local.OpenRead(path);
    }

private:
    class MemoryReader : public FileReader {
    public:
        explicit MemoryReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}
        qint64 Read(char* data, qint64 maxSize) override {
            const qint64 n = qMin(maxSize, qint64(m_bytes.size()) - m_pos);
            std::memcpy(data, m_bytes.constData() + m_pos, size_t(n));
            m_pos += n;
            return n;
        }
        void Close() override {}

    private:
        QByteArray m_bytes;
        qint64 m_pos = 0;
    };

    LocalFileSystem m_local;
};

// Answers «Фамилия и имя» at once with the next name of the script (empty once it runs out), and
// counts the asks. Installs itself.
class ScriptedPupilNames : public PupilNamePrompt {
public:
    ScriptedPupilNames() { SetPupilNames(this); }
    ~ScriptedPupilNames() override { SetPupilNames(nullptr); }
    QString Ask(QWidget* over, const QString& previous) override {
        Over = over;
        Previous << previous;
        if (WhileOpen)
            WhileOpen();
        return Names.isEmpty() ? QString() : Names.takeFirst();
    }
    QStringList Names;
    QStringList Previous; // what filled the field at each ask
    QWidget* Over = nullptr;
    std::function<void()> WhileOpen;
};

class GameFixture {
public:
    // Stage files with 5, 6 and 4 records in a fresh current folder; the windows as at program start.
    GameFixture() {
        m_oldCurrent = QDir::currentPath();
        QDir::setCurrent(Dir.path());
        for (int stage = 1; stage <= 3; ++stage)
            WriteStage(stage, StageRecords(stage, stage == 1 ? 5 : stage == 2 ? 6 : 4));
        m_forms = std::make_unique<Forms>();
        Form1 = m_forms->Form1;
    }

    ~GameFixture() {
        m_forms.reset();
        QDir::setCurrent(m_oldCurrent);
        Application()->Terminated = false;
    }

    void WriteStage(int stage, const QList<Record>& records) {
        WriteFile(Dir.filePath(LocalName(stage)), QuestionFileBytes(records));
    }

    TSpeedButton* Button(int n) const {
        return dynamic_cast<TSpeedButton*>(Form1->FindComponent("speedButton" + QString::number(n)));
    }

    QStringList Captions() const {
        QStringList captions;
        for (int n = 1; n <= 4; ++n)
            captions << Button(n)->Caption.Get();
        return captions;
    }

    // The player reads the buttons: the one showing the right answer, and a wrong one.
    int RightButton() const { return ButtonStarting(QStringLiteral("Верно")); }
    int WrongButton() const { return ButtonStarting(QStringLiteral("Неверно")); }

    void Start() { Form1->Label7->Click(); }
    void AnswerRight() { Answer(RightButton()); }
    void AnswerWrong() { Answer(WrongButton()); }

    // The windows go, as at the end of the program.
    void EndProgram() {
        m_forms.reset();
        Form1 = nullptr;
    }

    // Answers right until question q of the game is on screen.
    void PlayTo(int q) {
        while (16 - Form1->Game.QuestionsLeft() < q && !QTest::currentTestFailed())
            AnswerRight();
    }

    QString Question() const { return Form1->Memo1->Lines.List().join(QLatin1Char('|')); }

    // The columns of the window's state table, compact enough to compare whole.
    QString WindowState() const {
        QString answers;
        for (int n = 1; n <= 4; ++n)
            answers +=
                QString(Button(n)->Enabled ? "E" : "d") + (Button(n)->Caption.Get().isEmpty() ? "_" : "T");
        QString labels;
        for (TLabel* label : {Form1->Label1, Form1->Label2, Form1->Label3, Form1->Label4})
            labels += label->Enabled ? "E" : "d";
        const bool prompt = Form1->label5->Visible && Form1->Button1->Visible && Form1->Button2->Visible;
        const bool noPrompt = !Form1->label5->Visible && !Form1->Button1->Visible && !Form1->Button2->Visible;
        return QStringLiteral("answers %1 labels %2 grade box %3 start %4 prompt %5")
            .arg(answers, labels, Form1->ComboBox1->Enabled ? "E" : "d", Form1->Label7->Enabled ? "E" : "d",
                 prompt     ? "shown"
                 : noPrompt ? "hidden"
                            : "partly");
    }

    QString PanelLook() const {
        return QStringLiteral("%1 on %2, %3 pt")
            .arg(Form1->Memo1->Font.Color.Get().name(), Form1->Memo1->Color.Get().name())
            .arg(Form1->Memo1->Font.Size.Get());
    }

    QTemporaryDir Dir;
    RecordingDialogs Dialogs;
    ScriptedRandom Draws;
    TForm1* Form1 = nullptr;

private:
    void Answer(int n) {
        if (n == 0)
            QFAIL(qPrintable("no such answer among " + Captions().join(", ")));
        Button(n)->Click();
    }

    // Only a button on screen can be clicked: fifty-fifty hides two.
    int ButtonStarting(const QString& prefix) const {
        for (int n = 1; n <= 4; ++n)
            if (Button(n)->Visible && Button(n)->Caption.Get().startsWith(prefix))
                return n;
        return 0;
    }

    QString m_oldCurrent;
    std::unique_ptr<Forms> m_forms;
};

inline const QString BeforeFirstGame =
    QStringLiteral("answers d_d_d_d_ labels dddd grade box E start E prompt hidden");
inline const QString Playing =
    QStringLiteral("answers ETETETET labels EEEE grade box d start d prompt hidden");
inline const QString Ended = QStringLiteral("answers d_d_d_d_ labels dddd grade box E start d prompt shown");
inline const QString ResultLook = QStringLiteral("#ffffff on #ff0000, 24 pt");
inline const QString QuestionLook = QStringLiteral("#00ff00 on #000000, 12 pt");

} // namespace bravikon::test
