// SPDX-License-Identifier: GPL-3.0-or-later
// The reference for start-up: a bare Qt window of the main window's size, shown the same way
// (frameless, maximised, covering the screen where no window manager maximises it). Prints one
// line on standard output once its first frame is painted and on screen, then quits. With --text
// it also draws one line of text, which is what loading the fonts costs any window that shows a
// word.

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

const auto g_mainEntered = std::chrono::steady_clock::now();

class BareWindow : public QWidget {
public:
    QString text;

protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (!text.isEmpty()) {
            QPainter painter(this);
            painter.drawText(rect(), Qt::AlignCenter, text);
        }
        if (m_painted)
            return;
        m_painted = true;
        // The frame reaches the screen when the paint event has returned and the backing store
        // is flushed; a zero timer runs right after that.
        QTimer::singleShot(0, this, [] {
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_mainEntered)
                    .count();
            std::printf("first frame painted %.3f ms after main\n", ms);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    BareWindow window;
    if (argc > 1 && QByteArray(argv[1]) == "--text")
        window.text = QStringLiteral("Физика");
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.resize(804, 561);
    // As the game's window does: where no window manager maximises it, it covers the screen
    // itself, and so draws as many pixels as the game.
    if (QScreen* screen = window.screen())
        window.setGeometry(screen->geometry());
    window.showMaximized();
    return app.exec();
}
