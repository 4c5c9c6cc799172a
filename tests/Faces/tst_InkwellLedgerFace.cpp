/*
 * Checks a journal-like clock face whose page gathers entries through the day, from its seed,
 * heading, entry list and weather wording to the drawn picture. The static functions are tested
 * directly: a date gives the day's entries, and a minute of the day selects those that are due.
 * The picture tests render the face, work out the page geometry again from the image size, and
 * sample pixels where a rule, line or shadow should be. They repeat the face's layout fractions,
 * so a change of layout needs matching numbers here. The last test counts text drawing to show
 * that a new minute's page was ready beforehand.
 */
#include "Faces/InkwellLedgerFace.h"
#include "Faces/AheadPicture.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"
#include "Platform/Surface/GraphicsContextPrivate.h"

#include <QTest>

#include <cmath>

using namespace horvex;
using namespace Qt::StringLiterals;
using Entry = InkwellLedgerFace::JournalEntry;

namespace {

using test::utc;

// The face has its own palettes, so the tests start from its first one and read the expected paper
// and text colours back from the same environment. The clock setting is left at its default, and
// the picture tests count on that being local time.
FaceEnvironment environment()
{
    FaceEnvironment env;
    env.palette = InkwellLedgerFace::palettes().first();
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(InkwellLedgerFace(), size, date, env);
}

// Only the temperature and the condition code are filled in; the other fields keep their defaults.
WeatherData weather(double celsius, qint64 code)
{
    WeatherData w;
    w.temperatureC = celsius;
    w.weatherCode = code;
    return w;
}

// Pixels in a rectangle that differ from a colour by more than a tolerance.
int inkIn(const QImage& image, QRect rect, QColor paper, int tolerance = 40)
{
    int n = 0;
    // Clipping to the image keeps pixelColor() within bounds. A rectangle wholly outside becomes
    // empty, the loops do not run, and the count is 0.
    rect = rect.intersected(image.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += test::colorNear(image.pixelColor(x, y), paper, tolerance) ? 0 : 1;
    return n;
}

} // namespace

class TestInkwellLedgerFace : public QObject {
    Q_OBJECT
private slots:
    // The rows that use local time count on this zone. In December it is five hours behind UTC, so
    // 15:00Z is 10:00 on the same day.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = InkwellLedgerFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("inkwell-ledger"));
        QCOMPARE(d.name, QStringLiteral("Inkwell Ledger"));
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.minWidgetTier, WidgetTier::large);
        QStringList ids;
        for (const auto& p : d.customPalettes) {
            ids << p.id;
            QVERIFY(p.isLight);
        }
        // The order of the palettes matters, not just their presence. Comparing the full list
        // first also makes sure that index 1, used below, exists.
        QCOMPARE(ids, (QStringList{"ledger-ivory", "ledger-blue", "ledger-green", "ledger-rose", "ledger-lavender"}));
        QCOMPARE(d.customPalettes[1].faint, d.customPalettes[1].accent.withOpacity(0.19));
    }

    // Each kind must survive the trip to its raw string and back. The string is spelled in camel
    // case, and an unknown spelling such as the hyphenated one gives an empty optional rather than
    // some default kind.
    void entryKinds()
    {
        using K = InkwellLedgerFace::EntryKind;
        for (K k : {K::opening, K::observation, K::goodNews, K::weather, K::aboutTime, K::fieldNote, K::closing})
            QCOMPARE(InkwellLedgerFace::entryKindFromRawValue(InkwellLedgerFace::rawValue(k)), std::optional<K>(k));
        QCOMPARE(InkwellLedgerFace::rawValue(K::goodNews), QStringLiteral("goodNews"));
        QVERIFY(!InkwellLedgerFace::entryKindFromRawValue(QStringLiteral("good-news")));
    }

    // The expected seeds fit year × 372 + month × 31 + day: for 12 December 2026 that is 753672 +
    // 372 + 12 = 754056, and for 1 January 2024 it is 752928 + 31 + 1 = 752960. The seed and the
    // heading must both follow the same calendar day, in UTC or local time.
    void seedsAndHeadings_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<int>("seed");
        QTest::addColumn<QString>("heading");
        QTest::newRow("12 December 2026") << "2026-12-12T15:00:00Z" << false << 754056 << "Saturday, December 12, 2026";
        QTest::newRow("1 January 2024") << "2024-01-01T12:00:00Z" << true << 752960 << "Monday, January 1, 2024";
        // Two in the morning UTC is still the evening before in New York.
        QTest::newRow("UTC moves the day") << "2026-12-13T02:00:00Z" << true << 754057 << "Sunday, December 13, 2026";
        QTest::newRow("local keeps the day") << "2026-12-13T02:00:00Z" << false << 754056 << "Saturday, December 12, 2026";
    }
    void seedsAndHeadings()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(int, seed);
        QFETCH(QString, heading);
        const Date date = utc(instant.toLatin1().constData());
        QCOMPARE(InkwellLedgerFace::daySeed(date, useUTC), seed);
        QCOMPARE(InkwellLedgerFace::dateHeading(date, useUTC), heading);
    }

    // The day's texts are pinned word for word, because the same date must always give the same
    // page. Rewording an entry or changing how the seed picks one will show up here.
    void entriesOfADay()
    {
        const auto e = InkwellLedgerFace::entries(utc("2026-12-12T15:00:00Z"), false, std::nullopt, false);
        QCOMPARE(e.size(), qsizetype(9));
        QList<int> minutes;
        for (const Entry& x : e)
            minutes << x.minuteOfDay;
        // Minutes since midnight, in rising order: 380 is 06:20, 655 is 10:55, 770 is 12:50 and
        // 1305 is 21:45. visibleEntries() and the column tests rely on these times.
        QCOMPARE(minutes, (QList<int>{380, 425, 510, 655, 770, 900, 1030, 1175, 1305}));
        QCOMPARE(e[0].detail, QStringLiteral("Morning light found the edge of the table first."));
        QCOMPARE(e[1].title, QStringLiteral("Someone laughed in the hallway and the whole room softened."));
        // The numbers beside the good news titles go up by four and wrap at sixteen: 9, 13, then
        // 17 - 16 = 1. They fit a start of seed + 1 modulo 16, since 754056 leaves 8; the 2024
        // seed leaves 0 and gives 1, 5, 9.
        QCOMPARE(e[2].title, QStringLiteral("A rooftop becomes a small migration stop"));          // good news 9
        QCOMPARE(e[5].title, QStringLiteral("The corner store starts a pay-it-forward shelf"));   // 13
        QCOMPARE(e[7].title, QStringLiteral("A wetland begins to sound like itself again"));      // 1
        QCOMPARE(e[4].title, QStringLiteral("KEEP GOING"));
        QCOMPARE(e[4].detail, QStringLiteral("AND GO GENTLY"));
        QCOMPARE(e[6].title, QStringLiteral("A small task, finished, made room for a larger breath."));
        QCOMPARE(e[6].detail, QStringLiteral("Evening gathered in the corners before anyone named it."));
        QCOMPARE(e[8].detail, QStringLiteral("The long way home offered one more tree in bloom."));
        QCOMPARE(e[3].eyebrow, QStringLiteral("WEATHER"));
        // Without a reading the entry keeps its place and time and carries this sentence instead,
        // so the page still has nine entries.
        QCOMPARE(e[3].title, QStringLiteral("The page is offline; the sky can speak for itself today."));

        // A second date shows that the choices really follow the seed: the same good news titles
        // turn up in other places.
        const auto n = InkwellLedgerFace::entries(utc("2024-01-01T12:00:00Z"), true, std::nullopt, false);
        QCOMPARE(n[4].title, QStringLiteral("THE RIGHT TIME"));
        QCOMPARE(n[4].detail, QStringLiteral("IS NOW"));
        QCOMPARE(n[2].title, QStringLiteral("A wetland begins to sound like itself again"));  // 1
        QCOMPARE(n[5].title, QStringLiteral("A bus route grows around the people who use it"));  // 5
        QCOMPARE(n[7].title, QStringLiteral("A rooftop becomes a small migration stop"));  // 9

        // Weather changes only the weather entry's eyebrow and title.
        const auto w = InkwellLedgerFace::entries(utc("2026-12-12T15:00:00Z"), false, weather(22.8, 2), false);
        QCOMPARE(w[3].eyebrow, QStringLiteral("WEATHER \u00B7 OPEN-METEO"));
        QCOMPARE(w[3].title, QStringLiteral("23\u00B0C, a partly clouded sky"));
        // Entry 3 is the weather entry, so it is left out here and its unchanged detail is
        // compared separately below.
        for (int i = 0; i < 9; ++i)
            if (i != 3)
                QCOMPARE(w[i], e[i]);
        QCOMPARE(w[3].detail, e[3].detail);
    }

    // The weather entry of a page drawn from a cached reading at each age it reaches offline:
    // an old one says its age, one a day old or more is no reading.
    void weatherEntrySaysItsAge_data()
    {
        QTest::addColumn<double>("age");
        QTest::addColumn<QString>("eyebrow");
        QTest::addColumn<bool>("shown");
        // The shared age cases give three outcomes: a reading too old to show leaves the bare
        // word, a fresh one names its source, and an ageing one puts its age mark where the source
        // was.
        for (const test::ReadingAgeCase& age : test::readingAgeCases())
            QTest::newRow(age.name) << age.seconds
                                    << (!age.shown          ? u"WEATHER"_s
                                        : age.mark.isEmpty() ? u"WEATHER \u00B7 OPEN-METEO"_s
                                                             : u"WEATHER \u00B7 "_s + age.mark)
                                    << age.shown;
    }
    void weatherEntrySaysItsAge()
    {
        QFETCH(double, age);
        QFETCH(QString, eyebrow);
        QFETCH(bool, shown);
        // 11:00 is minute 660, just past the weather entry's 655, so the entry is due and can be
        // looked for in the drawn text.
        const Date date = utc("2026-12-12T16:00:00Z");  // 11:00 in New York: the weather entry is out
        FaceEnvironment env = environment();
        env.data = test::agedSampleData(date, age);
        const QList<test::TextInk> texts = test::renderFaceTexts(InkwellLedgerFace(), QSize(1200, 800), date, env);
        const QString all = test::describeTexts(texts);
        QStringList drawn;
        for (const test::TextInk& t : texts)
            drawn << t.text;
        // The separator in front and the @ behind pin both ends of the eyebrow. Without the @, a
        // search for plain WEATHER would also match the longer forms that name a source or an age.
        QVERIFY2(all.contains(u"  \u00B7  "_s + eyebrow + u"@"_s), qPrintable(all));
        // The offline sentence must appear exactly when the reading is not shown, so a page cannot
        // carry both or neither.
        QCOMPARE(all.contains(u"The page is offline"_s), !shown);
    }

    // The temperature is rounded to a whole degree after any conversion, and the code picks the
    // phrase. Codes from different rain groups, 56, 66 and 82, share one wording.
    void weatherSummary_data()
    {
        QTest::addColumn<double>("celsius");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("fahrenheit");
        QTest::addColumn<QString>("summary");
        QTest::newRow("22.8, 2") << 22.8 << 2 << false << QStringLiteral("23\u00B0C, a partly clouded sky");
        QTest::newRow("clear") << 10.0 << 0 << false << QStringLiteral("10\u00B0C, clear sky");
        QTest::newRow("fog") << 4.0 << 48 << false << QStringLiteral("4\u00B0C, fog moving softly");
        QTest::newRow("freezing drizzle") << 1.0 << 56 << false << QStringLiteral("1\u00B0C, rain in the air");
        QTest::newRow("66") << 1.0 << 66 << false << QStringLiteral("1\u00B0C, rain in the air");
        QTest::newRow("showers") << 12.0 << 82 << false << QStringLiteral("12\u00B0C, rain in the air");
        // 68, 100 and -3 match no named condition and must reach the general phrase instead of
        // being drawn into a neighbouring range.
        QTest::newRow("68") << 1.0 << 68 << false << QStringLiteral("1\u00B0C, changeable weather");
        QTest::newRow("100") << 1.0 << 100 << false << QStringLiteral("1\u00B0C, changeable weather");
        QTest::newRow("negative code") << 1.0 << -3 << false << QStringLiteral("1\u00B0C, changeable weather");
        QTest::newRow("snow") << -4.0 << 86 << false << QStringLiteral("-4\u00B0C, snow passing through");
        QTest::newRow("storm") << 25.0 << 99 << false << QStringLiteral("25\u00B0C, a nearby storm");
        // A value that rounds to zero from below keeps its minus sign, so -0.3 reads as -0.
        QTest::newRow("minus zero") << -0.3 << 0 << false << QStringLiteral("-0\u00B0C, clear sky");
        // The conversion comes first: 22.8 °C is 73.04 °F, which reads 73.
        QTest::newRow("F") << 22.8 << 3 << true << QStringLiteral("73\u00B0F, a partly clouded sky");
        // Exact halves go to the even neighbour, either side of zero.
        QTest::newRow("22.5") << 22.5 << 0 << false << QStringLiteral("22\u00B0C, clear sky");
        QTest::newRow("23.5") << 23.5 << 0 << false << QStringLiteral("24\u00B0C, clear sky");
        QTest::newRow("-2.5") << -2.5 << 0 << false << QStringLiteral("-2\u00B0C, clear sky");
        QTest::newRow("0.5") << 0.5 << 0 << false << QStringLiteral("0\u00B0C, clear sky");
        QTest::newRow("-0.5") << -0.5 << 0 << false << QStringLiteral("-0\u00B0C, clear sky");
        // Only an exact half goes to the even neighbour; the smallest excess rounds up as usual.
        QTest::newRow("just above a half") << 22.500001 << 0 << false << QStringLiteral("23\u00B0C, clear sky");
        // 2.5 °C is exactly 36.5 °F, so the tie arises after conversion and goes to 36.
        QTest::newRow("F exact half") << 2.5 << 0 << true << QStringLiteral("36\u00B0F, clear sky");  // 36.5 °F
    }
    void weatherSummary()
    {
        QFETCH(double, celsius);
        QFETCH(int, code);
        QFETCH(bool, fahrenheit);
        QFETCH(QString, summary);
        QCOMPARE(InkwellLedgerFace::weatherSummary(weather(celsius, code), fahrenheit), summary);
    }

    void visibleEntries_data()
    {
        QTest::addColumn<int>("minuteOfDay");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QList<int>>("minutes");
        // Before the day's first entry is due, that entry is shown anyway, so the page is not
        // blank in the early morning.
        QTest::newRow("before the first") << 100 << 6 << QList<int>{380};
        QTest::newRow("at the first") << 380 << 6 << QList<int>{380};
        QTest::newRow("noon") << 720 << 6 << QList<int>{380, 425, 510, 655};
        // All nine entries are due by now, and the limit drops the oldest: six keeps 655 onwards,
        // eight loses only 380.
        QTest::newRow("late, six") << 1439 << 6 << QList<int>{655, 770, 900, 1030, 1175, 1305};
        QTest::newRow("late, eight") << 1439 << 8 << QList<int>{425, 510, 655, 770, 900, 1030, 1175, 1305};
        // A limit below one is treated as one, which leaves the latest entry.
        QTest::newRow("maximum zero keeps one") << 1439 << 0 << QList<int>{1305};
    }
    void visibleEntries()
    {
        QFETCH(int, minuteOfDay);
        QFETCH(int, maximum);
        QFETCH(QList<int>, minutes);
        const auto all = InkwellLedgerFace::entries(utc("2026-12-12T15:00:00Z"), false, std::nullopt, false);
        QList<int> got;
        for (const Entry& e : InkwellLedgerFace::visibleEntries(all, minuteOfDay, maximum))
            got << e.minuteOfDay;
        QCOMPARE(got, minutes);
        // With no entries at all there is no first one to fall back on, so the result is empty.
        QVERIFY(InkwellLedgerFace::visibleEntries({}, 600, 3).isEmpty());
    }

    // A wide page splits five or more entries into two columns; fewer, a portrait
    // page or a widget keep one column, so the right half of the content stays bare.
    void columns_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("localTime");  // New York, 12 December 2026
        QTest::addColumn<bool>("widget");
        QTest::addColumn<bool>("twoColumns");
        // The time strings are put in front of a Z below, so they are UTC. 17:49 is 12:49 in New
        // York with four entries due, and 17:50 is 12:50, minute 770, when the fifth arrives.
        // 23:59 is 18:59 there, with seven due.
        QTest::newRow("wide, 12:49 (four due)") << QSize(1200, 800) << "17:49" << false << false;
        QTest::newRow("wide, 12:50 (five due)") << QSize(1200, 800) << "17:50" << false << true;
        QTest::newRow("wide, late") << QSize(1200, 800) << "23:59" << false << true;
        QTest::newRow("portrait, late") << QSize(800, 1000) << "23:59" << false << false;
        QTest::newRow("wide widget, late") << QSize(700, 330) << "23:59" << true << false;
    }
    void columns()
    {
        QFETCH(QSize, size);
        QFETCH(QString, localTime);
        QFETCH(bool, widget);
        QFETCH(bool, twoColumns);
        FaceEnvironment env = environment();
        env.widgetRendering = widget;
        const Date date = utc(QStringLiteral("2026-12-12T%1:00Z").arg(localTime).toLatin1().constData());
        const QImage image = render(size, date, env);
        const double W = size.width(), H = size.height();
        // The page rectangle P and the content rectangle C are rebuilt from the image size. At
        // 1200 by 800 the margin e is 36, so P is 1128 by 728 and C starts about 76 pixels below
        // its top.
        const double e = std::min(W, H) * (widget ? 0.025 : 0.045);
        const QRectF P(e, e, W - 2 * e, H - 2 * e);
        const double T = P.height() * (widget ? 0.12 : 0.105), B = P.height() * (widget ? 0.11 : 0.09);
        const QRectF C(P.left() + 0.075 * P.width(), P.top() + T, 0.87 * P.width(), P.height() - T - B);
        const QColor paper = env.palette.background.toQColor();
        // Two columns are parted by a faint rule down the page's middle: look for it
        // between the first two ruled lines, clear of the heading.
        const double g = std::max(24.0, P.height() / 12);
        // At 1200 by 800, g is about 60.7, so the sampled row is 66, half a line spacing below the
        // page's top at 36.
        const int y = int(P.top() + 0.5 * g);
        const int midX = int(P.center().x());
        const QColor onRule = image.pixelColor(midX, y);
        // The rule is faint, so it is judged against paper six pixels away on the same row instead
        // of a fixed colour. A summed channel difference of 6 or more counts as a rule.
        const QColor beside = image.pixelColor(midX + 6, y);
        const int contrast = std::abs(onRule.red() - beside.red()) + std::abs(onRule.green() - beside.green())
            + std::abs(onRule.blue() - beside.blue());
        QVERIFY2((contrast >= 6) == twoColumns, qPrintable(QString::number(contrast)));
        // The left column is always written.
        QVERIFY(inkIn(image, QRect(int(C.left()), int(C.top()), int(0.3 * C.width()), int(C.height())), paper, 60) > 200);
    }

    // The minute line grows across each minute; reduced motion and widgets keep it full.
    void minuteLine_data()
    {
        // The widget row is taken ten seconds into the minute, where a moving line would reach
        // only a sixth of its length, and the reduced motion row at second zero, where it would
        // have none.
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<bool>("widget");
        QTest::addColumn<double>("fraction");
        QTest::newRow("start of a minute") << "2026-12-12T20:00:00Z" << false << false << 0.0;
        QTest::newRow("half a minute") << "2026-12-12T20:00:30Z" << false << false << 0.5;
        QTest::newRow("reduced motion") << "2026-12-12T20:00:00Z" << true << false << 1.0;
        QTest::newRow("widget") << "2026-12-12T20:00:10Z" << false << true << 1.0;
    }
    void minuteLine()
    {
        QFETCH(QString, instant);
        QFETCH(bool, reducedMotion);
        QFETCH(bool, widget);
        QFETCH(double, fraction);
        FaceEnvironment env = environment();
        env.reducedMotion = reducedMotion;
        env.widgetRendering = widget;
        const QSize size(900, 900);
        const QImage image = render(size, utc(instant.toLatin1().constData()), env);
        const double e = 900 * (widget ? 0.025 : 0.045);
        const QRectF P(e, e, 900 - 2 * e, 900 - 2 * e);
        const double B = P.height() * (widget ? 0.11 : 0.09);
        // For the 900-pixel page without the widget margins this gives row 824, a line starting at
        // about x = 200 and a full length of about 614, so at half a minute it should end near
        // 507.
        const double Y = P.bottom() - 0.48 * B;
        const double x0 = P.left() + 0.075 * P.width() + 0.12 * P.width();
        const double length = 0.87 * P.width() - 0.12 * P.width();
        const QColor paper = env.palette.background.toQColor();
        // The last lit pixel along the line's row.
        int last = -1;
        // The scan runs on almost to the page's right edge, past the line's full length, so a line
        // that is too long is caught as well as one that is too short.
        for (int x = int(x0) + 2; x < int(P.right()) - 2; ++x)
            if (!test::colorNear(image.pixelColor(x, int(Y)), paper, 40))
                last = x;
        // At the start of a minute there may be no ink at all, leaving last at -1, or a dot at the
        // very start; both pass. Otherwise the end must be within four pixels of its place.
        if (fraction == 0)
            QVERIFY2(last < x0 + 4, qPrintable(QString::number(last)));
        else
            QVERIFY2(std::abs(last - (x0 + length * fraction)) < 4, qPrintable(QString::number(last)));
    }

    // Shadow under the page except in widgets; vibrant turns the page black.
    void paperAndDesk_data()
    {
        QTest::addColumn<bool>("widget");
        QTest::addColumn<bool>("vibrant");
        QTest::newRow("page") << false << false;
        QTest::newRow("widget") << true << false;
        QTest::newRow("vibrant") << false << true;
    }
    void paperAndDesk()
    {
        QFETCH(bool, widget);
        QFETCH(bool, vibrant);
        FaceEnvironment env = environment();
        env.widgetRendering = widget;
        env.vibrant = vibrant;
        const QImage image = render(QSize(800, 600), utc("2026-12-12T20:00:00Z"), env);
        // In vibrant mode the colours on the page are those of the palette's vibrant-safe form, so
        // the expected values must come from it and not from the palette that was set.
        const FacePalette palette = vibrant ? env.palette.vibrantSafe() : env.palette;
        const double e = 600 * (widget ? 0.025 : 0.045);
        // The page.
        QVERIFY(test::colorNear(image.pixelColor(400, int(e) + 3), palette.background.toQColor(), 1));
        // The desk at the corner: text colour at 0.12.
        const QColor desk = image.pixelColor(1, 1);
        QVERIFY(test::colorNear(desk, palette.text.withOpacity(0.12).toQColor(), 2));
        // Just under the page's foot the shadow darkens the desk, unless drawn as a widget.
        const QColor under = image.pixelColor(400, int(600 - e + 0.3 * e));
        // The sample is compared with the desk's own corner, so only a difference within the same
        // picture counts as shadow.
        const bool shadowed = !test::colorNear(under, desk, 3);
        QCOMPARE(shadowed, !widget);
    }

    // The limit lies between a shorter side of 2, where nothing is drawn, and 3, where the face
    // draws. The long thin sizes check that extreme proportions do not stop it.
    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("0x0") << QSize(0, 0) << false;
        QTest::newRow("2x500") << QSize(2, 500) << false;
        QTest::newRow("500x2") << QSize(500, 2) << false;
        QTest::newRow("3x3") << QSize(3, 3) << true;
        QTest::newRow("3000x200") << QSize(3000, 200) << true;
        QTest::newRow("200x3000") << QSize(200, 3000) << true;
    }
    void degenerateSizes()
    {
        QFETCH(QSize, size);
        QFETCH(bool, drawn);
        const QImage image = render(size, utc("2026-12-12T23:00:00Z"), environment());
        if (size.isEmpty())
            return;
        // The corner pixel belongs to the desk, so it is covered whenever the face draws at all;
        // zero alpha there means that nothing was painted.
        QCOMPARE(image.pixelColor(0, 0).alpha() > 0, drawn);
    }

    void deterministic()
    {
        FaceEnvironment env = environment();
        env.data = ScreenData::mock();
        // Half a second into the minute the line has just begun to grow, so this compares a moving
        // state and not only a resting one.
        const Date date = utc("2026-12-12T23:00:00.500Z");
        render(QSize(1200, 800), date, env);
        QCOMPARE(render(QSize(1200, 800), date, env), render(QSize(1200, 800), date, env));
    }

    // A running face has the coming minute's page made on a worker in the minute's last seconds:
    // the minute's first frame draws no text, only lays the page and the minute's line, and shows
    // the picture a face drawing only that instant shows (each on a thread of its own, which keeps
    // nothing other tests left). A plain minute, the minute an entry comes, the day's turn (a new
    // heading and a new day's entries), and a stale weather reading whose age reads on the page.
    void theComingMinutesPageIsMadeAhead_data()
    {
        QTest::addColumn<QString>("turn");
        QTest::addColumn<bool>("staleWeather");
        // New York is already on summer time on these dates, four hours behind UTC. 14:37Z is
        // 10:37, between the entries of 08:30 and 10:55, and 04:00Z is midnight.
        QTest::newRow("a plain minute") << u"2026-03-11T14:37:00Z"_s << false;
        QTest::newRow("an entry comes") << u"2026-03-11T12:30:00Z"_s << false;  // 08:30 in New York
        QTest::newRow("the day turns") << u"2026-03-12T04:00:00Z"_s << false;
        QTest::newRow("a stale reading") << u"2026-03-11T15:00:00Z"_s << true;  // 11:00, the weather entry out
    }
    void theComingMinutesPageIsMadeAhead()
    {
        QFETCH(QString, turn);
        QFETCH(bool, staleWeather);
        const Date first = utc(qPrintable(turn));
        FaceEnvironment env = environment();
        // The extra twenty seconds keep the reading past three hours old during the second before
        // the turn too, so its age does not change within the run.
        if (staleWeather)
            env.data = test::agedSampleData(first, 3 * 3600 + 20);  // "3 H AGO" on the weather entry
        const QSize size(960, 540);
        // The lambda below fills this in through its reference capture; starting at -1 keeps a
        // count that was never taken from looking like zero.
        qint64 textsOnTheTurn = -1;
        const QImage running = test::renderOnFreshThread([&] {
            // Thirty frames at a thirtieth of a second apart cover the last second before the
            // turn, as a running face would draw them.
            for (int i = 30; i >= 1; --i)
                render(size, first.addingTimeInterval(-i / 30.0), env);
            // The order matters here: the workers must finish before the turn's frame is drawn, or
            // it could find no page ready. Clearing the counters after the wait leaves only that
            // frame's own text in the count.
            aheadpicture::waitForWorkers();
            surfaceStats() = {};
            QImage image = render(size, first, env);
            textsOnTheTurn = surfaceStats().textDrawn;
            return image;
        });
        QCOMPARE(textsOnTheTurn, 0);
        // The other picture comes from a thread that has drawn no earlier frames, so equality
        // shows that preparing the page ahead changes nothing that can be seen.
        QCOMPARE(running, test::renderOnFreshThread([&] { return render(size, first, env); }));
    }
};

QTEST_MAIN(TestInkwellLedgerFace)
#include "tst_InkwellLedgerFace.moc"
