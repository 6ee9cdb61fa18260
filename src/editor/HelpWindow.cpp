#include "editor/HelpWindow.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace bravikon::editor {

QString MarkdownSections(const QString& markdown, const QStringList& headings) {
    QStringList kept;
    bool keeping = false;
    bool fenced = false;
    for (const QString& line : markdown.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("```")))
            fenced = !fenced;
        if (!fenced && line.startsWith(QLatin1String("## "))) {
            const QString heading = line.mid(3).trimmed();
            keeping = headings.contains(heading);
        } else if (!fenced && line.startsWith(QLatin1String("# "))) {
            keeping = false;
        }
        if (keeping)
            kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

QString TeachersHelp() {
    QFile file(QStringLiteral(":/editor/README.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return MarkdownSections(QString::fromUtf8(file.readAll()),
                            {QStringLiteral("The question editor"), QStringLiteral("Writing a question file"),
                             QStringLiteral("For teachers: question banks from other programs")});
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
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace bravikon::editor
