// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the journal's tests share: a whole game's record, and a file system that counts every
// step of a write and can fail at one, or end the process there.

#include "journal/GameRecord.h"
#include "system/FileAccess.h"

#include <QStringList>
#include <QTimeZone>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace bravikon::test {

// A game of 15 questions over three stages, with every lifeline and every kind of text.
inline journal::GameRecord SampleRecord(const QString& classText = QStringLiteral("8кл"),
                                        int questions = 15) {
    using namespace journal;
    GameRecord record;
    record.Id = QStringLiteral("0b6e7f7e-5d0a-4a8e-9a57-3c1f2b8d9e01");
    record.Program = QStringLiteral("1.1.0");
    record.Started = QDateTime(QDate(2025, 3, 14), QTime(10, 5, 0), QTimeZone(3 * 3600));
    record.Ended = record.Started.addSecs(412);
    record.Computer = QStringLiteral("kab12-pc03");
    record.User = QStringLiteral("pupil7");
    record.Pupil = QStringLiteral("Иванова Мария");
    record.Class = classText;
    record.Network = true;
    record.Source = QStringLiteral("\\\\teacher\\сеть\\Бравикон\\8кл\\");
    record.Ending = questions == 15 ? GameEnding::Won : GameEnding::Wrong;
    record.Grade = questions == 15 ? QStringLiteral("5+") : QStringLiteral("2");
    record.Right = questions == 15 ? 15 : questions - 1;
    for (int n = 1; n <= questions; ++n) {
        QuestionEntry entry;
        entry.N = n;
        entry.Stage = n <= 5 ? 1 : n <= 11 ? 2 : 3;
        entry.File = QStringLiteral("вопросы%1.txt").arg(entry.Stage);
        entry.Record = 3 * n + 1;
        entry.Question =
            QStringLiteral("Вопрос %1: в чём измеряют «силу тока»?\tОтвет \"в амперах\"\\.").arg(n);
        entry.Answers = {QStringLiteral("Вольт"), QStringLiteral("Ампер"), QStringLiteral("Ом"),
                         QStringLiteral("Ватт ⚡")};
        entry.Right = 1;
        entry.Key = QuestionKey(entry.Question, entry.Answers[entry.Right]);
        entry.Chosen = n == questions && record.Ending == GameEnding::Wrong ? 3 : 1;
        if (n == 2)
            entry.Hidden = {0, 3};
        entry.Hint = n == 4;
        entry.Notes = n == 7;
        entry.Seconds = 3.25 + n;
        record.Questions << entry;
    }
    return record;
}

// Passes every call on to another file system and counts it as one step: each create, write,
// sync, close, rename, folder, removal, existence test and open. From step FailAt on (counted
// from 1) it either ends the process with SIGKILL before the step, or throws EInOutError once.
// Several switches share one counter, so that the local disk and the share count as one program.
class StepSwitch : public FileSystem {
public:
    enum Mode { Kill, Throw };
    struct Counter {
        int steps = 0;
        int failAt = 0; // 0: never
        Mode mode = Kill;
        bool trace = false;
        QStringList log;
    };

    StepSwitch(FileSystem& inner, std::shared_ptr<Counter> counter)
        : m_inner(inner), m_counter(std::move(counter)) {}

    bool FileExists(const QString& path) override {
        Step("exists", path);
        return m_inner.FileExists(path);
    }
    std::unique_ptr<FileReader> OpenRead(const QString& path) override {
        Step("open", path);
        return m_inner.OpenRead(path);
    }
    std::unique_ptr<FileWriter> CreateNew(const QString& path) override {
        Step("create", path);
        std::unique_ptr<FileWriter> writer = m_inner.CreateNew(path);
        return writer ? std::make_unique<Writer>(*this, std::move(writer)) : nullptr;
    }
    bool RenameNew(const QString& from, const QString& to) override {
        Step("rename", to);
        return m_inner.RenameNew(from, to);
    }
    void MakeFolder(const QString& path) override {
        Step("folder", path);
        m_inner.MakeFolder(path);
    }
    void Remove(const QString& path) override {
        Step("remove", path);
        m_inner.Remove(path);
    }

private:
    class Writer : public FileWriter {
    public:
        Writer(StepSwitch& owner, std::unique_ptr<FileWriter> inner)
            : m_owner(owner), m_inner(std::move(inner)) {}
        QString Path() const override { return m_inner->Path(); }
        void Write(const QByteArray& bytes) override {
            m_owner.Step("write", Path());
            m_inner->Write(bytes);
        }
        void Sync() override {
            m_owner.Step("sync", Path());
            m_inner->Sync();
        }
        void Close() override {
            m_owner.Step("close", Path());
            m_inner->Close();
        }

    private:
        StepSwitch& m_owner;
        std::unique_ptr<FileWriter> m_inner;
    };

    void Step(const char* what, const QString& path) {
        Counter& counter = *m_counter;
        const int step = ++counter.steps;
        const QString line = QStringLiteral("%1 %2 %3").arg(step).arg(QLatin1String(what), path);
        counter.log << line;
        if (counter.trace)
            std::fprintf(stderr, "step %s at %lld ms\n", qUtf8Printable(line),
                         QDateTime::currentMSecsSinceEpoch() % 100000);
        if (counter.failAt == 0 || step != counter.failAt)
            return;
        if (counter.mode == Kill) {
            std::fflush(nullptr);
            ::kill(::getpid(), SIGKILL);
        }
        throw InOutError(FileOperation::Write, path, QStringLiteral("отказ для проверки"));
    }

    FileSystem& m_inner;
    std::shared_ptr<Counter> m_counter;
};

} // namespace bravikon::test
