// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the pictures of the sample question files: question pictures (at most 286 x 272, the size
// of the main window's picture box) and notes sheets (the notes window shows 657 x 513), saved as
// 8-bit Windows bitmaps.
//
//     make_sample_pictures samples/

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Draws fifteen physics pictures with QPainter (six question pictures and nine notes sheets),
// reduces each to an 8-bit palette of its own most frequent colours and writes it as a BMP into
// the folder named on the command line. The small helpers set the pen, brush and font they need on
// every call, and the filling ones reset the brush to none afterwards, so the drawing functions
// can call them in any order. Each drawing function takes only the painter and assumes the image
// size its table entry in main gives it. main builds that table and hands each entry to Save,
// which paints, quantizes and writes the picture.
const QColor kInk(20, 20, 20);
const QColor kBlue(30, 80, 200);
const QColor kRed(200, 30, 30);
const QColor kGreen(20, 130, 50);
const QColor kGrid(205, 205, 205);
const QColor kWater(175, 215, 255);
const QColor kTitle(35, 75, 150);

// Pixel size rather than point size, so a glyph's height is counted in image pixels whatever the
// screen's resolution.
QFont Font(int pixels, bool bold = false, bool italic = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// (x, y) is the start of the text's baseline, not its top-left corner; Sheet, for example, puts
// the title's baseline at 30 inside its 44-pixel band so descenders stay inside the band.
void Text(QPainter& p, qreal x, qreal y, const QString& text, int pixels = 16, const QColor& color = kInk,
          bool bold = false) {
    p.setFont(Font(pixels, bold));
    p.setPen(color);
    p.drawText(QPointF(x, y), text);
}

// Centred on (x, y): y is the middle of the text.
void Centered(QPainter& p, qreal x, qreal y, const QString& text, int pixels = 16, const QColor& color = kInk,
              bool bold = false) {
    // AlignCenter inside a 400 x 100 box centred on (x, y) puts the middle of any text up to that
    // size on the point.
    p.setFont(Font(pixels, bold));
    p.setPen(color);
    p.drawText(QRectF(x - 200, y - 50, 400, 100), Qt::AlignCenter, text);
}

void Line(QPainter& p, qreal x1, qreal y1, qreal x2, qreal y2, const QColor& color = kInk, qreal width = 2,
          Qt::PenStyle style = Qt::SolidLine) {
    // A flat cap ends the stroke exactly at its endpoints, so ticks, walls and wires meet without
    // overshooting.
    p.setPen(QPen(color, width, style, Qt::FlatCap));
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color = kInk, qreal width = 2,
           qreal head = 10) {
    Line(p, from.x(), from.y(), to.x(), to.y(), color, width);
    // The shaft's direction from `from` to `to`; the two barbs lie head pixels back from the tip,
    // turned 0.4 radians to either side. For a shaft pointing right with head 10, the corners are
    // at to − (9.2, ±3.9).
    const qreal angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    QPolygonF tip;
    tip << to << to - QPointF(head * std::cos(angle - 0.4), head * std::sin(angle - 0.4))
        << to - QPointF(head * std::cos(angle + 0.4), head * std::sin(angle + 0.4));
    // The triangle is filled with no outline so the tip stays sharp; the brush is cleared
    // afterwards so later shapes are not filled by accident.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(tip);
    p.setBrush(Qt::NoBrush);
}

void Box(QPainter& p, const QRectF& box, const QColor& fill = Qt::white, const QColor& edge = kInk,
         qreal width = 2) {
    p.setPen(QPen(edge, width));
    p.setBrush(fill);
    p.drawRect(box);
    // Cleared so later outlines such as circles and polygons are drawn hollow unless they set a
    // brush themselves.
    p.setBrush(Qt::NoBrush);
}

void Dot(QPainter& p, QPointF at, qreal radius = 4, const QColor& color = kInk) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(at, radius, radius);
    p.setBrush(Qt::NoBrush);
}

// Axes with the origin at (x0, y0), arrows to (xEnd, y0) and (x0, yEnd).
void Axes(QPainter& p, qreal x0, qreal y0, qreal xEnd, qreal yEnd, const QString& xName, const QString& yName,
          int pixels = 15) {
    Arrow(p, {x0, y0}, {xEnd, y0});
    Arrow(p, {x0, y0}, {x0, yEnd});
    // Set here only so horizontalAdvance measures the x label in its own size; this right-aligns
    // the label with the arrow's tip. Text sets the same font again.
    p.setFont(Font(pixels));
    // The x name sits below the x arrow's tip; the y name sits to the right of the y arrow, 12
    // pixels below its tip.
    Text(p, xEnd - p.fontMetrics().horizontalAdvance(xName), y0 + pixels + 8, xName, pixels);
    Text(p, x0 + 8, yEnd + 12, yName, pixels, kInk, false);
}

// A resistor drawn as a box on a horizontal wire, centred at x.
void Resistor(QPainter& p, qreal x, qreal y, const QString& label, int pixels = 13) {
    // The box is filled white, so it covers the wire drawn under it before; callers draw the wire
    // first.
    Box(p, QRectF(x - 24, y - 8, 48, 16));
    Centered(p, x, y - 20, label, pixels);
}

// A converging lens: a vertical line with outward arrow heads.
void Lens(QPainter& p, qreal x, qreal top, qreal bottom) {
    // Both arrows start at the middle of the lens and point outwards, the usual sign of a
    // converging lens.
    Arrow(p, {x, (top + bottom) / 2}, {x, top}, kBlue, 2.5);
    Arrow(p, {x, (top + bottom) / 2}, {x, bottom}, kBlue, 2.5);
}

void Sheet(QPainter& p, const QSize& size, const QString& title) {
    // A band 44 pixels high across the whole width; the title is drawn in white on it.
    p.fillRect(QRect(0, 0, size.width(), 44), kTitle);
    Text(p, 16, 30, title, 21, Qt::white, true);
}

// --- Question pictures (280 x 260) -------------------------------------------------------------

void MeasuringCylinder(QPainter& p) {
    // Maps millilitres to y: 0 ml sits at y 226 and each millilitre is 1.9 pixels higher, so 70 ml
    // is at y 93 and 100 ml at y 36.
    auto level = [](int ml) { return 226.0 - ml * 1.9; };
    // Water to 70 ml, with a slight meniscus whose bottom is the reading.
    QPainterPath water;
    // The ends sit at 89 and the control point at 97, so the curve's lowest point is 0.25·89 +
    // 0.5·97 + 0.25·89 = 93, exactly level(70): the bottom of the meniscus gives the reading.
    water.moveTo(111, level(70) - 4);
    water.quadTo(140, level(70) + 4, 169, level(70) - 4);
    water.lineTo(169, 235);
    water.lineTo(111, 235);
    water.closeSubpath();
    // The water is filled with no outline and drawn before the walls, so the walls lie on top of
    // it.
    p.setPen(Qt::NoPen);
    p.setBrush(kWater);
    p.drawPath(water);
    p.setPen(QPen(kBlue, 1.5));
    p.setBrush(Qt::NoBrush);
    // The surface is stroked as an open path of its own, so only the curved top gets a blue line,
    // not the sides of the closed water shape.
    QPainterPath surface;
    surface.moveTo(111, level(70) - 4);
    surface.quadTo(140, level(70) + 4, 169, level(70) - 4);
    p.drawPath(surface);

    Line(p, 110, 16, 110, 236, kInk, 2.5);
    Line(p, 170, 16, 170, 236, kInk, 2.5);
    Line(p, 104, 16, 110, 20, kInk, 2.5); // the lip
    Box(p, QRectF(92, 236, 96, 8), QColor(120, 120, 120));
    // A tick every 10 ml; every 20 ml the tick is longer and gets a number to the left of the
    // wall. Zero gets a long tick but no number.
    for (int ml = 0; ml <= 100; ml += 10) {
        const bool labelled = ml % 20 == 0;
        Line(p, 110, level(ml), labelled ? 126 : 120, level(ml), kInk, 1.5);
        if (labelled && ml > 0)
            Centered(p, 86, level(ml), QString::number(ml), 15);
    }
    Text(p, 180, 42, QStringLiteral("мл"), 15);
}

void Lever(QPainter& p) {
    const qreal pivot = 140;
    Box(p, QRectF(20, 96, 240, 8), QColor(190, 150, 90), kInk, 1.5);
    // Thirteen marks 20 pixels apart, from x 20 to 260, centred on the pivot.
    for (int k = -6; k <= 6; ++k)
        Line(p, pivot + 20 * k, 92, pivot + 20 * k, 108, kInk, 1.5);
    QPolygonF support;
    support << QPointF(pivot, 104) << QPointF(pivot - 18, 142) << QPointF(pivot + 18, 142);
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(150, 150, 150));
    p.drawPolygon(support);
    p.setBrush(Qt::NoBrush);
    Line(p, pivot - 28, 143, pivot + 28, 143, kInk, 2);
    // Seven short diagonals under the base line hatch the ground.
    for (int x = -28; x < 28; x += 8)
        Line(p, pivot + x, 151, pivot + x + 8, 143, kInk, 1);

    // The known 4 N hangs three marks left of the pivot and the unknown two marks right, so by the
    // lever rule the unknown is 4·3 / 2 = 6 N.
    const qreal left = pivot - 60, right = pivot + 40;
    Line(p, left, 104, left, 170, kInk, 1.5);
    Line(p, right, 104, right, 170, kInk, 1.5);
    Box(p, QRectF(left - 22, 170, 44, 36), QColor(210, 210, 210));
    Box(p, QRectF(right - 22, 170, 44, 36), QColor(210, 210, 210));
    Centered(p, left, 188, QStringLiteral("4 Н"), 15, kInk, true);
    Centered(p, right, 188, QStringLiteral("?"), 18, kRed, true);
    Centered(p, 140, 40, QStringLiteral("Рычаг в равновесии"), 16);
}

void SeriesCircuit(QPainter& p) {
    // The battery sits in a gap of the left wire from battery − 8 to battery + 8. With 12 V across
    // 2 Ω + 4 Ω in series the ammeter reads 12 / 6 = 2 A.
    const qreal left = 40, right = 240, top = 70, bottom = 200, battery = 135;
    Line(p, left, top, right, top);
    Line(p, left, bottom, right, bottom);
    Line(p, left, top, left, battery - 8);
    Line(p, left, battery + 8, left, bottom);
    Line(p, left - 18, battery - 8, left + 18, battery - 8, kInk, 2); // long plate: +
    Line(p, left - 9, battery + 8, left + 9, battery + 8, kInk, 5);   // short plate: −
    Text(p, left - 34, battery - 10, QStringLiteral("+"), 16);
    Text(p, left - 34, battery + 20, QStringLiteral("−"), 16);
    Text(p, left + 14, battery + 6, QStringLiteral("U = 12 В"), 14);
    Resistor(p, 95, top, QStringLiteral("R₁ = 2 Ом"));
    Resistor(p, 185, top, QStringLiteral("R₂ = 4 Ом"));
    Line(p, right, top, right, bottom);
    p.setPen(QPen(kInk, 2));
    // The ammeter's circle is filled white so it hides the right wire drawn under it.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(right, battery), 17, 17);
    p.setBrush(Qt::NoBrush);
    Centered(p, right, battery, QStringLiteral("A"), 17, kInk, true);
    Centered(p, 140, 235, QStringLiteral("Найдите силу тока"), 15);
}

void LensObject(QPainter& p) {
    // Focal marks at lens ± f and ± 2f fall at x 40, 90, 190 and 240. The object at x 25 stands
    // 115 pixels (2.3 F) from the lens, beyond 2F.
    const qreal axis = 130, lens = 140, f = 50;
    Line(p, 4, axis, 276, axis, kInk, 1.5);
    Lens(p, lens, 35, 225);
    for (int k : {-2, -1, 1, 2}) {
        const qreal x = lens + k * f;
        Line(p, x, axis - 5, x, axis + 5, kInk, 2);
        Centered(p, x, axis + 18, std::abs(k) == 1 ? QStringLiteral("F") : QStringLiteral("2F"), 15);
    }
    Arrow(p, {25, axis}, {25, axis - 42}, kRed, 3, 11);
    Centered(p, 45, axis - 56, QStringLiteral("предмет"), 13, kRed);
}

void VelocityGraph(QPainter& p) {
    // 32 pixels per second and 14 per m/s. The line runs from the origin to (5 s, 10 m/s), that is
    // from (46, 222) to (206, 82): an acceleration of 2 m/s².
    const qreal x0 = 46, y0 = 222, perSecond = 32, perUnit = 14;
    for (int t = 1; t <= 6; ++t)
        Line(p, x0 + t * perSecond, y0, x0 + t * perSecond, y0 - 12 * perUnit, kGrid, 1);
    for (int v = 2; v <= 12; v += 2)
        Line(p, x0, y0 - v * perUnit, x0 + 6 * perSecond, y0 - v * perUnit, kGrid, 1);
    Axes(p, x0, y0, 272, 18, QStringLiteral("t, с"), QStringLiteral("v, м/с"));
    for (int t = 1; t <= 6; ++t)
        Centered(p, x0 + t * perSecond, y0 + 14, QString::number(t), 13);
    for (int v = 2; v <= 12; v += 2)
        Centered(p, x0 - 16, y0 - v * perUnit, QString::number(v), 13);
    Centered(p, x0 - 10, y0 + 12, QStringLiteral("0"), 13);
    Line(p, x0, y0, x0 + 5 * perSecond, y0 - 10 * perUnit, kBlue, 3);
}

void IsobaricProcess(QPainter& p) {
    // Both states share the pressure line at y 100; the arrow ends at (95 + 220) / 2 + 8 = 165.5,
    // pointing towards larger volume to show an expansion.
    const qreal x0 = 40, y0 = 220, pressure = 100, v1 = 95, v2 = 220;
    Axes(p, x0, y0, 270, 20, QStringLiteral("V"), QStringLiteral("p"), 17);
    Centered(p, x0 - 12, y0 + 12, QStringLiteral("0"), 14);
    Line(p, v1, pressure, v1, y0, kInk, 1, Qt::DashLine);
    Line(p, v2, pressure, v2, y0, kInk, 1, Qt::DashLine);
    Line(p, x0, pressure, v1, pressure, kInk, 1, Qt::DashLine);
    Line(p, v1, pressure, v2, pressure, kBlue, 3);
    Arrow(p, {v1, pressure}, {(v1 + v2) / 2 + 8, pressure}, kBlue, 3, 13);
    Dot(p, {v1, pressure}, 5, kBlue);
    Dot(p, {v2, pressure}, 5, kBlue);
    Centered(p, v1, pressure - 18, QStringLiteral("1"), 16, kInk, true);
    Centered(p, v2, pressure - 18, QStringLiteral("2"), 16, kInk, true);
}

// --- Notes sheets (600 x 450) ------------------------------------------------------------------

const QSize kSheet(600, 450);

// Rows of (left, right) text, left column at x, right column at x + split.
void Table(QPainter& p, qreal x, qreal y, qreal split, qreal step, const QList<QPair<QString, QString>>& rows,
           int pixels = 16) {
    // y is the baseline of the first row; each next row is step pixels lower, and the right column
    // is drawn bold and blue.
    for (const auto& [name, formula] : rows) {
        Text(p, x, y, name, pixels);
        Text(p, x + split, y, formula, pixels, kBlue, true);
        y += step;
    }
}

void Notes7(QPainter& p) {
    Sheet(p, kSheet, QStringLiteral("Конспект: величины и формулы, 7 класс"));
    Table(p, 24, 82, 220, 34,
          {{QStringLiteral("Плотность"), QStringLiteral("ρ = m / V      [кг/м³]")},
           {QStringLiteral("Сила тяжести"), QStringLiteral("F = m·g,  g ≈ 9,8 Н/кг")},
           {QStringLiteral("Давление"), QStringLiteral("p = F / S      [Па = Н/м²]")},
           {QStringLiteral("Давление жидкости"), QStringLiteral("p = ρ·g·h")},
           {QStringLiteral("Сила Архимеда"), QStringLiteral("F = ρж·g·Vт")},
           {QStringLiteral("Работа"), QStringLiteral("A = F·s        [Дж]")},
           {QStringLiteral("Мощность"), QStringLiteral("N = A / t      [Вт]")}});
    Line(p, 24, 318, 576, 318, kGrid, 1);
    Text(p, 24, 348, QStringLiteral("Основные единицы СИ: метр, килограмм, секунда."), 16);
    Text(p, 24, 378, QStringLiteral("1 л = 1 дм³ = 0,001 м³        1 г/см³ = 1000 кг/м³"), 16);
    Text(p, 24, 408, QStringLiteral("1 ч = 60 мин = 3600 с          1 кН = 1000 Н"), 16);
    Text(p, 24, 438, QStringLiteral("Тело плавает, если его плотность меньше плотности жидкости."), 15,
         kGreen);
}

void NotesLever(QPainter& p) {
    Sheet(p, kSheet, QStringLiteral("Конспект: рычаг и блоки"));
    // A lever with both arms and forces marked.
    const qreal pivot = 300, bar = 140;
    // The bar spans x 90 to 510 with the pivot at 300; the force arrows hang at x 130 and 440, and
    // the blue arrows above the bar mark the arms l₁ and l₂ from the pivot to those points.
    Box(p, QRectF(90, bar - 4, 420, 8), QColor(190, 150, 90), kInk, 1.5);
    QPolygonF support;
    support << QPointF(pivot, bar + 4) << QPointF(pivot - 16, bar + 36) << QPointF(pivot + 16, bar + 36);
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(150, 150, 150));
    p.drawPolygon(support);
    p.setBrush(Qt::NoBrush);
    Arrow(p, {130, bar + 4}, {130, bar + 70}, kRed, 3);
    Arrow(p, {440, bar + 4}, {440, bar + 50}, kRed, 3);
    Text(p, 140, bar + 66, QStringLiteral("F₁"), 18, kRed, true);
    Text(p, 450, bar + 48, QStringLiteral("F₂"), 18, kRed, true);
    Arrow(p, {pivot, bar - 22}, {130, bar - 22}, kBlue, 1.5, 8);
    Arrow(p, {pivot, bar - 22}, {440, bar - 22}, kBlue, 1.5, 8);
    Centered(p, 215, bar - 36, QStringLiteral("l₁"), 18, kBlue, true);
    Centered(p, 370, bar - 36, QStringLiteral("l₂"), 18, kBlue, true);
    Text(p, 24, 260, QStringLiteral("Правило рычага:"), 17);
    Text(p, 200, 260, QStringLiteral("F₁·l₁ = F₂·l₂,   F₁ / F₂ = l₂ / l₁"), 18, kBlue, true);
    Text(p, 24, 296, QStringLiteral("Плечо — кратчайшее расстояние от оси вращения до линии силы."), 15);
    Text(p, 24, 336, QStringLiteral("Неподвижный блок меняет только направление силы."), 16);
    Text(p, 24, 366, QStringLiteral("Подвижный блок даёт выигрыш в силе в 2 раза."), 16);
    Text(p, 24, 406, QStringLiteral("«Золотое правило» механики: во сколько раз выигрываем"), 16, kGreen);
    Text(p, 24, 430, QStringLiteral("в силе, во столько же раз проигрываем в расстоянии."), 16, kGreen);
}

void NotesHeat(QPainter& p) {
    Sheet(p, kSheet, QStringLiteral("Конспект: тепловые явления, 8 класс"));
    Table(p, 24, 84, 250, 34,
          {{QStringLiteral("Нагревание, охлаждение"), QStringLiteral("Q = c·m·(t₂ − t₁)")},
           {QStringLiteral("Сгорание топлива"), QStringLiteral("Q = q·m")},
           {QStringLiteral("Плавление"), QStringLiteral("Q = λ·m")},
           {QStringLiteral("Парообразование"), QStringLiteral("Q = L·m")}});
    Text(p, 24, 236, QStringLiteral("Удельная теплоёмкость, Дж/(кг·°C):"), 16);
    Table(p, 44, 266, 200, 28,
          {{QStringLiteral("вода"), QStringLiteral("4200")},
           {QStringLiteral("лёд"), QStringLiteral("2100")},
           {QStringLiteral("алюминий"), QStringLiteral("920")},
           {QStringLiteral("железо"), QStringLiteral("460")}},
          15);
    Text(p, 370, 236, QStringLiteral("Виды теплопередачи:"), 16);
    Text(p, 384, 266, QStringLiteral("• теплопроводность"), 15);
    Text(p, 384, 294, QStringLiteral("• конвекция"), 15);
    Text(p, 384, 322, QStringLiteral("• излучение (и в вакууме)"), 15);
    Text(p, 24, 410, QStringLiteral("При испарении жидкость покидают самые быстрые молекулы,"), 15, kGreen);
    Text(p, 24, 432, QStringLiteral("поэтому оставшаяся жидкость охлаждается."), 15, kGreen);
}

void NotesOhm(QPainter& p) {
    Sheet(p, kSheet, QStringLiteral("Конспект: электрический ток"));
    Text(p, 24, 84, QStringLiteral("Закон Ома для участка цепи:"), 17);
    Text(p, 320, 86, QStringLiteral("I = U / R"), 22, kBlue, true);
    // Series: two resistors in a row.
    Text(p, 24, 130, QStringLiteral("Последовательно"), 17, kInk, true);
    // The wire is drawn first so the two white resistor boxes cover it.
    Line(p, 30, 170, 250, 170);
    Resistor(p, 95, 170, QStringLiteral("R₁"), 15);
    Resistor(p, 185, 170, QStringLiteral("R₂"), 15);
    Text(p, 24, 214, QStringLiteral("I = I₁ = I₂"), 16, kBlue, true);
    Text(p, 24, 242, QStringLiteral("U = U₁ + U₂"), 16, kBlue, true);
    Text(p, 24, 270, QStringLiteral("R = R₁ + R₂"), 16, kBlue, true);
    // Parallel: two branches between two nodes.
    Text(p, 320, 130, QStringLiteral("Параллельно"), 17, kInk, true);
    // The parallel branches are drawn by hand between nodes at x 360 and 500, with the boxes
    // placed straight on the upper and lower branch wires.
    Line(p, 320, 175, 360, 175);
    Line(p, 500, 175, 560, 175);
    Line(p, 360, 155, 360, 195);
    Line(p, 500, 155, 500, 195);
    Line(p, 360, 155, 500, 155);
    Line(p, 360, 195, 500, 195);
    Box(p, QRectF(406, 147, 48, 16));
    Box(p, QRectF(406, 187, 48, 16));
    Text(p, 462, 150, QStringLiteral("R₁"), 14);
    Text(p, 462, 216, QStringLiteral("R₂"), 14);
    Text(p, 320, 242, QStringLiteral("U = U₁ = U₂"), 16, kBlue, true);
    Text(p, 320, 270, QStringLiteral("I = I₁ + I₂"), 16, kBlue, true);
    Text(p, 320, 298, QStringLiteral("1/R = 1/R₁ + 1/R₂"), 16, kBlue, true);
    Line(p, 24, 318, 576, 318, kGrid, 1);
    Text(p, 24, 350, QStringLiteral("Мощность  P = U·I  [Вт];   работа тока  A = U·I·t  [Дж]"), 16);
    Text(p, 24, 386, QStringLiteral("Амперметр включают последовательно,"), 16, kGreen);
    Text(p, 24, 410, QStringLiteral("вольтметр — параллельно участку цепи."), 16, kGreen);
}

void NotesLens(QPainter& p) {
    Sheet(p, kSheet, QStringLiteral("Конспект: собирающая линза"));
    const qreal axis = 170, lens = 300, f = 70;
    Line(p, 20, axis, 580, axis, kInk, 1.5);
    Lens(p, lens, 70, 270);
    for (int k : {-2, -1, 1, 2}) {
        const qreal x = lens + k * f;
        Line(p, x, axis - 5, x, axis + 5, kInk, 2);
        Centered(p, x, axis + 18, std::abs(k) == 1 ? QStringLiteral("F") : QStringLiteral("2F"), 15);
    }
    // Object at d = 2.5F; image at f' = d·F / (d − F) = 5F/3, height h·f'/d.
    const qreal d = 2.5 * f, h = 55;
    // With f = 70: d = 175, image = 175·70 / 105 ≈ 116.7 and imageHeight = 55·116.7 / 175 ≈ 36.7.
    // The image is drawn below the axis, so it appears inverted.
    const qreal image = d * f / (d - f), imageHeight = h * image / d;
    const QPointF top(lens - d, axis - h), imageTop(lens + image, axis + imageHeight);
    Arrow(p, {lens - d, axis}, top, kRed, 3);
    Arrow(p, {lens + image, axis}, imageTop, kGreen, 3);
    // Three rays from the object's top: parallel to the axis as far as the lens, then on to the
    // image, crossing the axis at x 370 (lens + f); and one straight through the lens centre,
    // passing (300, 170).
    Line(p, top.x(), top.y(), lens, top.y(), kBlue, 1.5);
    Line(p, lens, top.y(), imageTop.x(), imageTop.y(), kBlue, 1.5);
    Line(p, top.x(), top.y(), imageTop.x(), imageTop.y(), kBlue, 1.5);
    Text(p, 24, 310, QStringLiteral("Формула линзы:"), 16);
    Text(p, 170, 310, QStringLiteral("1/F = 1/d + 1/f,   D = 1/F  [дптр]"), 17, kBlue, true);
    Text(p, 24, 346, QStringLiteral("d > 2F:  действительное, уменьшенное, перевёрнутое"), 15);
    Text(p, 24, 372, QStringLiteral("F < d < 2F:  действительное, увеличенное, перевёрнутое"), 15);
    Text(p, 24, 398, QStringLiteral("d < F:  мнимое, увеличенное, прямое"), 15);
    Text(p, 24, 432,
         QStringLiteral("Луч, параллельный оси, идёт через фокус; луч через центр не преломляется."), 13,
         kGreen);
}

void NotesMotion(QPainter& p) {
    Sheet(p, kSheet, QStringLiteral("Конспект: движение"));
    Table(p, 24, 84, 250, 36,
          {{QStringLiteral("Средняя скорость"), QStringLiteral("v = s / t")},
           {QStringLiteral("Ускорение"), QStringLiteral("a = (v − v₀) / t")},
           {QStringLiteral("Скорость"), QStringLiteral("v = v₀ + a·t")},
           {QStringLiteral("Путь"), QStringLiteral("s = v₀·t + a·t² / 2")},
           {QStringLiteral("Свободное падение"), QStringLiteral("a = g ≈ 10 м/с²")}});
    // v(t) of uniform acceleration: the area under the line is the path.
    const qreal x0 = 330, y0 = 400, w = 220, h = 140;
    // The triangle under the line is filled first so the axes and the line are drawn over it.
    QPolygonF area;
    area << QPointF(x0, y0) << QPointF(x0 + w - 30, y0 - h + 20) << QPointF(x0 + w - 30, y0);
    p.setPen(Qt::NoPen);
    p.setBrush(kWater);
    p.drawPolygon(area);
    p.setBrush(Qt::NoBrush);
    Axes(p, x0, y0, x0 + w + 20, y0 - h - 20, QStringLiteral("t"), QStringLiteral("v"), 16);
    Line(p, x0, y0, x0 + w - 30, y0 - h + 20, kBlue, 3);
    Text(p, x0 + 70, y0 - 20, QStringLiteral("путь s"), 15, kInk);
    Text(p, 24, 300, QStringLiteral("На графике v(t):"), 16, kGreen);
    Text(p, 24, 326, QStringLiteral("наклон прямой — ускорение,"), 16, kGreen);
    Text(p, 24, 352, QStringLiteral("площадь под графиком — путь."), 16, kGreen);
}

void NotesMechanics(QPainter& p) {
    Sheet(p, kSheet, QStringLiteral("Конспект: динамика и энергия, 10 класс"));
    Table(p, 24, 84, 250, 34,
          {{QStringLiteral("I закон Ньютона"), QStringLiteral("F = 0  ⇒  v = const")},
           {QStringLiteral("II закон Ньютона"), QStringLiteral("F = m·a")},
           {QStringLiteral("III закон Ньютона"), QStringLiteral("F₁₂ = −F₂₁")},
           {QStringLiteral("Вес (ускорение вверх)"), QStringLiteral("P = m·(g + a)")},
           {QStringLiteral("Импульс"), QStringLiteral("p = m·v")},
           {QStringLiteral("Кинетическая энергия"), QStringLiteral("Eк = m·v² / 2")},
           {QStringLiteral("Потенциальная энергия"), QStringLiteral("Eп = m·g·h")}});
    Line(p, 24, 322, 576, 322, kGrid, 1);
    Text(p, 24, 356, QStringLiteral("Закон сохранения энергии (без трения):"), 16);
    Text(p, 24, 386, QStringLiteral("Eк + Eп = const,   m·v² / 2 = m·g·h  ⇒  h = v² / (2g)"), 17, kBlue,
         true);
    Text(p, 24, 426, QStringLiteral("Массу переводите в килограммы, скорость — в м/с."), 15, kGreen);
}

void NotesGas(QPainter& p) {
    Sheet(p, kSheet, QStringLiteral("Конспект: газовые законы"));
    Text(p, 24, 84, QStringLiteral("Уравнение состояния:"), 16);
    Text(p, 230, 84, QStringLiteral("p·V = (m / M)·R·T,   ν = m / M"), 18, kBlue, true);
    Text(p, 24, 116, QStringLiteral("T = t + 273  (кельвины),   R = 8,31 Дж/(моль·К)"), 16);
    const QStringList names = {QStringLiteral("изотерма"), QStringLiteral("изобара"),
                               QStringLiteral("изохора")};
    const QStringList laws = {QStringLiteral("T = const"), QStringLiteral("p = const"),
                              QStringLiteral("V = const")};
    const QStringList formulas = {QStringLiteral("p·V = const"), QStringLiteral("V / T = const"),
                                  QStringLiteral("p / T = const")};
    for (int i = 0; i < 3; ++i) {
        // Three panels 190 pixels apart, at x 40, 230 and 420, each with axes 150 pixels long.
        const qreal x0 = 40 + i * 190, y0 = 310;
        Axes(p, x0, y0, x0 + 150, y0 - 150, QStringLiteral("V"), QStringLiteral("p"), 15);
        p.setPen(QPen(kBlue, 3));
        if (i == 0) {
            QPainterPath hyperbola;
            for (int k = 0; k <= 20; ++k) {
                // p = 2400 / V in pixels, for V from 20 to 130: the curve falls from 120 pixels
                // above the axis to about 18.5.
                const qreal v = 20 + k * 5.5;
                const QPointF point(x0 + v, y0 - 2400.0 / v);
                // The first point starts the path and each later point extends it.
                k == 0 ? hyperbola.moveTo(point) : hyperbola.lineTo(point);
            }
            p.drawPath(hyperbola);
        } else if (i == 1) {
            p.drawLine(QPointF(x0 + 25, y0 - 80), QPointF(x0 + 130, y0 - 80));
        } else {
            p.drawLine(QPointF(x0 + 75, y0 - 130), QPointF(x0 + 75, y0 - 20));
        }
        Centered(p, x0 + 70, y0 + 44, names[i] + QStringLiteral(", ") + laws[i], 14, kInk, true);
        Centered(p, x0 + 70, y0 + 68, formulas[i], 15, kBlue, true);
    }
    Text(p, 24, 430, QStringLiteral("Законы Бойля — Мариотта, Гей-Люссака и Шарля."), 15, kGreen);
}

void Notes11(QPainter& p) {
    Sheet(p, kSheet, QStringLiteral("Конспект: поле и атом, 11 класс"));
    Table(p, 24, 84, 230, 34,
          {{QStringLiteral("Сила Ампера"), QStringLiteral("F = B·I·l·sin α")},
           {QStringLiteral("Сила Лоренца"), QStringLiteral("F = q·v·B·sin α")},
           {QStringLiteral("Магнитный поток"), QStringLiteral("Φ = B·S·cos α")},
           {QStringLiteral("ЭДС индукции"), QStringLiteral("ε = −ΔΦ / Δt")}});
    Text(p, 24, 232, QStringLiteral("Индукционный ток идёт, только пока меняется магнитный поток."), 15,
         kGreen);
    Line(p, 24, 252, 576, 252, kGrid, 1);
    // The nucleus: protons and neutrons.
    for (int i = 0; i < 7; ++i) {
        // Seven particles evenly spaced on a ring of radius 14 around (90, 340); odd-numbered ones
        // are red, even-numbered ones grey, with one more red in the centre.
        const qreal angle = i * 2 * M_PI / 7;
        Dot(p, {90 + 14 * std::cos(angle), 340 + 14 * std::sin(angle)}, 8,
            i % 2 ? kRed : QColor(120, 120, 120));
    }
    Dot(p, {90, 340}, 8, kRed);
    p.setPen(QPen(kInk, 1, Qt::DashLine));
    p.drawEllipse(QPointF(90, 340), 62, 40);
    // The blue dot at x 152 (90 + 62) sits on the right end of the dashed orbit.
    Dot(p, {152, 340}, 5, kBlue);
    Text(p, 180, 290, QStringLiteral("Ядро: Z протонов (p) и N нейтронов (n)"), 16);
    Text(p, 180, 320, QStringLiteral("массовое число A = Z + N"), 16, kBlue, true);
    Text(p, 180, 350, QStringLiteral("электроны (e) — вокруг ядра"), 16);
    Text(p, 180, 388, QStringLiteral("Распад: N = N₀ · 2^(−t / T)"), 16, kBlue, true);
    Text(p, 180, 416, QStringLiteral("за время T остаётся половина ядер"), 15, kGreen);
}

// name is the file name in UTF-8; size is the image size in pixels, and draw assumes that size.
struct Picture {
    const char* name;
    QSize size;
    std::function<void(QPainter&)> draw;
};

// The most frequent colours; everything else goes to the nearest of them.
QList<QRgb> Palette(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x] | 0xFF000000u];
    }
    QList<QPair<int, QRgb>> byCount;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byCount.append({-it.value(), it.key()});
    // The negated count sorts the most frequent colours first; ties are ordered by colour value,
    // so the palette does not depend on the hash's order.
    std::sort(byCount.begin(), byCount.end());
    QList<QRgb> palette;
    // At most 256 entries, the limit of an 8-bit colour table. An image with no more colours than
    // that converts exactly, while antialiased shades beyond the first 256 fall to the nearest
    // kept colour.
    for (int i = 0; i < byCount.size() && i < 256; ++i)
        palette.append(byCount[i].second);
    return palette;
}

bool Save(const Picture& picture, const QDir& folder) {
    // Filled white first, because a new image's pixels are not set.
    QImage image(picture.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives only inside this block, so painting ends before the image is converted
        // and saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        picture.draw(painter);
    }
    // Threshold dithering means no dither pattern: each pixel takes the nearest colour of the
    // palette built from this same image.
    const QImage indexed =
        image.convertToFormat(QImage::Format_Indexed8, Palette(image), Qt::ThresholdDither);
    // The file name comes from the picture's entry; the drawing itself is kept in memory until
    // this point.
    const QString path = folder.filePath(QString::fromUtf8(picture.name));
    // Returns false and prints the path if the file cannot be written; the caller carries on with
    // the other pictures.
    if (!indexed.save(path, "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Renders without a display by default, but a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A GUI application object is needed before fonts and painting on images can be used.
    QGuiApplication app(argc, argv);
    // The folder defaults to the current one and must already exist; it is not created.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    if (!folder.exists()) {
        std::fprintf(stderr, "usage: make_sample_pictures FOLDER\n");
        return 2;
    }

    // Question pictures are 280 x 260, within the main window's picture box; notes sheets use
    // kSheet.
    const QSize question(280, 260);
    const QList<Picture> pictures = {
        {"мензурка.bmp", question, MeasuringCylinder},
        {"рычаг.bmp", question, Lever},
        {"цепь.bmp", question, SeriesCircuit},
        {"линза.bmp", question, LensObject},
        {"график.bmp", question, VelocityGraph},
        {"изобара.bmp", question, IsobaricProcess},
        {"конспект_7кл.bmp", kSheet, Notes7},
        {"конспект_рычаг.bmp", kSheet, NotesLever},
        {"конспект_тепло.bmp", kSheet, NotesHeat},
        {"конспект_ом.bmp", kSheet, NotesOhm},
        {"конспект_линза.bmp", kSheet, NotesLens},
        {"конспект_движение.bmp", kSheet, NotesMotion},
        {"конспект_механика.bmp", kSheet, NotesMechanics},
        {"конспект_газ.bmp", kSheet, NotesGas},
        {"конспект_11кл.bmp", kSheet, Notes11},
    };
    bool ok = true;
    for (const Picture& picture : pictures)
        ok = Save(picture, folder) && ok;
    return ok ? 0 : 1;
}
