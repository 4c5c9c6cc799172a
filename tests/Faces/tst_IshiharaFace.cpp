#include "Faces/IshiharaFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;
using namespace Qt::StringLiterals;

namespace {

using test::utc;
using PlateType = IshiharaFace::PlateType;

constexpr double pi = std::numbers::pi;

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = FacePalette::vermilionPlate();
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(IshiharaFace(), size, date, env);
}

struct Lab {
    double L, a, b;
};

// sRGB pixel to CIE Lab (D65), the inverse of what the plate's colours went through.
Lab toLab(QColor c)
{
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double r = linear(c.redF()), g = linear(c.greenF()), b = linear(c.blueF());
    const double X = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double Y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double Z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const auto f = [](double t) { return t > 0.008856451679035631 ? std::cbrt(t) : t / 0.12841854934601665 + 4.0 / 29; };
    return {116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
}

// Whether a colour lies in a colour box, allowing for 8-bit rounding.
bool inBox(const Lab& lab, const IshiharaFace::LabBox& box)
{
    constexpr double slack = 2.5;
    return std::abs(lab.L - box.L) <= box.LR / 2 + slack && std::abs(lab.a - box.a) <= box.aR / 2 + slack &&
           std::abs(lab.b - box.b) <= box.bR / 2 + slack;
}

QPoint alongHand(QPointF c, double angle, double distance)
{
    return QPointF(c.x() + distance * std::sin(angle), c.y() - distance * std::cos(angle)).toPoint();
}

} // namespace

class TestIshiharaFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = IshiharaFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("ishihara"));
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QStringList variants;
        for (const FaceVariant& v : d.variants)
            variants << v.id;
        QCOMPARE(variants, (QStringList{"mixed", "protan", "deutan", "tritan"}));
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"vermilion-plate", "botanical-plate", "paper"}));
    }

    // The generator is the published Mulberry32, bit for bit.
    void generator()
    {
        IshiharaFace::Mulberry32 zero(0);
        QCOMPARE(zero.next(), 0.26642920868471265);
        QCOMPARE(zero.next(), 0.0003297457005828619);
        QCOMPARE(zero.next(), 0.2232720274478197);
        IshiharaFace::Mulberry32 day(20260101);
        QCOMPARE(day.next(), 0.2559139896184206);
        QCOMPARE(day.next(), 0.5929048631805927);
    }

    void seed()
    {
        // Minute index 28576275, R = 368.
        QCOMPARE(IshiharaFace::plateSeed(utc("2024-05-01T15:15:40Z"), 368.0), 28584052u);
        QCOMPARE(IshiharaFace::plateSeed(utc("2024-05-01T15:15:00Z"), 367.6), 28584052u);
        QVERIFY(IshiharaFace::plateSeed(utc("2024-05-01T15:16:00Z"), 368.0) != 28584052u);
    }

    void labToSRGB_data()
    {
        QTest::addColumn<double>("L");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("green");
        QTest::addColumn<double>("blue");
        QTest::newRow("protan figure") << 65.0 << -39.0 << -3.0 << 0.12674500233478264 << 0.6910107289251253
                                       << 0.6349627406002664;
        QTest::newRow("protan field") << 65.0 << 45.0 << 5.0 << 0.9160757934887397 << 0.48597558848413586
                                      << 0.5906682608351994;
        QTest::newRow("tritan figure") << 50.0 << -23.0 << 53.0 << 0.4129869347566344 << 0.5010793396148409
                                       << 0.02991159266147447;
        QTest::newRow("white") << 100.0 << 0.0 << 0.0 << 1.0 << 1.0 << 1.0;
        QTest::newRow("black") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    }
    void labToSRGB()
    {
        QFETCH(double, L);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, red);
        QFETCH(double, green);
        QFETCH(double, blue);
        double r = -1, g = -1, bl = -1;
        IshiharaFace::labToSRGB(L, a, b, r, g, bl);
        QVERIFY(std::abs(r - red) < 1e-4 && std::abs(g - green) < 1e-4 && std::abs(bl - blue) < 1e-4);
    }

    // The numeral stands upright and centred by its ink; two characters are set smaller.
    void digitMask()
    {
        const int n = 400;
        const auto mask = IshiharaFace::digitMask(n, QStringLiteral("7"));
        int top = n, bottom = -1, left = n, right = -1;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (mask[size_t(i * n + j)]) {
                    top = std::min(top, i);
                    bottom = std::max(bottom, i);
                    left = std::min(left, j);
                    right = std::max(right, j);
                }
        QVERIFY(bottom > top);
        QVERIFY(std::abs((top + bottom) / 2.0 - n / 2.0) <= 2);
        QVERIFY(std::abs((left + right) / 2.0 - n / 2.0) <= 2);
        // A 7's bar is at the top: its first ink row is far wider than its last.
        const auto rowInk = [&](int i) {
            int count = 0;
            for (int j = 0; j < n; ++j)
                count += mask[size_t(i * n + j)];
            return count;
        };
        QVERIFY(rowInk(top + 2) > 3 * rowInk(bottom - 2));

        const auto share = [&](const QString& text) {
            const auto m = IshiharaFace::digitMask(n, text);
            return double(std::count(m.begin(), m.end(), true)) / double(m.size());
        };
        // "12" at 0.42 n is shorter than a single "8" at 0.62 n; both have ink.
        const double twelve = share(QStringLiteral("12"));
        QVERIFY(twelve > 0.02);
        QVERIFY(share(QStringLiteral("8")) > twelve);
        QCOMPARE(IshiharaFace::digitMask(0, QStringLiteral("1")).size(), size_t(1));
    }

    // The plate is the same all minute on one canvas and changes with the minute or the canvas.
    void plateRegeneration()
    {
        const QSizeF size(800, 800);
        const auto a = IshiharaFace::makePlate(utc("2024-05-01T15:15:05Z"), true, std::nullopt, size);
        const auto b = IshiharaFace::makePlate(utc("2024-05-01T15:15:55Z"), true, std::nullopt, size);
        const auto next = IshiharaFace::makePlate(utc("2024-05-01T15:16:00Z"), true, std::nullopt, size);
        const auto wider = IshiharaFace::makePlate(utc("2024-05-01T15:15:05Z"), true, std::nullopt, QSizeF(820, 820));
        QVERIFY(a.dots.size() > 500);
        QCOMPARE(a.dots.size(), b.dots.size());
        for (size_t i = 0; i < a.dots.size(); ++i)
            QVERIFY(a.dots[i].x == b.dots[i].x && a.dots[i].red == b.dots[i].red);
        QVERIFY(next.dots.size() != a.dots.size() || next.dots[1].x != a.dots[1].x);
        QVERIFY(wider.dots.size() != a.dots.size() || wider.dots[1].x != a.dots[1].x);
        // Dots stay within R - 1 and never overlap.
        for (const auto& d : a.dots)
            QVERIFY(std::hypot(d.x - 400, d.y - 400) + d.r <= a.radius - 1 + 1e-9);
        QCOMPARE(a.number, QStringLiteral("3"));
    }

    // Asking for a type keeps the first draw, so the dots sit where mixed mode puts them.
    void typesShareTheLayout()
    {
        const QSizeF size(600, 600);
        const Date date = utc("2024-05-01T09:41:00Z");
        const auto mixed = IshiharaFace::makePlate(date, true, std::nullopt, size);
        IshiharaFace::Mulberry32 rng(IshiharaFace::plateSeed(date, 0.46 * 600));
        const double u = rng.next();
        const PlateType resolved = u < 0.45 ? PlateType::deutan : (u < 0.82 ? PlateType::protan : PlateType::tritan);
        QCOMPARE(mixed.type, resolved);
        for (PlateType type : {PlateType::protan, PlateType::deutan, PlateType::tritan}) {
            const auto plate = IshiharaFace::makePlate(date, true, type, size);
            QCOMPARE(plate.type, type);
            QCOMPARE(plate.dots.size(), mixed.dots.size());
            for (size_t i = 0; i < plate.dots.size(); ++i)
                QVERIFY(plate.dots[i].x == mixed.dots[i].x && plate.dots[i].r == mixed.dots[i].r &&
                        plate.dots[i].isFigure == mixed.dots[i].isFigure);
        }
    }

    // Readability on pixels: inside the vignette-free middle, the dots on the
    // numeral show the figure colours of the plate's type and the field dots the
    // field colours, for every type.
    void figureAndFieldColours_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("instant");
        QTest::newRow("protan 8") << "protan" << "2024-05-01T08:20:00Z";
        QTest::newRow("deutan 12") << "deutan" << "2024-05-01T12:20:00Z";
        QTest::newRow("tritan 4") << "tritan" << "2024-05-01T04:20:00Z";
    }
    void figureAndFieldColours()
    {
        QFETCH(QString, variant);
        QFETCH(QString, instant);
        const QSize size(900, 900);
        const Date date = utc(instant.toLatin1().constData());
        FaceEnvironment env = environment();
        env.variantID = variant;
        env.reducedMotion = true;
        const QImage image = render(size, date, env);
        const PlateType type = variant == "protan" ? PlateType::protan
                               : variant == "deutan" ? PlateType::deutan
                                                     : PlateType::tritan;
        const auto plate = IshiharaFace::makePlate(date, true, type, QSizeF(size));
        const IshiharaFace::Pair& pair = IshiharaFace::pair(type);
        int figure = 0, figureOK = 0, field = 0, fieldOK = 0, crossed = 0;
        for (const auto& dot : plate.dots) {
            if (std::hypot(dot.x - plate.center.x(), dot.y - plate.center.y()) + dot.r > 0.5 * plate.radius)
                continue;
            const Lab lab = toLab(image.pixelColor(QPointF(dot.x, dot.y).toPoint()));
            if (dot.isFigure) {
                ++figure;
                figureOK += inBox(lab, pair.fg);
                crossed += inBox(lab, pair.bg);
            } else {
                ++field;
                fieldOK += inBox(lab, pair.bg);
                crossed += inBox(lab, pair.fg);
            }
        }
        QVERIFY2(figure >= 15 && field >= 15, qPrintable(QStringLiteral("%1 figure, %2 field").arg(figure).arg(field)));
        // The hands and hub cover a few dots; everything else is in its own box.
        QVERIFY2(figureOK >= 0.85 * figure, qPrintable(QStringLiteral("%1 of %2").arg(figureOK).arg(figure)));
        QVERIFY2(fieldOK >= 0.85 * field, qPrintable(QStringLiteral("%1 of %2").arg(fieldOK).arg(field)));
        QCOMPARE(crossed, 0);
    }

    // The hands show the time given, local or UTC; the second hand is the accent
    // and goes away under reduced motion.
    void hands_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<double>("hours");    // 0..12, with the minutes
        QTest::addColumn<double>("minutes");  // 0..60, with the seconds
        QTest::addColumn<int>("second");
        QTest::newRow("utc vermilion") << "2024-05-01T03:10:40Z" << true << "vermilion-plate" << 3 + 10 / 60.0 + 40 / 3600.0
                                       << 10 + 40 / 60.0 << 40;
        // 15:40:20 UTC is 11:40:20 in New York.
        QTest::newRow("local botanical") << "2024-05-01T15:40:20Z" << false << "botanical-plate"
                                         << 11 + 40 / 60.0 + 20 / 3600.0 << 40 + 20 / 60.0 << 20;
        QTest::newRow("utc paper") << "2024-05-01T18:25:05Z" << true << "paper" << 6 + 25 / 60.0 + 5 / 3600.0
                                   << 25 + 5 / 60.0 << 5;
    }
    void hands()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QString, palette);
        QFETCH(double, hours);
        QFETCH(double, minutes);
        QFETCH(int, second);
        const QSize size(800, 800);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        env.palette = FacePalette::by(palette);
        const Date date = utc(instant.toLatin1().constData());
        const QImage image = render(size, date, env);
        const QPointF c(400, 400);
        const double R = 0.46 * 800;
        const QColor text = env.palette.text.toQColor(), accent = env.palette.accent.toQColor();
        QVERIFY(test::colorNear(image.pixelColor(alongHand(c, 2 * pi * hours / 12, 0.42 * R)), text, 3));
        QVERIFY(test::colorNear(image.pixelColor(alongHand(c, 2 * pi * minutes / 60, 0.72 * R)), text, 3));
        const QPoint secondTip = alongHand(c, 2 * pi * second / 60, 0.8 * R);
        QVERIFY(test::colorNear(image.pixelColor(secondTip), accent, 8));
        env.reducedMotion = true;
        QVERIFY(!test::colorNear(render(size, date, env).pixelColor(secondTip), accent, 8));
    }

    void variantsFallBackToMixed()
    {
        const QSize size(400, 400);
        const Date date = utc("2024-05-01T09:41:00Z");
        FaceEnvironment env = environment();
        const QImage mixed = render(size, date, env);
        for (const char* id : {"mixed", "unknown"}) {
            env.variantID = QString::fromLatin1(id);
            QCOMPARE(render(size, date, env), mixed);
        }
    }

    // In the plates' own palettes the minute hand reads against whatever lies beside
    // it, dots or the dark backing between them: across the hand, its strongest pixel
    // stands at least 3:1 from the plate on either side, all along its length.
    void handsReadOverDotsAndBacking_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::newRow("vermilion") << QStringLiteral("vermilion-plate");
        QTest::newRow("botanical") << QStringLiteral("botanical-plate");
        QTest::newRow("paper") << QStringLiteral("paper");
    }
    void handsReadOverDotsAndBacking()
    {
        QFETCH(QString, palette);
        const QSize size(800, 800);
        FaceEnvironment env = environment();
        env.palette = FacePalette::by(palette);
        env.reducedMotion = true;  // no second hand over the minute hand
        // At ten o'clock the minute hand stands straight up from the centre.
        const QImage image = render(size, utc("2024-05-01T10:00:00Z"), env);
        const double R = 0.46 * 800;
        const int cx = 400;
        const int handHalf = int(std::ceil(0.03 * R));
        const int beside = int(std::ceil(0.06 * R));
        int rows = 0, weak = 0;
        for (int y = int(400 - 0.75 * R); y < int(400 - 0.2 * R); ++y) {
            ++rows;
            double worst = 21;
            for (const int side : {-1, 1}) {
                const QColor plate = image.pixelColor(cx + side * beside, y);
                double best = 1;
                for (int x = cx - handHalf; x <= cx + handHalf; ++x)
                    best = std::max(best, test::contrastRatio(image.pixelColor(x, y), plate));
                worst = std::min(worst, best);
            }
            if (worst < 3)
                ++weak;
        }
        QVERIFY2(weak == 0, qPrintable(QStringLiteral("%1 of %2 rows under 3:1").arg(weak).arg(rows)));
    }

    void vibrant()
    {
        FaceEnvironment env = environment();
        env.vibrant = true;
        const QImage image = render(QSize(400, 400), utc("2024-05-01T09:41:00Z"), env);
        QCOMPARE(image.pixelColor(2, 2), QColor(0, 0, 0));
        // The hub is white around the white centre dot.
        QVERIFY(test::colorNear(image.pixelColor(200 + 5, 200), QColor(255, 255, 255), 3));
    }

    // A tiny plate has no dots but keeps its backing, hands and hub; nothing breaks at odd sizes.
    void smallAndDegenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dots");
        QTest::newRow("0x0") << QSize(0, 0) << false;
        QTest::newRow("1x1") << QSize(1, 1) << false;
        QTest::newRow("6x6") << QSize(6, 6) << false;
        QTest::newRow("40x40") << QSize(40, 40) << true;
        QTest::newRow("3000x200") << QSize(3000, 200) << true;
    }
    void smallAndDegenerateSizes()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dots);
        const Date date = utc("2024-05-01T09:41:00Z");
        const QImage image = render(size, date, environment());
        QCOMPARE(image.size(), size);
        QCOMPARE(IshiharaFace::makePlate(date, true, std::nullopt, QSizeF(size)).dots.empty(), !dots);
        if (size.width() == 3000)
            QCOMPARE(image.pixelColor(100, 100), environment().palette.background.toQColor());
    }

    // A running face has the coming minute's plate made ahead: the minute's first frame
    // shows the same picture a face drawing only that instant does (on a thread of its
    // own, which keeps no picture), across the turn of the hour, in local time and before 1970.
    void preparedPlateIsTheMinutesOwn_data()
    {
        QTest::addColumn<QString>("turn");
        QTest::addColumn<bool>("useUTC");
        QTest::newRow("hour turns, UTC") << u"2024-05-01T15:00:00Z"_s << true;
        QTest::newRow("local time") << u"2024-05-01T15:17:00Z"_s << false;
        // Minutes before 1970 are counted toward zero: this one begins just after 23:58:00.
        QTest::newRow("before 1970") << u"1969-12-31T23:58:00.010Z"_s << true;
    }

    void preparedPlateIsTheMinutesOwn()
    {
        QFETCH(QString, turn);
        QFETCH(bool, useUTC);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        const Date first = utc(turn.toLatin1().constData());
        const QSize size(420, 300);
        for (int i = 3; i >= 1; --i)
            render(size, first.addingTimeInterval(-i / 30.0), env);
        const QImage running = render(size, first, env);

        QCOMPARE(running, test::renderOnFreshThread([&] { return render(size, first, env); }));
        // And it is the new minute's own plate: the dots of the inner disc (clear of the
        // vignette) show their colours at their centres, but where the hands cross them.
        const IshiharaFace::Plate plate = IshiharaFace::makePlate(first, useUTC, std::nullopt, QSizeF(size));
        int inner = 0;
        int shown = 0;
        for (const IshiharaFace::Dot& dot : plate.dots) {
            if (dot.r < 3 || std::hypot(dot.x - plate.center.x(), dot.y - plate.center.y()) > 0.45 * plate.radius)
                continue;
            ++inner;
            const QColor colour = Color(dot.red, dot.green, dot.blue).toQColor();
            shown += test::colorNear(test::qColorAt(running, QPointF(dot.x, dot.y)), colour, 3) ? 1 : 0;
        }
        QVERIFY(inner > 20);
        QVERIFY2(shown >= 0.85 * inner, qPrintable(u"%1 of %2 dots"_s.arg(shown).arg(inner)));
    }

    void deterministic()
    {
        const Date date = utc("2024-05-01T10:20:30Z");
        render(QSize(500, 500), date, environment());
        QCOMPARE(render(QSize(500, 500), date, environment()), render(QSize(500, 500), date, environment()));
    }
};

QTEST_MAIN(TestIshiharaFace)
#include "tst_IshiharaFace.moc"
