// Draws the three pictures of the Rurav Uvav Ozurez face: the sprite sheet (every
// craft pointing up in its cell), the backdrop and an equirectangular Earth map.
// All of it is our own geometry and noise, written once and committed:
//
//   make-sortie-art <output folder>
//
// writes space-rage-sortie-spritesheet.png, space-rage-sortie-bg.png and
// space-rage-sortie-earth.jpg. The same inputs always give the same files.

#include "ToolCommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QLinearGradient>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

double hash(double v)
{
    const double x = std::sin(v * 12.9898 + 78.233) * 43758.5453;
    return x - std::floor(x);
}

// Smooth value noise on a grid that wraps every `period` cells along x.
double valueNoise(double x, double y, int period)
{
    // Floor rather than a plain cast, so that negative coordinates also leave a fraction in [0,
    // 1).
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    const auto corner = [&](int i, int j) {
        // The remainder of a negative number is negative in C++, so the period is added and the
        // remainder taken again: with period 8, column -1 becomes 7 and column 8 becomes 0. That
        // makes the right edge use the same corners as the left one.
        const int wx = ((i % period) + period) % period;
        return hash(wx * 57.0 + j * 131.0 + 0.5);
    };
    // Flat at both ends, so neighbouring cells meet without a visible crease; 0.25 becomes
    // 0.15625.
    const auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double a = corner(xi, yi), b = corner(xi + 1, yi), c = corner(xi, yi + 1), d = corner(xi + 1, yi + 1);
    const double sx = smooth(fx), sy = smooth(fy);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Adds five layers of valueNoise, each twice as fine and half as strong as the one before. The
// weights 0.5, 0.25 and so on down to 0.03125 add up to 0.96875, so the result stays from 0 to
// just under that. The thresholds in backdrop() and earth() are set against this range.
double fbm(double x, double y, int period)
{
    double sum = 0, amplitude = 0.5;
    for (int octave = 0; octave < 5; ++octave) {
        sum += amplitude * valueNoise(x, y, period);
        x *= 2;
        y *= 2;
        // The period doubles together with x, so each layer wraps at the same place on the
        // picture: x = 8 with period 8 is x = 16 with period 16 in the next layer.
        period *= 2;
        amplitude *= 0.5;
    }
    return sum;
}

// A craft pointing up, centred in a cell of side s. `bank` leans it: -1 left, +1 right.
void drawFighter(QPainter& p, double s, QColor hull, QColor trim, int bank, bool heavy)
{
    p.save();
    p.translate(s / 2, s / 2);
    // A leaning craft is drawn at 82% of its width and then sheared sideways, which reads as a
    // roll while the outline below stays the same for all three positions.
    p.scale(bank == 0 ? 1.0 : 0.82, 1.0);
    p.shear(0.12 * bank, 0);
    // The outlines are written on a grid of 64 units around the centre, so k is 1 in a 64-pixel
    // cell. The flame ends 31 units below the centre, just inside the half cell of 32.
    const double k = s / 64.0;
    QPainterPath body;
    if (heavy) {
        body.moveTo(0, -27 * k);
        body.lineTo(9 * k, -14 * k);
        body.lineTo(10 * k, 4 * k);
        body.lineTo(26 * k, 16 * k);
        body.lineTo(24 * k, 24 * k);
        body.lineTo(8 * k, 20 * k);
        body.lineTo(0, 27 * k);
        body.lineTo(-8 * k, 20 * k);
        body.lineTo(-24 * k, 24 * k);
        body.lineTo(-26 * k, 16 * k);
        body.lineTo(-10 * k, 4 * k);
        body.lineTo(-9 * k, -14 * k);
    } else {
        body.moveTo(0, -26 * k);
        body.lineTo(6 * k, -8 * k);
        body.lineTo(24 * k, 14 * k);
        body.lineTo(20 * k, 20 * k);
        body.lineTo(5 * k, 14 * k);
        body.lineTo(0, 22 * k);
        body.lineTo(-5 * k, 14 * k);
        body.lineTo(-20 * k, 20 * k);
        body.lineTo(-24 * k, 14 * k);
        body.lineTo(-6 * k, -8 * k);
    }
    body.closeSubpath();
    QLinearGradient shade(QPointF(-24 * k, 0), QPointF(24 * k, 0));
    // The two ends are equally dark when bank is 0. With bank -1 the left end is darkened by only
    // 110 and the right by 170, and with bank 1 the other way round, so the shading follows the
    // lean.
    shade.setColorAt(0, hull.darker(bank < 0 ? 110 : 170));
    shade.setColorAt(0.5, hull.lighter(125));
    shade.setColorAt(1, hull.darker(bank > 0 ? 110 : 170));
    p.setPen(QPen(trim, 1.6 * k));
    p.setBrush(shade);
    p.drawPath(body);
    // Cockpit and engines.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 240, 255));
    p.drawEllipse(QPointF(0, -8 * k), 2.6 * k, 5 * k);
    // Drawn after the hull, so it glows over the tail; its colour fades to fully transparent at 7
    // units from the gradient's centre.
    QRadialGradient flame(QPointF(0, 23 * k), 7 * k);
    flame.setColorAt(0, QColor(255, 240, 200));
    flame.setColorAt(0.5, QColor(255, 150, 60, 200));
    flame.setColorAt(1, QColor(255, 90, 30, 0));
    p.setBrush(flame);
    p.drawEllipse(QPointF(0, 24 * k), 6 * k, 7 * k);
    p.restore();
}

void drawStation(QPainter& p, double s)
{
    p.save();
    p.translate(s / 2, s / 2);
    // This and the other buildings use a grid of 48 units, one unit to the pixel in their 48-pixel
    // cells.
    const double k = s / 48.0;
    p.setPen(QPen(QColor(92, 217, 255), 2.2 * k));
    p.setBrush(QColor(12, 40, 64));
    p.drawEllipse(QPointF(0, 0), 14 * k, 14 * k);
    p.drawLine(QPointF(0, -22 * k), QPointF(0, 22 * k));
    p.drawLine(QPointF(-20 * k, 0), QPointF(20 * k, 0));
    p.setBrush(QColor(92, 217, 255));
    p.drawEllipse(QPointF(0, -20 * k), 3.5 * k, 3.5 * k);  // the beacon marks "up"
    p.restore();
}

void drawCannon(QPainter& p, double s)
{
    p.save();
    p.translate(s / 2, s / 2);
    const double k = s / 48.0;
    p.setPen(QPen(QColor(255, 214, 140), 1.6 * k));
    p.setBrush(QColor(150, 96, 28));
    p.drawRoundedRect(QRectF(-13 * k, -2 * k, 26 * k, 20 * k), 5 * k, 5 * k);
    p.setBrush(QColor(245, 180, 65));
    // The barrel reaches down to 0, past the top of the base at -2, and is drawn later, so no gap
    // shows between the two.
    p.drawRect(QRectF(-4 * k, -22 * k, 8 * k, 22 * k));
    p.restore();
}

void drawShipyard(QPainter& p, double s)
{
    p.save();
    p.translate(s / 2, s / 2);
    const double k = s / 48.0;
    p.setPen(QPen(QColor(92, 217, 255), 1.8 * k));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(-16 * k, -12 * k, 32 * k, 28 * k));
    // Bars at -8, 0 and 8 split the frame, which runs from -16 to 16, into four equal bays.
    for (int i = -1; i <= 1; ++i)
        p.drawLine(QPointF(i * 8 * k, -12 * k), QPointF(i * 8 * k, 16 * k));
    p.setBrush(QColor(92, 217, 255));
    QPainterPath roof;
    roof.moveTo(0, -22 * k);
    roof.lineTo(10 * k, -12 * k);
    roof.lineTo(-10 * k, -12 * k);
    roof.closeSubpath();
    p.drawPath(roof);
    p.restore();
}

void drawCore(QPainter& p, double s)
{
    p.save();
    p.translate(s / 2, s / 2);
    const double k = s / 48.0;
    // The gradient's centre lies up and left of the disc's, so the ball looks lit from that side.
    QRadialGradient g(QPointF(-4 * k, -4 * k), 18 * k);
    g.setColorAt(0, QColor(240, 220, 255));
    g.setColorAt(0.4, QColor(150, 90, 255));
    g.setColorAt(1, QColor(40, 10, 90));
    p.setPen(QPen(QColor(200, 160, 255), 1.4 * k));
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), 14 * k, 14 * k);
    // Without a brush the flat ellipse is only a ring, and the ball stays visible through it.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), 21 * k, 7 * k);
    p.setBrush(QColor(240, 220, 255));
    p.drawEllipse(QPointF(0, -17 * k), 3 * k, 3 * k);
    p.restore();
}

// Lays thirteen pictures out in fixed cells on a transparent sheet: three crafts in three lean
// positions each, 64 pixels wide, and four buildings of 48. The cells do not overlap and follow no
// row order, so a new one needs a free place checked against the others.
QImage spriteSheet()
{
    QImage sheet(512, 960, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the sheet has to be cleared before anything is
    // blended onto it.
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    const auto at = [&](int x, int y, int size, const std::function<void(QPainter&, double)>& draw) {
        p.save();
        p.translate(x, y);
        // Set after the translation, so the rectangle is in the cell's own coordinates. It keeps
        // pen edges and glow from running into a neighbouring cell, and the restore lifts it
        // again.
        p.setClipRect(QRect(0, 0, size, size));
        draw(p, size);
        p.restore();
    };
    const QColor allyHull(70, 130, 230), allyTrim(190, 225, 255);
    const QColor hostileHull(70, 170, 90), hostileTrim(200, 255, 200);
    const QColor heavyHull(190, 60, 50), heavyTrim(255, 190, 170);
    at(164, 411, 64, [&](QPainter& q, double s) { drawFighter(q, s, allyHull, allyTrim, -1, false); });
    at(296, 411, 64, [&](QPainter& q, double s) { drawFighter(q, s, allyHull, allyTrim, 0, false); });
    at(362, 411, 64, [&](QPainter& q, double s) { drawFighter(q, s, allyHull, allyTrim, 1, false); });
    at(200, 543, 64, [&](QPainter& q, double s) { drawFighter(q, s, hostileHull, hostileTrim, -1, false); });
    at(266, 477, 64, [&](QPainter& q, double s) { drawFighter(q, s, hostileHull, hostileTrim, 0, false); });
    at(2, 543, 64, [&](QPainter& q, double s) { drawFighter(q, s, hostileHull, hostileTrim, 1, false); });
    at(2, 873, 64, [&](QPainter& q, double s) { drawFighter(q, s, heavyHull, heavyTrim, -1, true); });
    at(68, 741, 64, [&](QPainter& q, double s) { drawFighter(q, s, heavyHull, heavyTrim, 0, true); });
    at(2, 741, 64, [&](QPainter& q, double s) { drawFighter(q, s, heavyHull, heavyTrim, 1, true); });
    at(102, 202, 48, [&](QPainter& q, double s) { drawStation(q, s); });
    at(75, 2, 48, [&](QPainter& q, double s) { drawCannon(q, s); });
    at(52, 252, 48, [&](QPainter& q, double s) { drawShipyard(q, s); });
    at(452, 152, 48, [&](QPainter& q, double s) { drawCore(q, s); });
    return sheet;
}

QImage backdrop()
{
    const int W = 1280, H = 720;
    QImage image(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < W; ++x) {
            // The picture is only about 7 cells wide here, so a period of 2^20 never shows a
            // repeat. The fifth layer reaches 2^24, which an int still holds.
            const double n = fbm(x / 180.0, y / 180.0, 1 << 20);
            // Twice as fine and shifted by (40, 11), so the violet patches do not simply follow
            // the clouds.
            const double m = fbm(x / 90.0 + 40, y / 90.0 + 11, 1 << 20);
            // Noise up to 0.45 leaves plain dark sky and about 0.87 gives full cloud; 0.6 gives
            // 0.36.
            const double cloud = std::clamp((n - 0.45) * 2.4, 0.0, 1.0);
            // Multiplied by the cloud, so violet appears only where there is cloud to tint.
            const double violet = std::clamp((m - 0.5) * 2.0, 0.0, 1.0) * cloud;
            double r = 6 + 60 * violet + 10 * cloud, g = 10 + 30 * cloud, b = 24 + 90 * cloud + 40 * violet;
            const double star = hash(x * 1.37 + y * 7919.0);
            // Roughly 0.15% of the pixels pass, some 1400 of the 921600. Each becomes a grey dot
            // of brightness 120 to 255 that replaces the cloud colour.
            if (star > 0.9985) {
                const double lum = 120 + 135 * hash(x + y * 3.1);
                r = g = b = lum;
            }
            row[x] = qRgb(int(std::min(r, 255.0)), int(std::min(g, 255.0)), int(std::min(b, 255.0)));
        }
    }
    return image;
}

QImage earth()
{
    const int W = 1024, H = 512;
    QImage image(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y) {
        // Taken at the middle of the pixel row, so the latitudes run from about 89.8 at the top to
        // -89.8 at the bottom and never touch the poles.
        const double lat = (0.5 - (y + 0.5) / H) * 180.0;
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < W; ++x) {
            // Noise that wraps around the globe, so the two copies of the map join.
            const double n = fbm(x / 128.0, y / 128.0, 8);
            // Above zero is land. The second term lowers the shoreline away from the equator:
            // noise must pass 0.52 at latitude 0 but only 0.43 at latitude 60.
            const double land = n - 0.52 + 0.0015 * std::abs(lat);
            int r, g, b;
            // Tested first, so ice covers land and sea alike. The noise makes its edge ragged: it
            // lies at 75 degrees where n is 0.5.
            if (std::abs(lat) > 78 - 6 * n) {
                r = 230; g = 238; b = 245;  // ice
            } else if (land > 0) {
                // Dryness peaks at 22 degrees north and fades out at 4 and 40, with 30% noise
                // mixed in. The map is 16 cells wide at this scale, matching the period of 16, so
                // this layer also joins at the edges.
                const double dry = std::clamp(1 - std::abs(lat - 22) / 18.0, 0.0, 1.0) * 0.7 + 0.3 * fbm(x / 64.0 + 7, y / 64.0, 16);
                r = int(60 + 110 * dry); g = int(110 + 50 * dry - 40 * land); b = int(50 + 40 * dry);
            } else {
                // Sea darkens from (20, 80, 150) at the shore to (8, 40, 100), reached once land
                // falls to about -0.17.
                const double depth = std::clamp(-land * 6, 0.0, 1.0);
                r = int(20 - 12 * depth); g = int(80 - 40 * depth); b = int(150 - 50 * depth);
            }
            row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    // Set before the application object is made, because Qt picks its platform there. The tool
    // then runs without a screen, while a platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the three pictures of the Rurav Uvav Ozurez face into a "
                                                    "folder: space-rage-sortie-spritesheet.png, "
                                                    "space-rage-sortie-bg.png and space-rage-sortie-earth.jpg."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("The folder to write into (made if need be)."));
    // Ends the program unless exactly one folder was given, which is what lets constFirst() below
    // be called without a check.
    horvex::tools::processCommandLine(parser, 1, 1);
    const QDir out(parser.positionalArguments().constFirst());
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "make-sortie-art: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    // Stops at the first picture that cannot be saved; those written before it stay in the folder.
    const bool ok = spriteSheet().save(out.filePath(QStringLiteral("space-rage-sortie-spritesheet.png")), "PNG")
        && backdrop().save(out.filePath(QStringLiteral("space-rage-sortie-bg.png")), "PNG")
        && earth().save(out.filePath(QStringLiteral("space-rage-sortie-earth.jpg")), "JPEG", 88);
    if (!ok) {
        std::fprintf(stderr, "make-sortie-art: could not write the pictures\n");
        return 1;
    }
    return 0;
}
