#include "Faces/YearFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/GraphicsContextPrivate.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;
using test::utc;

namespace {

const QSize kSize(500, 500);
const Color kBackdrop(0.02, 0.03, 0.05);

FaceEnvironment environment(std::optional<QString> variant = std::nullopt,
                            const FacePalette& palette = FacePalette::bio())
{
    FaceEnvironment env;
    env.palette = palette;
    env.variantID = std::move(variant);
    env.useUTC = true;
    return env;
}

// The second frame: a glyph's first drawing in a process can be shaded a hair
// differently from later ones.
QImage render(Date date, const FaceEnvironment& env, QSize size = kSize)
{
    test::renderFace(YearFace(), size, date, env, kBackdrop);
    return test::renderFace(YearFace(), size, date, env, kBackdrop);
}

// The ring geometry of a square canvas.
struct Geometry {
    double cx, cy, R, inner, step;
    explicit Geometry(QSize size)
        : cx(size.width() / 2.0), cy(size.height() / 2.0), R(0.46 * std::min(size.width(), size.height())),
          inner(0.22 * R), step((R - inner) / 10)
    {
    }
    double radius(int ring) const { return (ring + 0.5) * step + inner; }
    // The point of a ring at a fraction of the turn from 12 o'clock, clockwise.
    QPointF at(int ring, double turn) const
    {
        const double a = 2 * std::numbers::pi * turn;
        return QPointF(cx + radius(ring) * std::sin(a), cy - radius(ring) * std::cos(a));
    }
};

bool isAccent(const QImage& image, QPointF p, const FacePalette& palette, double opacity = 1.0)
{
    const Color expected = Color(palette.accent.red * opacity + kBackdrop.red * (1 - opacity),
                                 palette.accent.green * opacity + kBackdrop.green * (1 - opacity),
                                 palette.accent.blue * opacity + kBackdrop.blue * (1 - opacity));
    return test::colorNear(test::qColorAt(image, p), expected.toQColor(), 10);
}

// Whether a pixel is far from any accent: only the faint track or the backdrop.
bool isDark(const QImage& image, QPointF p)
{
    const QColor c = test::qColorAt(image, p);
    return c.red() < 40 && c.green() < 40 && c.blue() < 40;
}

// 1 March 2026, 06:00:00: a Sunday in a 31-day March, day 60 of 365.
const Date marchFirstUTC = utc("2026-03-01T06:00:00Z");
const Date marchFirstNewYork = utc("2026-03-01T11:00:00Z");  // 06:00 EST

} // namespace

class TestYearFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = YearFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("year"));
        QCOMPARE(d.name, QStringLiteral("Year"));
        QCOMPARE(d.blurb, QStringLiteral("Ten concentric rings, from seconds out to the year."));
        QCOMPARE(d.variants, (QList<FaceVariant>{{"minimal", "Minimal"}, {"labeled", "Labeled"}}));
        QVERIFY(d.languages.isEmpty());
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"daybreak", "bio", "ultraviolet", "sky"}));
        QCOMPARE(d.customPalettes.at(2), FacePalette::ultraviolet());
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
    }

    void rings_data()
    {
        QTest::addColumn<Date>("date");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QList<double>>("expected");
        const QList<double> marchFirst{0, 0, 0, 0.25, 0.25 / 7, 0.25 / 31, 9.0 / 53, 2.0 / 12, 59.25 / 365,
                                       (59.0 / 365) / 10 + 0.6};
        QTest::newRow("1 March 06:00 UTC") << marchFirstUTC << true << marchFirst;
        QTest::newRow("1 March 06:00 in New York") << marchFirstNewYork << false << marchFirst;
        // 23:59:30 on Wednesday 31 December 2025 in New York: the UTC reading is
        // already Thursday 1 January 2026. 2025 touches 53 weeks (Monday to
        // Sunday) and its last day lies in the last of them; 2026 touches 53 too.
        const double dNY = (23 * 3600 + 59 * 60 + 30) / 86400.0;
        QTest::newRow("New Year's Eve in New York")
            << utc("2026-01-01T04:59:30Z") << false
            << QList<double>{0.5, (59 + 0.5) / 60, (59 * 60 + 30) / 3600.0, dNY, (3 + dNY) / 7, (30 + dNY) / 31,
                             1.0, (30.0 / 31 + 11) / 12, (364 + dNY) / 365, (364.0 / 365) / 10 + 0.5};
        const double dUTC = (4 * 3600 + 59 * 60 + 30) / 86400.0;
        QTest::newRow("the same instant in UTC")
            << utc("2026-01-01T04:59:30Z") << true
            << QList<double>{0.5, (59 + 0.5) / 60, (59 * 60 + 30) / 3600.0, dUTC, (4 + dUTC) / 7, dUTC / 31,
                             1.0 / 53, 0.0, dUTC / 365, 0.6};
        // A leap day: 29 February 2028, a Tuesday, day 60 of 366, in week 10 of
        // the 53 the year touches (1 January is a Saturday).
        const double dLeap = (12 * 3600 + 34 * 60 + 56) / 86400.0;
        QTest::newRow("leap day")
            << utc("2028-02-29T12:34:56Z") << true
            << QList<double>{56 / 60.0, (34 + 56 / 60.0) / 60, (34 * 60 + 56) / 3600.0, dLeap, (2 + dLeap) / 7,
                             (28 + dLeap) / 29, 10.0 / 53, (28.0 / 29 + 1) / 12, (59 + dLeap) / 366,
                             (59.0 / 366) / 10 + 0.8};
    }
    void rings()
    {
        QFETCH(Date, date);
        QFETCH(bool, useUTC);
        QFETCH(QList<double>, expected);
        const QList<YearFace::Ring> rings = YearFace::rings(date, useUTC);
        QCOMPARE(rings.size(), 10);
        const QStringList labels{"SEC", "MIN", "HOUR", "DAY", "WEEKDAY", "MONTH DAY", "WEEK", "MONTH", "YEAR",
                                 "DECADE"};
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(rings[i].label, labels[i]);
            QVERIFY2(std::abs(rings[i].progress - expected[i]) < 1e-12,
                     qPrintable(QStringLiteral("%1: %2 against %3").arg(labels[i]).arg(rings[i].progress).arg(expected[i])));
        }
    }

    // The week ring fills through the weeks (Monday to Sunday) of the calendar
    // year: it starts near empty on 1 January, like the year, and is full only
    // in the year's last week.
    void weekRing_data()
    {
        QTest::addColumn<Date>("date");
        QTest::addColumn<double>("expected");
        QTest::newRow("1 January 2027, a Friday") << utc("2027-01-01T12:00:00Z") << 1.0 / 53;
        QTest::newRow("1 January 2026, a Thursday") << utc("2026-01-01T00:00:00Z") << 1.0 / 53;
        QTest::newRow("1 January 2024, a Monday") << utc("2024-01-01T12:00:00Z") << 1.0 / 53;
        QTest::newRow("1 January 2028, a Saturday") << utc("2028-01-01T12:00:00Z") << 1.0 / 53;
        QTest::newRow("1 January 2033, a Saturday") << utc("2033-01-01T12:00:00Z") << 1.0 / 53;
        QTest::newRow("the second Monday of 2027") << utc("2027-01-04T12:00:00Z") << 2.0 / 53;
        QTest::newRow("31 December 2026") << utc("2026-12-31T12:00:00Z") << 1.0;
        QTest::newRow("the week before") << utc("2026-12-24T12:00:00Z") << 52.0 / 53;
        QTest::newRow("31 December 2024, ISO week 1 of 2025") << utc("2024-12-31T12:00:00Z") << 1.0;
        // A leap year starting on a Sunday touches 54 weeks.
        QTest::newRow("2012 starts on a Sunday") << utc("2012-01-01T12:00:00Z") << 1.0 / 54;
        QTest::newRow("2012 ends on a Monday") << utc("2012-12-31T12:00:00Z") << 1.0;
        QTest::newRow("2012's second week") << utc("2012-01-02T12:00:00Z") << 2.0 / 54;
    }
    void weekRing()
    {
        QFETCH(Date, date);
        QFETCH(double, expected);
        QCOMPARE(YearFace::rings(date, true).at(6).progress, expected);
    }

    void unreadableInstant()
    {
        for (const double t : {qQNaN(), qInf(), -qInf(), 1e300}) {
            const QList<YearFace::Ring> rings = YearFace::rings(Date(t), true);
            QCOMPARE(rings.size(), 10);
            for (const YearFace::Ring& r : rings)
                QVERIFY(std::isfinite(r.progress) && r.progress >= 0 && r.progress <= 1);
        }
    }

    // The drawn arcs: each ring is accent-coloured from 12 o'clock to its
    // progress and shows only its faint track beyond; rings with no progress
    // show only the track. Odd rings are drawn at 0.65 opacity.
    void arcsOnTheRings_data()
    {
        QTest::addColumn<Date>("date");
        QTest::addColumn<bool>("useUTC");
        QTest::newRow("UTC") << marchFirstUTC << true;
        QTest::newRow("local") << marchFirstNewYork << false;
    }
    void arcsOnTheRings()
    {
        QFETCH(Date, date);
        QFETCH(bool, useUTC);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        const QImage image = render(date, env);
        const Geometry g(kSize);
        const FacePalette& p = env.palette;
        // DAY (ring 3, odd): 0.25 of the turn, at 0.65.
        QVERIFY(isAccent(image, g.at(3, 0.12), p, 0.65));
        QVERIFY(isAccent(image, g.at(3, 0.2), p, 0.65));
        QVERIFY(isDark(image, g.at(3, 0.3)));
        QVERIFY(isDark(image, g.at(3, 0.75)));
        // MONTH (ring 7, odd): 2/12 of the turn, at 0.65.
        QVERIFY(isAccent(image, g.at(7, 0.1), p, 0.65));
        QVERIFY(isDark(image, g.at(7, 0.22)));
        // DECADE (ring 9, odd): a little over 0.6.
        QVERIFY(isAccent(image, g.at(9, 0.58), p, 0.65));
        // YEAR (ring 8, even, full opacity): 59.25 / 365.
        QVERIFY(isAccent(image, g.at(8, 0.14), p));
        QVERIFY(isDark(image, g.at(8, 0.19)));
        QVERIFY(isDark(image, g.at(9, 0.66)));
        // SEC, MIN and HOUR at zero: tracks only, even right of 12 o'clock.
        for (int ring : {0, 1, 2})
            QVERIFY2(isDark(image, g.at(ring, 0.03)), qPrintable(QString::number(ring)));
        // The track is there, faintly, where no arc runs.
        const QColor track = test::qColorAt(image, g.at(3, 0.75));
        QVERIFY(track != kBackdrop.toQColor());
        // Between two rings, nothing.
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(g.cx, g.cy - g.radius(3) - 0.5 * g.step)), kBackdrop.toQColor(), 1));
        // Outside R, nothing.
        QVERIFY(test::inkBounds(image, kBackdrop.toQColor(), 0).width() <= int(2 * g.R) + 2);
    }

    // On 1 January the WEEK ring (6, even) starts near empty beside an empty YEAR ring.
    void newYearsDayOnPixels()
    {
        FaceEnvironment env = environment();
        env.useUTC = true;
        const QImage image = render(utc("2027-01-01T12:00:00Z"), env);
        const Geometry g(kSize);
        QVERIFY(isAccent(image, g.at(6, 0.01), env.palette));
        for (const double turn : {0.1, 0.5, 0.9})
            QVERIFY2(isDark(image, g.at(6, turn)), qPrintable(QString::number(turn)));
        QVERIFY(isDark(image, g.at(8, 0.1)));
    }

    void palettes_data()
    {
        QTest::addColumn<FacePalette>("palette");
        for (const FacePalette& p : YearFace::descriptor().customPalettes)
            QTest::newRow(qPrintable(p.id)) << p;
    }
    void palettes()
    {
        QFETCH(FacePalette, palette);
        const QImage image = render(marchFirstUTC, environment(std::nullopt, palette));
        const Geometry g(kSize);
        QVERIFY(isAccent(image, g.at(3, 0.15), palette, 0.65));
        QVERIFY(isAccent(image, g.at(6, 0.1), palette));
        QVERIFY(isAccent(image, g.at(7, 0.08), palette, 0.65));
        // The face leaves its backdrop alone: a corner keeps the colour under it.
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(2, 2)), kBackdrop.toQColor(), 1));
    }

    // The centre shows the time given: it matches the same text drawn in the
    // face's font at the centre, and differs from any other time.
    void centreTime_data()
    {
        QTest::addColumn<Date>("date");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QString>("text");
        QTest::newRow("24-hour UTC after midnight") << utc("2026-05-04T00:05:09Z") << true << false << "00:05:09";
        QTest::newRow("12-hour UTC after midnight") << utc("2026-05-04T00:05:09Z") << true << true << "12:05";
        QTest::newRow("24-hour New York") << utc("2026-05-04T00:05:09Z") << false << false << "20:05:09";
        QTest::newRow("12-hour New York") << utc("2026-05-04T00:05:09Z") << false << true << "8:05";
        QTest::newRow("12-hour noon") << utc("2026-05-04T12:41:00Z") << true << true << "12:41";
    }
    void centreTime()
    {
        QFETCH(Date, date);
        QFETCH(bool, useUTC);
        QFETCH(bool, twelveHour);
        QFETCH(QString, text);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        env.twelveHour = twelveHour;
        const QImage image = render(date, env);
        const Geometry g(kSize);
        auto drawText = [&](const QString& s) {
            const auto draw = [&](GraphicsContext& c) {
                c.draw(Text(s)
                           .font(Font::system(0.42 * g.inner, FontWeight::bold, FontDesign::monospaced))
                           .foregroundColor(env.palette.text.withOpacity(0.85)),
                       PointF(g.cx, g.cy), UnitPoint::center());
            };
            test::renderDrawing(kSize, draw, kBackdrop);
            return test::renderDrawing(kSize, draw, kBackdrop);
        };
        // Inside the innermost ring only the time is drawn.
        const int half = int(g.radius(0) - 0.52 * g.step / 2) - 2;
        const QRect box(int(g.cx) - half, int(g.cy) - 16, 2 * half, 32);
        const QImage expected = drawText(text).copy(box);
        QVERIFY(!test::inkBounds(expected, kBackdrop.toQColor(), 20).isEmpty());
        QCOMPARE(image.copy(box), expected);
        QVERIFY(image.copy(box) != drawText(twelveHour ? QStringLiteral("1:05") : QStringLiteral("00:05:10")).copy(box));
    }

    // The labeled variant writes "LABEL N%" on a plate the width of that text
    // at the top of each ring; other variants write nothing there.
    void labels_data()
    {
        QTest::addColumn<int>("ring");
        QTest::addColumn<QString>("text");
        QTest::newRow("DAY") << 3 << "DAY 25%";
        QTest::newRow("MONTH") << 7 << "MONTH 17%";
        QTest::newRow("YEAR") << 8 << "YEAR 16%";
        QTest::newRow("DECADE") << 9 << "DECADE 62%";
    }
    void labels()
    {
        QFETCH(int, ring);
        QFETCH(QString, text);
        const Geometry g(kSize);
        const QImage labeled = render(marchFirstUTC, environment(QStringLiteral("labeled")));
        const QImage minimal = render(marchFirstUTC, environment(QStringLiteral("minimal")));
        const QImage none = render(marchFirstUTC, environment());
        const QImage other = render(marchFirstUTC, environment(QStringLiteral("Labeled")));
        QCOMPARE(minimal, none);
        QCOMPARE(other, none);
        QVERIFY(labeled != none);

        double tw = 0;
        test::renderDrawing(QSize(10, 10), [&](GraphicsContext& c) {
            tw = c.resolve(Text(text).font(Font::system(std::max(0.42 * g.step, 9.0), FontWeight::semibold,
                                                        FontDesign::monospaced)))
                     .measure(QSizeF(400, 100))
                     .width();
        });
        const double y = g.cy - g.radius(ring);
        // Just inside the plate's right edge the arc is covered; just beyond it shows.
        const QPointF insidePlate(g.cx + tw / 2 + 1.5, y);
        const QPointF beyondPlate(g.cx + tw / 2 + 5, y);
        const double opacity = ring % 2 ? 0.65 : 1.0;
        QVERIFY(isAccent(none, insidePlate, FacePalette::bio(), opacity));
        const QColor under = test::qColorAt(none, insidePlate);
        const QColor bg = FacePalette::bio().background.toQColor();
        const QColor plate(int(std::lround(0.82 * bg.red() + 0.18 * under.red())),
                           int(std::lround(0.82 * bg.green() + 0.18 * under.green())),
                           int(std::lround(0.82 * bg.blue() + 0.18 * under.blue())));
        QVERIFY2(test::colorNear(test::qColorAt(labeled, insidePlate), plate, 6),
                 qPrintable(test::qColorAt(labeled, insidePlate).name() + u' ' + plate.name()));
        QVERIFY(isAccent(labeled, beyondPlate, FacePalette::bio(), opacity));
        // The text's own ink is there, in the text colour.
        const QRect band(int(g.cx - tw / 2), int(y - 4), int(tw), 8);
        QVERIFY(!test::inkBounds(labeled.copy(band), kBackdrop.toQColor(), 60).isEmpty());
    }

    // Wherever the face is offered, the labels that are drawn stand apart, on the
    // canvas and clear of the time; the decade always keeps its label, and a canvas
    // with room keeps all ten.
    void labelsStandApart_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("atLeast");
        QTest::newRow("small widget") << QSize(170, 170) << 2.0 << 3;
        QTest::newRow("medium widget") << QSize(364, 170) << 2.0 << 3;
        QTest::newRow("large widget") << QSize(364, 382) << 2.0 << 5;
        QTest::newRow("16:9") << QSize(1920, 1080) << 1.0 << 10;
        QTest::newRow("portrait") << QSize(1080, 1920) << 1.0 << 10;
    }
    void labelsStandApart()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(int, atLeast);
        FaceEnvironment env = environment(QStringLiteral("labeled"));
        const QList<test::TextInk> texts =
            test::renderFaceTexts(YearFace(), size, marchFirstUTC, env, scale);
        const QString all = test::describeTexts(texts);
        const QRectF canvas(0, 0, size.width() * scale, size.height() * scale);
        QVERIFY2(test::inkOfText(texts, QStringLiteral("DECADE")), qPrintable(all));
        QVERIFY2(texts.size() - 1 >= atLeast, qPrintable(all));
        const QString crowded = test::crowdedTexts(texts, canvas);
        QVERIFY2(crowded.isEmpty(), qPrintable(crowded));
    }

    // On a canvas a hair wide the rings are far thinner than a label: only the
    // decade keeps its label, rather than all ten piled at the centre.
    void hairWideCanvasKeepsOneLabel()
    {
        std::vector<DrawnText> log;
        drawnTextLog() = &log;
        test::renderFaceCorner(YearFace(), QSize(40, 40), SizeF(1e-9, 1e-9), 1, marchFirstUTC,
                               environment(QStringLiteral("labeled")));
        drawnTextLog() = nullptr;
        QStringList labels;
        for (const DrawnText& t : log)
            if (t.text.contains(u'%'))
                labels.append(t.text);
        QCOMPARE(labels.size(), 1);
        QVERIFY2(labels.first().startsWith(QStringLiteral("DECADE")), qPrintable(labels.first()));
    }

    void deterministic()
    {
        const FaceEnvironment env = environment(QStringLiteral("labeled"));
        const Date date = utc("2026-07-14T09:08:07.5Z");
        const QImage a = render(date, env, QSize(640, 400));
        QCOMPARE(test::renderFace(YearFace(), QSize(640, 400), date, env, kBackdrop), a);
        QVERIFY(render(date.addingTimeInterval(1), env, QSize(640, 400)) != a);
    }
};

QTEST_MAIN(TestYearFace)
#include "tst_YearFace.moc"
