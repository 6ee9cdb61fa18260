// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/HelpWindow.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace bravikon::editor {

QString MarkdownSections(const QString& markdown, const std::function<bool(const QString&)>& wanted) {
    QStringList kept;
    bool keeping = false;
    bool fenced = false;
    for (const QString& line : markdown.split(QLatin1Char('\n'))) {
        // A fence line toggles the fenced state before the heading test, so "#" lines inside code
        // blocks neither start nor end a section. The fence line itself goes with whichever
        // section is being kept.
        if (line.startsWith(QLatin1String("```")))
            fenced = !fenced;
        // Only "## " decides keeping. "### " does not match, because its third character is '#',
        // so subsections follow their section. A level-1 heading stops keeping until the next
        // wanted level-2 heading.
        if (!fenced && line.startsWith(QLatin1String("## "))) {
            const QString heading = line.mid(3).trimmed();
            keeping = wanted(heading);
        } else if (!fenced && line.startsWith(QLatin1String("# "))) {
            keeping = false;
        }
        // The heading line is added after keeping is set, so a wanted section starts with its own
        // heading.
        if (keeping)
            kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

QString TeachersHelp() {
    QFile file(QStringLiteral(":/editor/README.md"));
    // A missing resource gives an empty string, and the window then shows no text.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The editor, the file format, and whatever the README tells teachers about question banks from
    // other programs; not the share's set-up, which is the administrator's.
    return MarkdownSections(QString::fromUtf8(file.readAll()), [](const QString& heading) {
        // The exact accepts and the exclusion are checked before the keyword test, so "The
        // teacher's share" is dropped although it contains "teacher".
        if (heading == QLatin1String("The question editor") ||
            heading == QLatin1String("Writing a question file"))
            return true;
        if (heading == QLatin1String("The teacher's share"))
            return false;
        // fromUtf8 is needed for the Cyrillic stem, and each word matches anywhere in the heading,
        // ignoring case.
        for (const char* word : {"teacher", "moodle", "import", "question bank", "учител"})
            if (heading.contains(QString::fromUtf8(word), Qt::CaseInsensitive))
                return true;
        return false;
    });
}

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Справка: как готовить вопросы"));
    resize(760, 640);
    auto* layout = new QVBoxLayout(this);
    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(true);
    m_browser->setMarkdown(TeachersHelp());
    layout->addWidget(m_browser);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    // Close emits rejected, so the button and Escape both close the dialog the same way.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace bravikon::editor
