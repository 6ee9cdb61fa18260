// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the main window's 800 x 600 artwork and the application icon.
//
//     bravikon_artwork OUTPUT_FOLDER
//
// writes artwork.bmp (24-bit), bravikon.ico (32 x 32 and 16 x 16, 16 colours) and bravikon-SIZE.png
// for the desktop's icon theme; bravikon-editor-SIZE.png, the question editor's icon;
// bravikon-journal-SIZE.png, the journal's; and
// artwork@2x.bmp and bravikon@2x.ico (64 x 64 and 32 x 32), the same pictures drawn at twice the
// size for windows the game draws larger. The output is committed under assets/; run this again
// only to change the pictures. Every painted region lies at the pixel place the main window's
// controls expect, so the hot zones, the memo and the answer buttons sit on what they cover.

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>
#include <cstdio>

namespace {

const QColor kMenuGrey(192, 192, 192);
const QColor kDarkGrey(128, 128, 128);
const QColor kRim(0, 0, 255);

// A rectangle from inclusive pixel ranges, as the layout describes them.
QRect Span(int x0, int x1, int y0, int y1) {
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// Text filled as a path and stretched so its ink covers exactly the given pixels.
void DrawFitted(QPainter& p, const QString& text, const QRect& target, const QFont& font,
                const QColor& color) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF ink = path.boundingRect();
    QTransform t;
    t.translate(target.left(), target.top());
    t.scale((target.width()) / ink.width(), (target.height()) / ink.height());
    t.translate(-ink.left(), -ink.top());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(t.map(path));
    p.restore();
}

QFont SansFont(int pixels, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A blue-rimmed oval on the black tool bar, covering the given pixels.
void Oval(QPainter& p, const QRect& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kRim, 2));
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(r).adjusted(1, 1, -1, -1)); // the 2-pixel pen reaches the outer pixels
    p.restore();
}

// A one-pixel line along a row or a column, filled, so that it stays whole pixels at any scale.
void Line(QPainter& p, const QPoint& from, const QPoint& to, const QColor& color) {
    p.fillRect(QRect(from, to).normalized(), color);
}

// The classic 3D edge: light at the top and left, dark at the bottom and right; swapped when sunken.
void Edge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    Line(p, r.topLeft(), r.topRight(), topLeft);
    Line(p, r.topLeft(), r.bottomLeft(), topLeft);
    Line(p, r.bottomLeft(), r.bottomRight(), bottomRight);
    Line(p, r.topRight(), r.bottomRight(), bottomRight);
}

void MenuBar(QPainter& p) {
    p.fillRect(Span(0, 799, 0, 17), kMenuGrey);
    const QFont font = SansFont(11);
    const QColor ink(16, 16, 16);
    // "Game", "Settings", "Help" at the places of the hot zones and the About label.
    DrawFitted(p, QStringLiteral("Игра"), Span(7, 30, 4, 14), font, ink);
    DrawFitted(p, QStringLiteral("Настройки"), Span(44, 97, 4, 14), font, ink);
    DrawFitted(p, QStringLiteral("Справка"), Span(111, 152, 4, 14), font, ink);
    p.fillRect(Span(0, 799, 18, 18), Qt::black);
}

void Flag(QPainter& p, const QRect& oval) {
    const QPointF c = QRectF(oval).center();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(220, 220, 220), 1.5));
    p.drawLine(QPointF(c.x() - 8, c.y() - 10), QPointF(c.x() - 8, c.y() + 11));
    QPainterPath cloth;
    cloth.moveTo(c.x() - 7, c.y() - 10);
    cloth.cubicTo(c.x() - 1, c.y() - 13, c.x() + 4, c.y() - 6, c.x() + 11, c.y() - 9);
    cloth.lineTo(c.x() + 11, c.y() + 1);
    cloth.cubicTo(c.x() + 4, c.y() + 4, c.x() - 1, c.y() - 3, c.x() - 7, c.y());
    cloth.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 20, 20));
    p.drawPath(cloth);
    p.restore();
}

void Door(QPainter& p, const QRect& oval) {
    const QPointF c = QRectF(oval).center();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(240, 240, 240), 1));
    p.setBrush(QColor(150, 90, 40));
    p.drawRect(QRectF(c.x() - 12, c.y() - 10, 12, 20));
    p.setBrush(QColor(240, 200, 60));
    p.drawEllipse(QPointF(c.x() - 3, c.y() + 1), 1.2, 1.2);
    // The arrow leads out of the door.
    p.setPen(QPen(QColor(60, 220, 60), 2.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 9, c.y()));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 220, 60));
    QPolygonF head;
    head << QPointF(c.x() + 14, c.y()) << QPointF(c.x() + 8, c.y() - 5) << QPointF(c.x() + 8, c.y() + 5);
    p.drawPolygon(head);
    p.restore();
}

void Head(QPainter& p, const QRect& oval) {
    const QPointF c = QRectF(oval).center();
    QPainterPath head;
    // A head in profile facing right: crown, forehead, nose, lips, chin, neck.
    head.moveTo(c.x() - 6, c.y() + 12);
    head.lineTo(c.x() - 5, c.y() + 5);
    head.cubicTo(c.x() - 13, c.y() + 2, c.x() - 12, c.y() - 12, c.x() - 1, c.y() - 12);
    head.cubicTo(c.x() + 6, c.y() - 12, c.x() + 8, c.y() - 7, c.x() + 8, c.y() - 3);
    head.lineTo(c.x() + 11, c.y() + 1);
    head.lineTo(c.x() + 8, c.y() + 2);
    head.lineTo(c.x() + 8, c.y() + 4);
    head.lineTo(c.x() + 7, c.y() + 5);
    head.cubicTo(c.x() + 7, c.y() + 8, c.x() + 4, c.y() + 8, c.x() + 2, c.y() + 7);
    head.lineTo(c.x() + 2, c.y() + 12);
    head.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(head);
    p.restore();
}

void Clef(QPainter& p, const QRect& oval) {
    // One stroke: the spiral round the staff's second line, the loop at the top, the stem, the hook.
    QPainterPath clef;
    clef.moveTo(9, 15);
    clef.cubicTo(11, 13, 13, 16, 11, 18);
    clef.cubicTo(9, 20, 4, 19, 4, 15);
    clef.cubicTo(4, 11, 9, 9, 11, 6);
    clef.cubicTo(13, 3, 11, 0, 9, 1);
    clef.cubicTo(7, 2, 7, 5, 8, 9);
    clef.lineTo(10, 21);
    clef.cubicTo(10.5, 24, 6, 24, 6, 22);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(QPointF(oval.center()) - QPointF(8, 12));
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(clef);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(6.5, 21.5), 1.6, 1.6);
    p.restore();
}

void ToolBar(QPainter& p) {
    p.fillRect(Span(0, 799, 19, 56), Qt::black);
    Edge(p, Span(0, 799, 19, 56), Qt::white, kDarkGrey);

    const QRect flag = Span(10, 55, 23, 51), door = Span(68, 113, 23, 51);
    const QRect head = Span(155, 200, 23, 51), clef = Span(213, 258, 23, 51);
    for (const QRect& r : {flag, door, head, clef})
        Oval(p, r);
    Flag(p, flag);
    Door(p, door);
    Head(p, head);
    Clef(p, clef);

    // Empty ovals under the stop and lifeline labels.
    for (const QRect& r :
         {Span(527, 572, 23, 51), Span(585, 630, 23, 51), Span(641, 704, 23, 51), Span(715, 786, 22, 50)})
        Oval(p, r);
}

void Background(QPainter& p) {
    // Nearly black under the tool bar, mid blue at the bottom.
    for (int y = 57; y <= 580; ++y) {
        const double t = (y - 57) / double(580 - 57);
        p.fillRect(Span(0, 799, y, y), QColor(0, int(8 + 40 * t), int(24 + 136 * t)));
    }
}

void Portrait(QPainter& p) {
    const QRectF frame(307, 76, 158, 191); // x 307-464, y 76-266
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath oval;
    oval.addEllipse(frame.adjusted(3, 3, -3, -3));

    // Sepia ground inside a gilded oval frame.
    QRadialGradient ground(frame.center(), frame.width() * 0.6);
    ground.setColorAt(0, QColor(170, 140, 100));
    ground.setColorAt(1, QColor(80, 55, 35));
    p.setPen(QPen(QColor(200, 160, 60), 6));
    p.setBrush(ground);
    p.drawEllipse(frame.adjusted(3, 3, -3, -3));
    p.setClipPath(oval);

    const QPointF c(frame.center().x(), frame.top() + 82);
    // Dark coat and white collar.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(35, 30, 40));
    p.drawEllipse(QPointF(c.x(), frame.bottom() + 20), 70, 70);
    p.setBrush(QColor(235, 235, 225));
    QPolygonF collar;
    collar << QPointF(c.x() - 16, c.y() + 48) << QPointF(c.x(), c.y() + 70)
           << QPointF(c.x() + 16, c.y() + 48);
    p.drawPolygon(collar);
    p.setBrush(QColor(120, 20, 30));
    QPolygonF tie;
    tie << QPointF(c.x() - 5, c.y() + 56) << QPointF(c.x() + 5, c.y() + 56) << QPointF(c.x(), c.y() + 74);
    p.drawPolygon(tie);
    // Neck and face.
    p.setBrush(QColor(225, 185, 150));
    p.drawRect(QRectF(c.x() - 11, c.y() + 25, 22, 26));
    p.drawEllipse(c, 30, 38);
    // Wild white hair, as a physicist's should be.
    p.setBrush(QColor(245, 245, 245));
    QPainterPath hair;
    hair.moveTo(c.x() - 32, c.y() + 4);
    for (int i = 0; i <= 12; ++i) {
        const double a = M_PI + i * M_PI / 12;
        const double r = (i % 2 ? 46 : 38);
        hair.lineTo(c.x() + r * std::cos(a), c.y() - 8 + r * 0.9 * std::sin(a));
    }
    hair.lineTo(c.x() + 32, c.y() + 4);
    hair.cubicTo(c.x() + 26, c.y() - 22, c.x() - 26, c.y() - 22, c.x() - 32, c.y() + 4);
    p.drawPath(hair);
    // Eyes, brows, nose, moustache.
    p.setBrush(QColor(40, 30, 30));
    p.drawEllipse(QPointF(c.x() - 11, c.y() - 2), 3, 2.2);
    p.drawEllipse(QPointF(c.x() + 11, c.y() - 2), 3, 2.2);
    p.setPen(QPen(QColor(230, 230, 230), 2.5));
    p.drawLine(QPointF(c.x() - 17, c.y() - 9), QPointF(c.x() - 5, c.y() - 8));
    p.drawLine(QPointF(c.x() + 5, c.y() - 8), QPointF(c.x() + 17, c.y() - 9));
    p.setPen(QPen(QColor(170, 120, 95), 1.5));
    p.drawLine(QPointF(c.x(), c.y()), QPointF(c.x() - 3, c.y() + 12));
    p.drawLine(QPointF(c.x() - 3, c.y() + 12), QPointF(c.x() + 2, c.y() + 13));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 240, 240));
    QPainterPath moustache;
    moustache.moveTo(c.x(), c.y() + 15);
    moustache.cubicTo(c.x() - 8, c.y() + 12, c.x() - 16, c.y() + 16, c.x() - 17, c.y() + 23);
    moustache.cubicTo(c.x() - 9, c.y() + 20, c.x() - 4, c.y() + 21, c.x(), c.y() + 19);
    moustache.cubicTo(c.x() + 4, c.y() + 21, c.x() + 9, c.y() + 20, c.x() + 17, c.y() + 23);
    moustache.cubicTo(c.x() + 16, c.y() + 16, c.x() + 8, c.y() + 12, c.x(), c.y() + 15);
    p.drawPath(moustache);
    p.restore();
}

void QuestionPanel(QPainter& p) {
    // The memo covers the black interior exactly; the frame lies just outside it.
    p.fillRect(Span(5, 784, 390, 466), Qt::black);
    Line(p, {3, 388}, {3, 468}, kDarkGrey);
    Line(p, {3, 468}, {786, 468}, kDarkGrey);
    Line(p, {786, 388}, {786, 468}, kDarkGrey);
    Line(p, {4, 389}, {4, 467}, Qt::white);
    Line(p, {4, 467}, {785, 467}, Qt::white);
    Line(p, {785, 389}, {785, 467}, Qt::white);
}

void AnswerBar(QPainter& p, const QRect& bar) {
    // Black outline: one pixel above, two below and at the right.
    p.fillRect(QRect(bar.left(), bar.top() - 1, bar.width() + 2, 1), Qt::black);
    p.fillRect(QRect(bar.left(), bar.bottom() + 1, bar.width() + 2, 2), Qt::black);
    p.fillRect(QRect(bar.right() + 1, bar.top() - 1, 2, bar.height() + 3), Qt::black);
    for (int y = bar.top() + 1; y <= bar.bottom(); ++y) {
        const double t = (y - bar.top() - 1) / double(bar.height() - 2);
        p.fillRect(QRect(bar.left() + 1, y, bar.width() - 1, 1),
                   QColor(int(40 * (1 - t)), int(120 * (1 - t) + 4), int(255 * (1 - t) + 24 * t)));
    }
    p.fillRect(QRect(bar.left(), bar.top(), bar.width(), 1), Qt::white);
    p.fillRect(QRect(bar.left(), bar.top(), 1, bar.height()), Qt::white);
}

void StatusBar(QPainter& p) {
    p.fillRect(Span(0, 799, 581, 599), kMenuGrey);
    const QRect one = Span(0, 99, 582, 599), minimise = Span(100, 799, 582, 599);
    Edge(p, one.adjusted(1, 1, -1, -1), kDarkGrey, Qt::white);
    Edge(p, minimise.adjusted(1, 1, -1, -1), kDarkGrey, Qt::white);
    const QFont font = SansFont(11);
    p.setFont(font);
    p.setPen(QColor(16, 16, 16));
    p.drawText(one.adjusted(6, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("1"));
    p.drawText(minimise, Qt::AlignCenter, QStringLiteral("Свернуть!"));
}

// At scale 2 every region covers twice as many pixels each way; shapes and letters are drawn anew
// at that size, not enlarged.
QImage Artwork(int scale) {
    QImage image(800 * scale, 600 * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.scale(scale, scale);
    Background(p);
    MenuBar(p);
    ToolBar(p);
    Portrait(p);
    QuestionPanel(p);
    AnswerBar(p, Span(5, 391, 478, 504));
    AnswerBar(p, Span(5, 391, 511, 537));
    AnswerBar(p, Span(400, 786, 477, 503));
    AnswerBar(p, Span(400, 786, 511, 537));
    StatusBar(p);
    p.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

// ---- icon --------------------------------------------------------------------------------------

// The 16 colours of the classic palette.
const QRgb kPalette16[16] = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

// The letter F, light grey and serif, on dark blue, with the edge of a white disc at the left.
QImage IconArt(int size) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 128));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 32.0;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(-11 * s, 16 * s), 15 * s, 15 * s);
    QFont serif;
    serif.setFamilies({QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    serif.setPixelSize(40);
    serif.setBold(true);
    DrawFitted(p, QStringLiteral("F"),
               QRect(QPoint(int(8 * s), int(3 * s)), QPoint(int(28 * s), int(28 * s))), serif,
               QColor(192, 192, 192));
    p.end();
    return image;
}

// The question editor's icon: the game's, with a yellow pencil across its lower right corner.
QImage EditorIconArt(int size) {
    QImage image = IconArt(size).convertToFormat(QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.translate(22, 22);
    p.rotate(-45);
    // Body, ferrule and point, along the x axis from the eraser end to the tip.
    p.setPen(QPen(QColor(0, 0, 0), 0.8));
    p.setBrush(QColor(255, 210, 0));
    p.drawRect(QRectF(-9, -2.6, 13, 5.2));
    p.setBrush(QColor(230, 120, 150));
    p.drawRect(QRectF(-12, -2.6, 3, 5.2));
    QPainterPath point;
    point.moveTo(4, -2.6);
    point.lineTo(9, 0);
    point.lineTo(4, 2.6);
    point.closeSubpath();
    p.setBrush(QColor(240, 200, 150));
    p.drawPath(point);
    p.setBrush(QColor(0, 0, 0));
    p.drawEllipse(QPointF(8.2, 0), 0.9, 0.9);
    p.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

// The journal's icon: the game's, with a small bar chart on a white card in its lower right corner.
QImage JournalIconArt(int size) {
    QImage image = IconArt(size).convertToFormat(QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(0, 0, 0), 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(14.5, 15.5, 16, 15));
    p.setPen(Qt::NoPen);
    const QColor colours[] = {QColor(200, 40, 40), QColor(240, 170, 0), QColor(40, 150, 60)};
    const double heights[] = {5, 9, 12};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colours[i]);
        p.drawRect(QRectF(16.5 + i * 4.5, 29 - heights[i], 3.5, heights[i]));
    }
    p.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

int Nearest16(QRgb c) {
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < 16; ++i) {
        const int dr = qRed(c) - qRed(kPalette16[i]), dg = qGreen(c) - qGreen(kPalette16[i]),
                  db = qBlue(c) - qBlue(kPalette16[i]);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

QImage To16Colours(const QImage& art) {
    QImage indexed(art.size(), QImage::Format_Indexed8);
    indexed.setColorTable(QList<QRgb>(std::begin(kPalette16), std::end(kPalette16)));
    for (int y = 0; y < art.height(); ++y)
        for (int x = 0; x < art.width(); ++x)
            indexed.setPixel(x, y, uint(Nearest16(art.pixel(x, y))));
    return indexed;
}

void Put16(QByteArray& out, quint16 v) {
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 2);
}
void Put32(QByteArray& out, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

// One 4-bit icon image: header, palette, colour rows bottom-up, an all-opaque mask.
QByteArray IconImage(const QImage& indexed) {
    const int size = indexed.width();
    QByteArray out;
    Put32(out, 40);
    Put32(out, quint32(size));
    Put32(out, quint32(size * 2)); // colour and mask together
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 16);
    Put32(out, 0);
    for (QRgb c : kPalette16) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append(char(0));
    }
    const int colourStride = ((size * 4 + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(colourStride, '\0');
        for (int x = 0; x < size; ++x) {
            const int index = indexed.pixelIndex(x, y);
            row[x / 2] = char(row[x / 2] | (x % 2 ? index : index << 4));
        }
        out.append(row);
    }
    const int maskStride = ((size + 31) / 32) * 4;
    out.append(QByteArray(maskStride * size, '\0'));
    return out;
}

QByteArray Ico(const QList<QImage>& images) {
    QByteArray out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, quint16(images.size()));
    QList<QByteArray> bodies;
    for (const QImage& image : images)
        bodies << IconImage(image);
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        out.append(char(images[i].width()));
        out.append(char(images[i].height()));
        out.append(char(16)); // colours
        out.append(char(0));
        Put16(out, 1);
        Put16(out, 4);
        Put32(out, quint32(bodies[i].size()));
        Put32(out, offset);
        offset += quint32(bodies[i].size());
    }
    for (const QByteArray& body : bodies)
        out.append(body);
    return out;
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    for (const auto& [scale, name] : {std::pair{1, "artwork.bmp"}, std::pair{2, "artwork@2x.bmp"}}) {
        if (!Artwork(scale).save(folder + "/" + name, "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
        }
    }
    const QImage icon32 = To16Colours(IconArt(32)), icon16 = To16Colours(IconArt(16));
    if (!Write(folder + "/bravikon.ico", Ico({icon32, icon16})) ||
        !Write(folder + "/bravikon@2x.ico", Ico({To16Colours(IconArt(64)), icon32})))
        return 1;
    // The desktop's icon theme: the two classic sizes as they are, larger ones drawn anew.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QImage png = size == 16 ? icon16 : size == 32 ? icon32 : IconArt(size);
        if (!png.convertToFormat(QImage::Format_RGB32)
                 .save(folder + QStringLiteral("/bravikon-%1.png").arg(size), "PNG"))
            return 1;
    }
    for (int size : {16, 32, 48, 64, 128, 256}) {
        if (!EditorIconArt(size).save(folder + QStringLiteral("/bravikon-editor-%1.png").arg(size), "PNG"))
            return 1;
        if (!JournalIconArt(size).save(folder + QStringLiteral("/bravikon-journal-%1.png").arg(size), "PNG"))
            return 1;
    }
    return 0;
}
