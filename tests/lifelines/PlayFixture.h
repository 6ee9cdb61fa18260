// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A game on real question files: three stage files in a temporary current folder, the four
// windows, message boxes answered at once. Stage K's record i has the hint "подсказка K.i" and
// the notes picture "notesK_i.bmp", a solid picture (10 * K + i) pixels wide, so a test can tell
// which record a picture came from.

#include "questions/Location.h"
#include "questions/QuestionBank.h"
#include "support/Seams.h"
#include "windows/Forms.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace bravikon::test {

inline QByteArray StageFile(int stage, int records) {
    QStringList lines;
    for (int i = 1; i <= records; ++i) {
        const QString id = QString::number(stage) + "." + QString::number(i);
        lines << "Вопрос " + id << "верно " + id << "неверно a"
              << "неверно b"
              << "неверно c" << QString() << "подсказка " + id << QString("notes%1_%2.bmp").arg(stage).arg(i);
    }
    return ToCp1251(lines.join("\r\n"));
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline void WritePicture(const QString& path, int width, const QColor& color = Qt::darkBlue) {
    QImage image(width, 20, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(path, "BMP"));
}

// Record K.i of a notes picture name "notesK_i.bmp", as the width its picture was drawn with.
inline int PictureWidthFor(const QByteArray& notesName) {
    const QString name = FromCp1251(notesName);
    const QStringList parts = name.mid(5, name.size() - 9).split('_');
    return 10 * parts.value(0).toInt() + parts.value(1).toInt();
}

// The teacher's share "\\HOST\сеть\Бравикон\" stood in for by a local folder; every other path
// goes to the local disk. Installs itself for its lifetime.
class ShareOnDisk : public FileSystem {
public:
    explicit ShareOnDisk(QString root)
        : m_prefix("\\\\" + TeacherHost() + "\\сеть\\Бравикон\\"), m_root(std::move(root)) {
        SetFiles(this);
    }
    ~ShareOnDisk() override { SetFiles(nullptr); }

    bool FileExists(const QString& path) override { return m_local.FileExists(Map(path)); }
    std::unique_ptr<FileReader> OpenRead(const QString& path) override { return m_local.OpenRead(Map(path)); }

    // The share's grade folder as the game names it.
    QString GradeFolder(const QString& grade) const { return m_prefix + grade + "\\"; }

private:
    QString Map(const QString& path) const {
        if (!path.startsWith(m_prefix, Qt::CaseInsensitive))
            return path;
        return m_root + "/" + path.mid(m_prefix.size());
    }

    QString m_prefix;
    QString m_root;
    LocalFileSystem m_local;
};

class Play {
public:
    // Stage files with 5, 6 and 4 records and their notes pictures in a fresh current folder.
    Play() : m_oldCurrent(QDir::currentPath()) {
        const int sizes[] = {0, 5, 6, 4};
        for (int stage = 1; stage <= 3; ++stage) {
            WriteFile(Folder(LocalStageFile(stage)), StageFile(stage, sizes[stage]));
            for (int i = 1; i <= sizes[stage]; ++i)
                WritePicture(Folder(QString("notes%1_%2.bmp").arg(stage).arg(i)), 10 * stage + i);
        }
        QDir::setCurrent(m_dir.path());
    }
    ~Play() { QDir::setCurrent(m_oldCurrent); }

    QString Folder(const QString& name = QString()) const { return m_dir.filePath(name); }

    // The start hot zone, as the player clicks it.
    void Start() { Form1()->Label7->Click(); }

    // The right answer to the question on screen, as the player clicks it.
    void AnswerRight() {
        const int right = Form1()->Game.Bank().CorrectAnswers.at(Form1()->Game.CurrentQuestion());
        static_cast<TControl*>(Form1()->FindComponent("SpeedButton" + QString::number(right)))->Click();
    }
    void AnswerRight(int times) {
        for (int k = 0; k < times; ++k)
            AnswerRight();
    }

    TForm1* Form1() const { return forms.Form1; }

    RecordingDialogs dialogs;
    Forms forms;

private:
    QTemporaryDir m_dir;
    QString m_oldCurrent;
};

} // namespace bravikon::test
