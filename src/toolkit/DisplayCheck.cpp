// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/DisplayCheck.h"

#include <QByteArray>
#include <QList>
#include <QMessageLogger>

#include <cstdio>
#include <cstdlib>

namespace bravikon {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// One check at a time: the application object is made once.
QByteArray g_line;
QtMessageHandler g_previous = nullptr;
QList<HeldMessage>* g_held = nullptr;

// Runs in place of Qt's message handler for as long as a check is in progress.
void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // A fatal message here means Qt could not reach the display, so the one prepared line is
    // written and the process ends.
    if (type == QtFatalMsg) {
        // Qt gives up on the window system: nothing held matters any more.
        std::fputs(g_line.constData(), stderr);
        std::fflush(stderr);
        // _Exit skips destructors and atexit handlers, so the held messages are dropped and Qt's
        // own abort never runs.
        std::_Exit(1);
    }
    // A message without a category is filed under "default"; copying the category into a
    // QByteArray makes each held message own its copy.
    g_held->append({type, QByteArray(context.category ? context.category : "default"), text});
}

} // namespace

DisplayCheck::DisplayCheck(const QString& program, const QString& message) {
    // The line is built and encoded here, before any message can arrive, so the fatal path only
    // has to write bytes.
    g_line = (program + QStringLiteral(": ") + message + QLatin1Char('\n')).toLocal8Bit();
    g_held = new QList<HeldMessage>;
    g_previous = qInstallMessageHandler(Hold);
}

DisplayCheck::~DisplayCheck() {
    End();
}

void DisplayCheck::End() {
    if (m_ended)
        return;
    // Only the first call restores the handler and replays; m_ended makes the destructor's call do
    // nothing after an explicit End.
    m_ended = true;
    // Restored before the replay, so the reissued messages reach the previous handler and not Hold
    // again.
    qInstallMessageHandler(g_previous);
    const QList<HeldMessage> held = std::move(*g_held);
    delete g_held;
    g_held = nullptr;
    for (const HeldMessage& message : held) {
        // File, line and function were not kept, so the logger carries only the category.
        const QMessageLogger logger(nullptr, 0, nullptr, message.category.constData());
        switch (message.type) {
        case QtDebugMsg:
            // Passing the text as a "%ls" argument keeps any % inside the message from being read
            // as a format directive.
            logger.debug("%ls", qUtf16Printable(message.text));
            break;
        case QtInfoMsg:
            logger.info("%ls", qUtf16Printable(message.text));
            break;
        case QtWarningMsg:
            logger.warning("%ls", qUtf16Printable(message.text));
            break;
        case QtCriticalMsg:
        case QtFatalMsg:
            logger.critical("%ls", qUtf16Printable(message.text));
            break;
        }
    }
}

} // namespace bravikon
