// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// F1: the README's pages for teachers, compiled into the program and shown as formatted text, so
// that help works on lab machines without a browser or an internet connection.

#include <QDialog>
#include <QStringList>

#include <functional>

class QTextBrowser;

namespace bravikon::editor {

// The level-2 sections of a Markdown text whose headings `wanted` accepts, in the text's order,
// each with its subsections.
QString MarkdownSections(const QString& markdown, const std::function<bool(const QString&)>& wanted);
// What F1 shows.
QString TeachersHelp();

class HelpWindow : public QDialog {
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

} // namespace bravikon::editor
