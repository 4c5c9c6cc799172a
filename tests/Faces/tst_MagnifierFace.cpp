/*
 * Checks the Magnifier face by comparing rendered ink with labels drawn alone at computed places,
 * and tests its position arithmetic directly. Tape 0 is hours, 1 minutes and 2 seconds throughout.
 * A date goes through positions() to one fractional position per tape and then through eased();
 * the result, q, says how far each label stands from the middle of the canvas. Geometry supplies
 * the pixel sizes, and mismatch() reduces two ink masks to one number, low for the right label and
 * high for a wrong one. Rows with local times rely on the zone set in initTestCase().
 */
#include "Faces/MagnifierFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>

using namespace horvex;

namespace {

using test::utc;

FaceEnvironment environment(const FacePalette& palette = FacePalette::paper())
{
    FaceEnvironment env;
    env.useUTC = true;
    // Puts the tapes at rest on whole values, so labels sit exactly at their places. Tests of the
    // movement switch it off themselves.
    env.reducedMotion = true;
    env.palette = palette;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(MagnifierFace(), size, date, env, Color::rgb255(255, 0, 255));
}

struct Geometry {
    // Declaration order matters: members are initialised in this order, M needs w and h, and d and
    // R need M. On 1200x800, M = 800, the step between tape labels is d = 108 and the lens radius
    // is R = 70.4.
    double w, h, M, d, R;
    explicit Geometry(QSize size)
        : w(size.width()), h(size.height()), M(std::min(w, h)), d(0.135 * M), R(0.088 * M)
    {
    }
    // Tapes 0, 1 and 2 stand at 0.3, 0.5 and 0.7 of the height: 240, 400 and 560 on an 800-pixel
    // canvas.
    double row(int tape) const { return (0.3 + 0.2 * tape) * h; }
};

// Pixels of a region that pass a test, as a mask.
QList<bool> mask(const QImage& image, const QRect& region, const std::function<bool(QColor)>& inked)
{
    // Filled row by row, so one index in two masks of the same region means the same pixel. Places
    // off the image count as not inked, which keeps the lengths equal and avoids reading outside
    // the picture.
    QList<bool> out;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            out << (image.rect().contains(x, y) && inked(image.pixelColor(x, y)));
    return out;
}

// How far a picture's ink in a region is from a label drawn alone at a point:
// the share of ink pixels that are not where the label's are.
double mismatch(const QImage& image, const QRect& region, const Text& label, PointF at, Color background,
                const std::function<bool(QColor)>& inked)
{
    // Drawn at the picture's size so both share coordinates, and on the given background so that
    // glyph edges blend toward a similar colour.
    const QImage reference = test::renderDrawing(image.size(), [&](GraphicsContext& c) {
        c.draw(label, at, UnitPoint::center());
    }, background);
    const QList<bool> a = mask(image, region, inked);
    const QList<bool> b = mask(reference, region, inked);
    int differ = 0, ink = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Surplus ink counts as much as missing ink, but the divisor is the label's own ink, so
        // the result can go above 1.
        differ += a[i] != b[i];
        ink += b[i];
    }
    // A label without ink in the region is a full mismatch, so a region that misses the label
    // can't pass.
    return ink == 0 ? 1.0 : double(differ) / ink;
}

bool darkInk(QColor c)
{
    // The lens ink (34, 32, 24) has lightness 29, far enough below the limit that part of each
    // antialiased edge counts too.
    return c.lightness() < 110;
}

// The label under a lens, given where the tape stands.
double lensMismatch(const QImage& image, const Geometry& g, int tape, double q, const QString& text)
{
    const double x0 = g.w / 2;
    // The label nearest the middle. Under the glass labels stand 1.9 * R apart instead of d: with
    // q = 7.25 and R = 70.4, label 7 is 0.25 * 133.76 = 33.4 pixels left of the middle.
    const double c0 = std::round(q);
    const Text label = Text(text).font(Font::system(0.92 * g.R, FontWeight::bold, FontDesign::monospaced))
                           .foregroundColor(Color::rgb255(34, 32, 24));
    const double r = 0.7 * g.R;
    const QRect region = QRectF(x0 - r, g.row(tape) - r, 2 * r, 2 * r).toRect();
    return mismatch(image, region, label, PointF(x0 + (c0 - q) * 1.9 * g.R, g.row(tape)), Color::white(), darkInk);
}

} // namespace

class TestMagnifierFace : public QObject {
    Q_OBJECT
private slots:
    // The local rows need a zone that is UTC-4 in May and UTC-5 in January.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = MagnifierFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("magnifier"));
        QCOMPARE(d.name, QStringLiteral("Magnifier"));
        QCOMPARE(d.blurb, QStringLiteral("Tiny numeral tapes scroll past magnifying lenses; the live hour, minute and "
                                         "second ride enlarged under the glass."));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        // Gathered in list order, so a changed order fails the comparison just as a missing
        // palette does.
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"paper", "inverse", "sky", "mono"}));
    }

    void easingAndCentre_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("eased");
        QTest::addColumn<qlonglong>("centre");
        QTest::newRow("whole") << 7.0 << 7.0 << 7LL;
        // Easing keeps the whole part and squares the fraction: 0.5 becomes 0.25 here, and 0.9
        // becomes 0.81 in the next row.
        QTest::newRow("a quarter step in the first half") << 7.5 << 7.25 << 7LL;
        QTest::newRow("three quarters later") << 7.9 << 7.81 << 8LL;
        // The fraction is the square root of 0.5, so q lands exactly between two values.
        QTest::newRow("exactly halfway rounds up") << 12.70710678118654752 << 12.5 << 13LL;
        // The whole part is the floor, -1, which leaves a fraction of 0.70711. Squared that is
        // 0.5, so q = -1 + 0.5 = -0.5, and the tie goes to -1 and not to 0.
        QTest::newRow("negative halfway rounds away from zero") << -0.29289321881345254 << -0.5 << -1LL;
        QTest::newRow("just short of the next value") << 58.999 << 58.998001 << 59LL;
    }
    void easingAndCentre()
    {
        QFETCH(double, position);
        QFETCH(double, eased);
        QFETCH(qlonglong, centre);
        const double q = MagnifierFace::eased(position);
        QVERIFY2(std::abs(q - eased) < 1e-9, qPrintable(QString::number(q, 'g', 17)));
        // Takes the table's exact value and not q: a tiny rounding error in q could push a tie
        // such as 12.5 to the other side.
        QCOMPARE(MagnifierFace::centreIndex(eased), centre);
    }

    void positions_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<double>("hours");
        QTest::addColumn<double>("minutes");
        QTest::addColumn<double>("seconds");
        // Resting on the value for most of each second...
        QTest::newRow("UTC resting") << "2024-05-01T17:05:09.5Z" << true << false << 17.0 << 5.0 << 9.0;
        QTest::newRow("UTC reduced") << "2024-05-01T17:05:09.5Z" << true << true << 17.0 << 5.0 << 9.0;
        QTest::newRow("local (EDT)") << "2024-05-01T17:05:09Z" << false << true << 13.0 << 5.0 << 9.0;
        // ...and half way into the next in the middle of the closing 0.3 s.
        QTest::newRow("seconds moving") << "2024-05-01T17:05:09.85Z" << true << false << 17.0 << 5.0 << 9.5;
        // A slower tape moves in the same 0.3 s in which the faster one passes its last value, so
        // the minutes move at :59 while the hours stay on 17.
        QTest::newRow("minutes moving at :59") << "2024-05-01T17:05:59.85Z" << true << false << 17.0 << 5.5 << 59.5;
        // Positions run on past the last value and don't wrap: 23.5 is on its way to 24. Wrapping
        // is left to whoever turns an index into a label.
        QTest::newRow("all moving at 23:59:59") << "2024-05-01T23:59:59.85Z" << true << false << 23.5 << 59.5 << 59.5;
        QTest::newRow("reduced at 23:59:59") << "2024-05-01T23:59:59.85Z" << true << true << 23.0 << 59.0 << 59.0;
    }
    void positions()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, reducedMotion);
        QFETCH(double, hours);
        QFETCH(double, minutes);
        QFETCH(double, seconds);
        const auto p = MagnifierFace::positions(utc(instant.toLatin1().constData()), useUTC, reducedMotion);
        QVERIFY(std::abs(p.hours - hours) < 1e-6);
        QVERIFY(std::abs(p.minutes - minutes) < 1e-6);
        QVERIFY(std::abs(p.seconds - seconds) < 1e-6);
    }

    // The lenses show the hour, minute and second given, hours always 00-23.
    void lensesShowTheTime_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("UTC afternoon") << "2024-05-01T17:05:09Z" << true << false << QSize(1200, 800)
                                       << QStringList{"17", "05", "09"};
        QTest::newRow("UTC, twelve-hour ignored") << "2024-05-01T17:05:09Z" << true << true << QSize(1200, 800)
                                                  << QStringList{"17", "05", "09"};
        QTest::newRow("local EDT") << "2024-05-01T17:05:09Z" << false << false << QSize(1200, 800)
                                   << QStringList{"13", "05", "09"};
        QTest::newRow("local EST just after midnight") << "2024-01-15T05:00:03Z" << false << true
                                                       << QSize(1920, 1080) << QStringList{"00", "00", "03"};
        // M is 800 as on the wide canvas, so the lenses keep their size, but the rows move to 360,
        // 600 and 840.
        QTest::newRow("tall") << "2024-05-01T23:28:17Z" << true << false << QSize(800, 1200)
                              << QStringList{"23", "28", "17"};
        // Late in the minute and the hour the lenses still read the time.
        QTest::newRow("late in the minute") << "2024-05-01T10:20:50Z" << true << false << QSize(1200, 800)
                                            << QStringList{"10", "20", "50"};
        QTest::newRow("late in the hour") << "2024-05-01T10:52:30Z" << true << false << QSize(1200, 800)
                                          << QStringList{"10", "52", "30"};
        QTest::newRow("last second of the day") << "2024-05-01T23:59:59Z" << true << false << QSize(1200, 800)
                                                << QStringList{"23", "59", "59"};
        // R is 0.088 * 170 = 15 pixels, the smallest lens whose label is compared.
        QTest::newRow("medium widget") << "2024-05-01T06:30:30Z" << true << false << QSize(364, 170)
                                       << QStringList{"06", "30", "30"};
    }
    void lensesShowTheTime()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, twelveHour);
        QFETCH(QSize, size);
        QFETCH(QStringList, expected);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        env.twelveHour = twelveHour;
        const Date date = utc(instant.toLatin1().constData());
        const QImage image = render(size, date, env);
        const Geometry g(size);
        // Reduced motion is passed as true to agree with env; otherwise q could differ from what
        // was drawn.
        const auto p = MagnifierFace::positions(date, useUTC, true);
        const std::array<double, 3> q{MagnifierFace::eased(p.hours), MagnifierFace::eased(p.minutes),
                                      MagnifierFace::eased(p.seconds)};
        const std::array<int, 3> modulus{24, 60, 60};
        for (int tape = 0; tape < 3; ++tape) {
            const double right = lensMismatch(image, g, tape, q[size_t(tape)], expected[tape]);
            QVERIFY2(right < 0.08, qPrintable(QStringLiteral("tape %1 %2: %3").arg(tape).arg(expected[tape]).arg(right)));
            // A label that differs in both digits.
            const QString other = QString::asprintf("%02d", (expected[tape].toInt() + 11) % modulus[size_t(tape)]);
            QVERIFY(lensMismatch(image, g, tape, q[size_t(tape)], other) > 0.25);
        }
    }

    // With motion, the lenses read the time through the whole second, the last
    // one of the day included, until the tapes move into the next values.
    void lensesReadTheTimeInMotion_data()
    {
        QTest::addColumn<double>("fraction");
        // The first four fractions come before the 0.7 mark where the tapes start. At 0.75 they
        // are 0.05 / 0.3 = 1/6 of a step along, eased to 1/36, which is about 3.7 pixels under the
        // glass, so the old value is still the centred one.
        for (const double f : {0.0, 0.3, 0.6, 0.69, 0.75})
            QTest::newRow(qPrintable(QString::number(f))) << f;
    }
    void lensesReadTheTimeInMotion()
    {
        QFETCH(double, fraction);
        const QSize size(1200, 800);
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        // In the last second of the day all three tapes move together and all turn to 00, so one
        // instant covers every wrap.
        const Date date = utc("2024-05-01T23:59:59Z").addingTimeInterval(fraction);
        const QImage image = render(size, date, env);
        const Geometry g(size);
        const auto p = MagnifierFace::positions(date, true, false);
        const std::array<double, 3> q{MagnifierFace::eased(p.hours), MagnifierFace::eased(p.minutes),
                                      MagnifierFace::eased(p.seconds)};
        const QStringList expected{"23", "59", "59"};
        const QStringList next{"00", "00", "00"};
        for (int tape = 0; tape < 3; ++tape) {
            // An index can reach 24 or 60 while a tape moves, so it is reduced by the tape's
            // modulus before the comparison.
            QCOMPARE(MagnifierFace::centreIndex(q[size_t(tape)]) % (tape == 0 ? 24 : 60), expected[tape].toLongLong());
            const double right = lensMismatch(image, g, tape, q[size_t(tape)], expected[tape]);
            QVERIFY2(right < 0.08, qPrintable(QStringLiteral("tape %1: %2").arg(tape).arg(right)));
            // Rounding q makes the offset zero, so the next value is tested dead centre, where it
            // would rest after the move.
            QVERIFY(lensMismatch(image, g, tape, std::round(q[size_t(tape)]), next[tape]) > 0.25);
        }
    }

    // On the tape, the neighbours of the value under the lens: just after
    // midnight 23 is to the left and 01 to the right of the hours lens.
    void tapeWrapsAround()
    {
        const QSize size(1200, 800);
        const Geometry g(size);
        FaceEnvironment env = environment();
        const QImage image = render(size, utc("2024-05-01T00:00:02Z"), env);
        const Color background = env.palette.background;
        // Compares one tape label at a given place. Label 23 is centred at 600 - 108 = 492; a
        // region of 0.22 * 108 = 24 pixels to each side ends at 516, short of the rim's outer edge
        // at 600 - 1.08 * 70.4 = 524.
        const auto tapeLabel = [&](const QString& text, double x, double y) {
            const Text label = Text(text)
                                   .font(Font::system(0.03 * g.M, FontWeight::semibold, FontDesign::monospaced))
                                   .foregroundColor(env.palette.text.withOpacity(0.42));
            // Narrow enough to keep clear of the lens rim beside the nearest labels.
            const QRect region = QRectF(x - 0.22 * g.d, y - 0.03 * g.M, 0.44 * g.d, 0.06 * g.M).toRect();
            const QColor bg = background.toQColor();
            // Ink is told by its summed channel distance from the background, because the text is
            // blended at 0.42 and a fixed darkness limit would depend on the palette.
            return mismatch(image, region, label, PointF(x, y), background, [&](QColor c) {
                return std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue())
                    > 120;
            });
        };
        const double qh = 0;  // the hours tape rests on 00
        const double y = g.row(0);
        // Label n stands n - qh steps from the middle, so index -1 has to read 23 and index -2 has
        // to read 22.
        QVERIFY(tapeLabel("23", g.w / 2 + (-1 - qh) * g.d, y) < 0.1);
        QVERIFY(tapeLabel("01", g.w / 2 + (1 - qh) * g.d, y) < 0.1);
        QVERIFY(tapeLabel("22", g.w / 2 + (-2 - qh) * g.d, y) < 0.1);
        // 22 in the place of 01 must fail, which shows that the measure can tell labels apart even
        // at this small size.
        QVERIFY(tapeLabel("22", g.w / 2 + (1 - qh) * g.d, y) > 0.25);
        // The seconds tape counts on from 59 to 00 as well.
        const QImage later = render(size, utc("2024-05-01T00:00:59Z"), env);
        const Geometry gs(size);
        const double x = gs.w / 2 + gs.d;
        const Text label = Text("00").font(Font::system(0.03 * g.M, FontWeight::semibold, FontDesign::monospaced))
                               .foregroundColor(env.palette.text.withOpacity(0.42));
        const QRect region = QRectF(x - 0.3 * g.d, g.row(2) - 0.03 * g.M, 0.6 * g.d, 0.06 * g.M).toRect();
        const QColor bg = background.toQColor();
        QVERIFY(mismatch(later, region, label, PointF(x, g.row(2)), background, [&](QColor c) {
                    return std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green())
                        + std::abs(c.blue() - bg.blue()) > 120;
                }) < 0.1);
    }

    // The tape rests on its value until the closing 0.3 s of the second, then
    // eases in: half way through that it has moved a quarter step.
    void easedMotionOnTheCanvas()
    {
        const QSize size(1200, 800);
        const Geometry g(size);
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        const QColor bg = env.palette.background.toQColor();
        // Centroid of tape ink in a band around the label two steps right of the lens.
        const auto centroid = [&](const QImage& image) {
            double sum = 0, n = 0;
            const int y0 = int(g.row(2) - 0.03 * g.M), y1 = int(g.row(2) + 0.03 * g.M);
            for (int y = y0; y <= y1; ++y)
                for (int x = int(g.w / 2 + 1.4 * g.d); x <= int(g.w / 2 + 2.6 * g.d); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    const int diff = std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green())
                        + std::abs(c.blue() - bg.blue());
                    if (diff > 60) {
                        sum += x;
                        n += 1;
                    }
                }
            return n > 0 ? sum / n : 0.0;
        };
        const double atRest = centroid(render(size, utc("2024-05-01T10:20:30Z"), env));
        // 0.6 s is still before the 0.7 mark, so the label may not have moved.
        const double stillAtRest = centroid(render(size, utc("2024-05-01T10:20:30.6Z"), env));
        const double halfway = centroid(render(size, utc("2024-05-01T10:20:30.85Z"), env));
        QVERIFY2(std::abs(atRest - (g.w / 2 + 2 * g.d)) < 1.5, qPrintable(QString::number(atRest)));
        QVERIFY2(std::abs(stillAtRest - atRest) < 0.5, qPrintable(QString::number(stillAtRest)));
        // At 0.85 s the tape is half a step along, eased to 0.5 * 0.5 = 0.25. The label has gone
        // from 2 to 1.75 steps right of the lens, 27 pixels to the left.
        QVERIFY2(std::abs(halfway - (g.w / 2 + 1.75 * g.d)) < 1.5, qPrintable(QString::number(halfway)));
        // Reduced motion rests on the whole second.
        env.reducedMotion = true;
        QCOMPARE(render(size, utc("2024-05-01T10:20:30.5Z"), env), render(size, utc("2024-05-01T10:20:30Z"), env));
    }

    // Tape labels fade toward the canvas edges.
    void edgesFade()
    {
        const QSize size(1200, 800);
        const Geometry g(size);
        const FaceEnvironment env = environment(FacePalette::mono());
        const QImage image = render(size, utc("2024-05-01T10:20:30Z"), env);
        // Highest red value within 0.3 steps of x. The peak comes from the core of a stroke, where
        // antialiasing doesn't thin the label, so it follows the label's opacity. This needs text
        // that is brighter than its background.
        const auto peak = [&](double x) {
            int best = 0;
            for (int y = int(g.row(2) - 0.03 * g.M); y <= int(g.row(2) + 0.03 * g.M); ++y)
                for (int px = int(x - 0.3 * g.d); px <= int(x + 0.3 * g.d); ++px)
                    best = std::max(best, image.pixelColor(px, y).red());
            return best;
        };
        const int inner = peak(g.w / 2 - 2 * g.d);   // 384: full strength
        const int outer = peak(g.w / 2 - 5 * g.d);   // 60: e = 60 / 112
        // For comparison, a white label at 0.42 opacity over black peaks at 0.42 * 255 = 107,
        // inside the limits of 95 and 120.
        QVERIFY2(inner > 95 && inner < 120, qPrintable(QString::number(inner)));
        // 60 / 112 is about 0.54, near the middle of the accepted range of 0.35 to 0.7.
        QVERIFY2(outer > 0.35 * inner && outer < 0.7 * inner, qPrintable(QString::number(outer)));
    }

    void palettes_data()
    {
        QTest::addColumn<QString>("paletteID");
        // Rows come from the face's own list, so a palette added there is tested without a change
        // here. The qualified name is needed because a slot of this class is also called palettes.
        for (const FacePalette& p : MagnifierFace::palettes())
            QTest::newRow(qPrintable(p.id)) << p.id;
    }
    // The palette gives background and tape ink; the lenses keep their own brass and ink.
    void palettes()
    {
        QFETCH(QString, paletteID);
        const FacePalette& palette = FacePalette::by(paletteID, MagnifierFace::palettes());
        const QSize size(1200, 800);
        const Geometry g(size);
        const QImage image = render(size, utc("2024-05-01T10:20:30Z"), environment(palette));
        QVERIFY(test::colorNear(image.pixelColor(3, 3), palette.background.toQColor(), 1));
        for (int tape = 0; tape < 3; ++tape) {
            // The outer half of the brass rim (R ± 0.08 R), clear of the glass and its highlight.
            const QColor rim = test::qColorAt(image, QPointF(g.w / 2 + 1.04 * g.R, g.row(tape)));
            // The probe is 1.04 * 70.4 = 73.2 pixels from the lens centre, and the rim runs from
            // 64.8 to 76. The expected brass is the same for every palette.
            QVERIFY2(test::colorNear(rim, QColor(122, 106, 72), 3), qPrintable(rim.name()));
            // Whole values, since the time is 10:20:30 and environment() has reduced motion on.
            const double q = tape == 0 ? 10 : tape == 1 ? 20 : 30;  // every tape at rest
            const QString value = tape == 0 ? "10" : tape == 1 ? "20" : "30";
            QVERIFY2(lensMismatch(image, g, tape, q, value) < 0.08, qPrintable(value));
        }
        // The track line: the text colour at 0.06 across the width.
        const QColor track = image.pixelColor(5, int(g.row(1)));
        QVERIFY(!test::colorNear(track, palette.background.toQColor(), 1));
        QVERIFY(test::colorNear(track, palette.background.toQColor(), 20));
    }

    void extremeCanvases_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("3000x200") << QSize(3000, 200);
        QTest::newRow("200x3000") << QSize(200, 3000);
    }
    void extremeCanvases()
    {
        QFETCH(QSize, size);
        const QImage image = render(size, utc("2024-05-01T17:05:09Z"), environment());
        // M is the shorter side, 200 on both canvases, so R = 17.6 in each and one set of limits
        // serves both.
        const Geometry g(size);
        const auto p = MagnifierFace::positions(utc("2024-05-01T17:05:09Z"), true, true);
        // A 35-pixel lens: the thin "1" leaves the antialiasing a larger share
        // of its few ink pixels, so the right label is told by its distance
        // from a wrong one as well.
        const double hours = lensMismatch(image, g, 0, MagnifierFace::eased(p.hours), "17");
        QVERIFY2(hours < 0.2, qPrintable(QString::number(hours)));
        // A ratio holds up where a fixed limit is weak: if the right label scores 0.15, the wrong
        // one has to score above 0.3.
        QVERIFY(lensMismatch(image, g, 0, MagnifierFace::eased(p.hours), "06") > 2 * hours);
        // 9 is passed directly, because with reduced motion the position is whole and easing
        // leaves whole numbers unchanged.
        QVERIFY(lensMismatch(image, g, 2, 9, "09") < 0.12);
    }

    void tinyAndDegenerateCanvases()
    {
        // On one pixel d and R are fractions of a pixel. The picture isn't examined; rendering
        // only has to return.
        render(QSize(1, 1), utc("2024-05-01T03:30:00Z"), environment());
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        {
            GraphicsContext context(tiny);
            // Each of these sizes must leave the image untouched. NaN needs its own case because
            // every ordered comparison with it is false, so a test such as s <= 0 doesn't catch
            // it. The block closes the context before the pixel is read.
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(0, 100), QSizeF(-5, 10), QSizeF(qInf(), 100),
                                   QSizeF(100, qQNaN())})
                MagnifierFace().render(context, s, utc("2024-05-01T10:20:30Z"), environment());
        }
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::transparent));
    }

    void deterministic()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        const Date d = utc("2024-05-01T10:20:30.4Z");
        // The result is dropped, so both compared pictures are drawn with the cache already
        // filled. The final comparison covers whole images, so a single differing pixel fails.
        render(QSize(1200, 800), d, env);  // warm the glyph cache
        const QImage a = render(QSize(1200, 800), d, env);
        QCOMPARE(render(QSize(1200, 800), d, env), a);
    }
};

// Q_OBJECT is used in a .cpp here, so the generated moc code is included below, after the full
// class definition it depends on.
QTEST_MAIN(TestMagnifierFace)
#include "tst_MagnifierFace.moc"
