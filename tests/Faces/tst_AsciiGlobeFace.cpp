/*
 * Checks the ASCII globe clock face at two levels. Static helpers that work out the land mask, the
 * turning phase, the character frame, city times, offsets and the date line are compared with
 * exact values; the drawn face is compared as pixels or as a list of its texts. The layout tests
 * repeat the face's placement formulas, draw the expected strings on an empty image and match
 * regions through sameInk, so formulas here and in the face have to change together. Expected city
 * lists rely on the order SF to SYD. The large clock reads UTC although the test process runs in
 * another zone.
 */
#include "Faces/AsciiGlobeFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;

namespace {

using test::utc;

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.palette = FacePalette::mono();
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(AsciiGlobeFace(), size, date, env);
}

// The expected drawings need the very font the face uses; size, weight and the monospaced design
// all affect the glyph pixels.
Font mono(double size, FontWeight weight) { return Font::system(size, weight, FontDesign::monospaced); }

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// Two drawings of the same text agree up to the glyph rasteriser's rounding (a
// glyph drawn before it is cached is antialiased a little differently).
bool sameInk(const QImage& a, const QImage& b)
{
    // Images of different sizes are unequal at once, which also keeps the loops below from reading
    // outside the second image. After that one pixel beyond the tolerance of 24 is enough to fail,
    // and the count is logged to show whether a failure is a stray pixel or a misplaced text.
    if (a.size() != b.size())
        return false;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!test::colorNear(a.pixelColor(x, y), b.pixelColor(x, y), 24))
                ++differing;
    if (differing > 0)
        qWarning("%d pixels differ", differing);
    return differing == 0;
}

const QString kDot = QString(QChar(0x00B7));

} // namespace

class TestAsciiGlobeFace : public QObject {
    Q_OBJECT
private slots:
    // With New York as the local zone, a helper that used local time where UTC is meant would give
    // visibly different hours and, near midnight, a different day.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptorAndTables()
    {
        const FaceDescriptor& d = AsciiGlobeFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("ascii-globe"));
        QCOMPARE(d.name, QStringLiteral("ASCII World Clock"));
        QCOMPARE(d.blurb, QStringLiteral("A globe, a clock, and nostalgia."));
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.minWidgetTier, WidgetTier::large);
        QStringList ids;
        for (const FacePalette& p : d.customPalettes)
            ids << p.id;
        QCOMPARE(ids, (QStringList{"mono", "bio", "sodium"}));
        // The ramp is joined into one string so that its order and repeats are compared too: three
        // blanks, the dot, the dash, plus, equals and two hashes, nine entries in all.
        QString ramp;
        for (QChar c : AsciiGlobeFace::asciiRamp())
            ramp += c;
        QCOMPARE(ramp, QStringLiteral("   \u00B7\u2014+=##"));
        QStringList names;
        for (const auto& c : AsciiGlobeFace::cities())
            names << c.name;
        // The order is part of the contract: cityTimes and fullLayoutTexts list their expected
        // values by position, with SYD last at index 7.
        QCOMPARE(names, (QStringList{"SF", "CHI", "NYC", "LDN", "BER", "DXB", "TYO", "SYD"}));
    }

    // The mask's fixed rows and its share of land, read back through isLand at
    // every cell's centre.
    void landMask()
    {
        // The globe is read as 60 rows by 120 columns of 3 degree cells, from north to south and
        // from west to east. Sampling at centres, such as latitude 88.5 for row 0 and longitude
        // -178.5 for column 0, stays 1.5 degrees away from any cell edge, so rounding cannot pick
        // a neighbour.
        QStringList rows;
        int land = 0;
        for (int i = 0; i < 60; ++i) {
            QString row;
            for (int j = 0; j < 120; ++j) {
                const bool l = AsciiGlobeFace::isLand(90 - 3 * i - 1.5, -180 + 3 * j + 1.5);
                row += l ? '#' : '.';
                land += l;
            }
            rows << row;
        }
        // The total of 7200 cells covers the rows that are not spelled out below: an edit to the
        // mask that adds or removes land shows here, even in a row with no check of its own.
        QCOMPARE(land, 3140);
        for (int i : {0, 1, 49, 50})
            QCOMPARE(rows[i], QString(120, '.'));
        // Row 51 is centred on latitude -64.5, so from there to the south pole the mask is solid
        // land; these nine rows account for 1080 of the land cells.
        for (int i = 51; i < 60; ++i)
            QCOMPARE(rows[i], QString(120, '#'));
        // Row 30 is centred on latitude -1.5. Longitude 20 falls in column (20 + 180) / 3 = 66,
        // which is land, and longitude 0 in column 60, which is water; isLandPoints and
        // frameCentre build on these two cells.
        QCOMPARE(rows[30], QStringLiteral(".................................###############...............###########......."
                                          "...........###.######.#######.........."));
        // Row 13 is centred on latitude 49.5. The lone land cell near its end is column 107,
        // longitude 142.5, with water in column 106 beside it.
        QCOMPARE(rows[13], QStringLiteral(".............#############################.................#####################"
                                          "#####################......#............"));
    }

    void isLandEdges_data()
    {
        // Each row names a point on or past the map's edge and a point inside the cell it has to
        // share. By plain division latitude -90 gives row 180 / 3 = 60 and longitude 180 gives
        // column 120, both one past the end, so they have to be held to 59 and 119.
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("sameAsLat");  // the cell it must agree with
        QTest::addColumn<double>("sameAsLon");
        QTest::newRow("lat 90 is row 0") << 90.0 << 10.0 << 88.5 << 10.0;
        QTest::newRow("lat -90 is row 59") << -90.0 << 10.0 << -88.5 << 10.0;
        QTest::newRow("lat beyond the pole clamps") << -95.0 << 10.0 << -88.5 << 10.0;
        // Only land or water can be compared, so one row could agree by chance. Twenty rows are
        // tried, which gives a wrap from column 119 to column 0 more chances to show as a
        // difference.
        for (int row = 0; row < 60; row += 3) {
            const double lat = 90 - 3 * row - 1.5;
            QTest::addRow("lon 180 is column 119, row %d", row) << lat << 180.0 << lat << 178.5;
            QTest::addRow("lon -180 is column 0, row %d", row) << lat << -180.0 << lat << -178.5;
        }
    }
    void isLandEdges()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, sameAsLat);
        QFETCH(double, sameAsLon);
        QCOMPARE(AsciiGlobeFace::isLand(lat, lon), AsciiGlobeFace::isLand(sameAsLat, sameAsLon));
    }

    void isLandPoints()
    {
        QVERIFY(!AsciiGlobeFace::isLand(90, 0));
        QVERIFY(AsciiGlobeFace::isLand(-90, 180));
        QVERIFY(AsciiGlobeFace::isLand(-1.5, 20));       // the Congo
        QVERIFY(!AsciiGlobeFace::isLand(-1.5, 0));       // the Gulf of Guinea
        QVERIFY(AsciiGlobeFace::isLand(49.5, 142.5));    // Sakhalin
        QVERIFY(!AsciiGlobeFace::isLand(49.5, 139.5));   // the Tatar Strait
        QVERIFY(!AsciiGlobeFace::isLand(qQNaN(), 10));   // nowhere is water, not a crash
        QVERIFY(!AsciiGlobeFace::isLand(10, qInf()));
    }

    void phase()
    {
        // With reduced motion the phase is the constant 1.5, whatever the instant.
        QCOMPARE(AsciiGlobeFace::phase(utc("2024-06-21T14:37:12Z"), true), 1.5);
        // The next two lines fix the start and the direction: 1.5 at the Unix epoch, and ten
        // seconds later 1.5 - 0.3 * 10 = -1.5.
        QCOMPARE(AsciiGlobeFace::phase(Date::fromUnix(0), false), 1.5);
        QCOMPARE(AsciiGlobeFace::phase(Date::fromUnix(10), false), -1.5);
        const Date now = utc("2025-03-01T08:00:00.25Z");
        const double p = AsciiGlobeFace::phase(now, false);
        // For present-day instants the phase is reduced by whole turns and lands between minus one
        // turn and zero. It is not confined to that range in general, as the epoch's 1.5 shows.
        QVERIFY(p <= 0 && p > -2 * std::numbers::pi);
        // 0.3 radians westward each second.
        const double step = AsciiGlobeFace::phase(now.addingTimeInterval(1), false) - p;
        // The two phases may lie on either side of a wrap, where the plain difference is a whole
        // turn off. The remainder removes that turn. The tolerance leaves room for the precision
        // lost when seconds since 1970, about 1.7e9, are scaled.
        QVERIFY(std::abs(std::remainder(step + 0.3, 2 * std::numbers::pi)) < 1e-6);
    }

    // The centre of the disc looks at latitude ~0 and at the phase's meridian.
    void frameCentre_data()
    {
        // The meridian is given in degrees and turned into the phase in radians. The last two rows
        // go whole turns forwards and backwards, so frame() has to accept a phase far outside a
        // single turn, negative ones included.
        QTest::addColumn<double>("meridian");
        QTest::addColumn<QString>("character");
        QTest::newRow("over the Congo, land facing the light") << 20.0 << "#";
        QTest::newRow("over the Gulf of Guinea, lit water") << 0.0 << kDot;
        QTest::newRow("a turn later, same land") << 20.0 + 360 << "#";
        QTest::newRow("three turns back, same water") << 0.0 - 3 * 360 << kDot;
    }
    void frameCentre()
    {
        QFETCH(double, meridian);
        QFETCH(QString, character);
        // With 48 cells a side no cell sits exactly on the centre. Cell 24 has its middle at 24.5
        // / 48 * 2 - 1 = 0.021 of the radius, about 1.2 degrees off the centre, which at meridians
        // 20 and 0 is still well inside the land or water being tested.
        const QStringList f = AsciiGlobeFace::frame(radians(meridian), 48, 48);
        QCOMPARE(QString(f[24][24]), character);
    }

    void frameShape()
    {
        const QStringList f = AsciiGlobeFace::frame(1.5, 48, 48);
        QCOMPARE(f.size(), 48);
        QSet<QChar> used;
        for (int i = 0; i < 48; ++i) {
            QCOMPARE(f[i].size(), 48);
            for (int j = 0; j < 48; ++j) {
                used.insert(f[i][j]);
                // Maps the cell's middle to the square from -1 to 1, in which the globe is the
                // unit disc. The corner cell gives -0.979 both ways, a squared distance of 1.92,
                // so it has to be blank.
                const double u = (j + 0.5) / 48 * 2 - 1, v = (i + 0.5) / 48 * 2 - 1;
                if (u * u + v * v > 1)
                    QCOMPARE(f[i][j], QChar(' '));
            }
        }
        QSet<QChar> ramp;
        for (QChar c : AsciiGlobeFace::asciiRamp())
            ramp.insert(c);
        // subtract() removes the ramp's characters from the set in place; anything left would be a
        // character the ramp does not contain.
        QVERIFY(used.subtract(ramp).isEmpty());
        // The open Pacific near the equator shows only spaces and dots.
        const QStringList pacific = AsciiGlobeFace::frame(radians(-150), 48, 48);
        // These cells reach at most about 0.35 of the radius from the middle column and 0.19 from
        // the middle row, roughly 21 and 11 degrees, so the block stays over open water.
        for (int i = 20; i <= 28; ++i)
            for (int j = 16; j <= 32; ++j)
                QVERIFY(pacific[i][j] == QChar(' ') || pacific[i][j] == QChar(0x00B7));
        // Equal turns give equal frames; a turn of the phase moves the picture.
        QCOMPARE(AsciiGlobeFace::frame(1.0, 48, 48), AsciiGlobeFace::frame(1.0 + 2 * std::numbers::pi, 48, 48));
        // The step of 0.3 radians, about 17 degrees, is what the globe turns in one second.
        QVERIFY(AsciiGlobeFace::frame(1.0, 48, 48) != AsciiGlobeFace::frame(1.3, 48, 48));
        // A column or row count of zero or less yields an empty list. The line after these shows
        // the argument order, columns before rows: 10 and 6 give six strings.
        QVERIFY(AsciiGlobeFace::frame(1.0, 0, 48).isEmpty());
        QVERIFY(AsciiGlobeFace::frame(1.0, 48, -1).isEmpty());
        QCOMPARE(AsciiGlobeFace::frame(1.0, 10, 6).size(), 6);
    }

    void cityTimes_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QStringList>("times");
        // January and July together prove that daylight saving is followed per city and date. From
        // one to the other the first five cities gain an hour, DXB and TYO stay, and SYD loses one
        // because its summer falls in January.
        QTest::newRow("January") << "2025-01-15T12:34:00Z"
                                 << QStringList{"04:34", "06:34", "07:34", "12:34", "13:34", "16:34", "21:34", "23:34"};
        // The 59 seconds are cut off, not rounded up: 12:34:59 still reads as minute 34.
        QTest::newRow("July") << "2025-07-15T12:34:59Z"
                              << QStringList{"05:34", "07:34", "08:34", "13:34", "14:34", "16:34", "21:34", "22:34"};
        QTest::newRow("past midnight in the east") << "2025-07-15T23:05:00Z"
                                                   << QStringList{"16:05", "18:05", "19:05", "00:05", "01:05", "03:05",
                                                                  "08:05", "09:05"};
    }
    void cityTimes()
    {
        QFETCH(QString, instant);
        QFETCH(QStringList, times);
        const auto list = AsciiGlobeFace::cityTimes(utc(instant.toLatin1().constData()));
        QStringList got;
        for (const auto& t : list)
            got << t.time;
        QCOMPARE(got, times);
        QCOMPARE(list[7].name, QStringLiteral("SYD"));
    }

    void unknownZone()
    {
        // A city whose zone could not be found still gets a text of the usual five characters, so
        // its place in the layout is filled.
        QCOMPARE(AsciiGlobeFace::localTimeText(std::nullopt, utc("2025-01-15T12:34:00Z")), QStringLiteral("--:--"));
        QCOMPARE(AsciiGlobeFace::localTimeText(QTimeZone(QByteArrayLiteral("Asia/Tokyo")), utc("2025-01-15T12:34:00Z")),
                 QStringLiteral("21:34"));
    }

    void offsetString_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("text");
        // A zero offset is written as plain "UTC", without a "+0". Minutes appear only when the
        // offset is not a whole number of hours, as in the Kolkata and Kathmandu rows.
        QTest::newRow("London winter") << "Europe/London" << "2025-01-15T12:00:00Z" << "UTC";
        QTest::newRow("London summer") << "Europe/London" << "2025-07-15T12:00:00Z" << "UTC+1";
        QTest::newRow("Sydney January") << "Australia/Sydney" << "2025-01-15T12:00:00Z" << "UTC+11";
        QTest::newRow("Los Angeles winter") << "America/Los_Angeles" << "2025-01-15T12:00:00Z" << "UTC-8";
        QTest::newRow("Kolkata") << "Asia/Kolkata" << "2025-01-15T12:00:00Z" << "UTC+5:30";
        QTest::newRow("Kathmandu") << "Asia/Kathmandu" << "2025-01-15T12:00:00Z" << "UTC+5:45";
        QTest::newRow("St John's winter") << "America/St_Johns" << "2025-01-15T12:00:00Z" << "UTC-3:30";
        // A zone name that cannot be resolved gives the same text as a zero offset, so the result
        // alone does not tell the two apart.
        QTest::newRow("unknown zone") << "Mars/Olympus_Mons" << "2025-01-15T12:00:00Z" << "UTC";
        QTest::newRow("empty zone") << "" << "2025-01-15T12:00:00Z" << "UTC";
        // Less than an hour west of Greenwich keeps its minus sign.
        QTest::newRow("Monrovia 1960") << "Africa/Monrovia" << "1960-01-15T12:00:00Z" << "UTC-0:44";
    }
    void offsetString()
    {
        QFETCH(QString, zone);
        QFETCH(QString, instant);
        QFETCH(QString, text);
        QCOMPARE(AsciiGlobeFace::offsetString(zone, utc(instant.toLatin1().constData())), text);
    }

    void utcDateLine_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("text");
        QTest::newRow("Friday") << "2025-12-12T10:00:00Z" << "FRI, 12 DEC 2025 \u00B7 UTC";
        QTest::newRow("leap day") << "2024-02-29T23:59:59Z" << "THU, 29 FEB 2024 \u00B7 UTC";
        QTest::newRow("Sunday") << "2024-06-23T00:00:00Z" << "SUN, 23 JUN 2024 \u00B7 UTC";
        // At this instant it is still 22:00 on Saturday in New York, the zone set in initTestCase,
        // so a date line built from local time would read SAT, 22 JUN.
        QTest::newRow("Saturday, UTC not local") << "2024-06-23T02:00:00Z" << "SUN, 23 JUN 2024 \u00B7 UTC";
        // The day of the month keeps its leading zero.
        QTest::newRow("January") << "2026-01-05T12:00:00Z" << "MON, 05 JAN 2026 \u00B7 UTC";
    }
    void utcDateLine()
    {
        QFETCH(QString, instant);
        QFETCH(QString, text);
        QCOMPARE(AsciiGlobeFace::utcDateLine(utc(instant.toLatin1().constData())), text);
    }

    // The face lays down no background: what is not a character stays clear.
    void noBackground()
    {
        const QImage image = render(QSize(800, 1200), utc("2024-06-21T14:37:12Z"), environment());
        QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
        QCOMPARE(image.pixelColor(797, 1197).alpha(), 0);
        QVERIFY(!test::inkBounds(image, QColor(0, 0, 0, 0), 0).isEmpty());
    }

    void reducedMotionFreezesTheGlobe()
    {
        const QSize size(800, 1200);
        FaceEnvironment env = environment();
        // Both instants fall in the same second, so the clock text is equal and only the globe can
        // differ. In 0.7 seconds it turns by 0.21 radians, about 12 degrees, enough to change
        // characters.
        const Date a = utc("2024-06-21T14:37:12.1Z"), b = utc("2024-06-21T14:37:12.8Z");
        QVERIFY(render(size, a, env) != render(size, b, env));
        env.reducedMotion = true;
        QCOMPARE(render(size, a, env), render(size, b, env));
    }

    // The texts of the full layout are exactly the time, the date line and the
    // cities, set where the layout puts them: compared with a drawing of the
    // expected strings on their own.
    void fullLayoutTexts_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("dateLine");
        QTest::addColumn<QStringList>("cityTimes");
        QTest::addColumn<QStringList>("offsets");
        // The offsets and city times stand in the city order used for drawing. The 12-hour rows
        // keep 24-hour city times: that setting changes the large clock alone, where hour 0
        // becomes 12 and 13 becomes 1 with no leading zero.
        const QStringList winter{"UTC-8", "UTC-6", "UTC-5", "UTC", "UTC+1", "UTC+4", "UTC+9", "UTC+11"};
        const QStringList midnight{"16:05", "18:05", "19:05", "00:05", "01:05", "04:05", "09:05", "11:05"};
        QTest::newRow("24-hour just past midnight")
            << "2025-01-15T00:05:09Z" << false << "00:05:09" << "WED, 15 JAN 2025 \u00B7 UTC" << midnight << winter;
        QTest::newRow("12-hour just past midnight")
            << "2025-01-15T00:05:09Z" << true << "12:05:09" << "WED, 15 JAN 2025 \u00B7 UTC" << midnight << winter;
        QTest::newRow("12-hour afternoon, summer")
            << "2025-07-04T13:05:09Z" << true << "1:05:09" << "FRI, 04 JUL 2025 \u00B7 UTC"
            << QStringList{"06:05", "08:05", "09:05", "14:05", "15:05", "17:05", "22:05", "23:05"}
            << QStringList{"UTC-7", "UTC-5", "UTC-4", "UTC+1", "UTC+2", "UTC+4", "UTC+9", "UTC+10"};
    }
    void fullLayoutTexts()
    {
        QFETCH(QString, instant);
        QFETCH(bool, twelveHour);
        QFETCH(QString, time);
        QFETCH(QString, dateLine);
        QFETCH(QStringList, cityTimes);
        QFETCH(QStringList, offsets);
        const QSize size(800, 1200);  // tall enough for the whole stack
        const double w = 800, h = 1200;
        FaceEnvironment env = environment();
        env.twelveHour = twelveHour;
        render(size, utc(instant.toLatin1().constData()), env);  // warms the glyph cache
        const QImage image = render(size, utc(instant.toLatin1().constData()), env);
        const FacePalette& p = env.palette;
        // On this canvas the globe's side g is min(672, 736) = 672, its top T is 600 - 336 = 264,
        // and the time's font size s is min(174.7, 104) = 104.
        const double g = std::min(0.56 * h, 0.92 * w), T = h / 2 - g / 2, s = std::min(0.26 * g, 0.13 * w);
        // The small unit u is 17.6, the city time's size J is 26.4 and the column pitch P is 0.25
        // * min(1075.2, 752) = 188.
        const double u = 0.022 * std::min(w, h), J = 1.5 * u, P = 0.25 * std::min(1.6 * g, 0.94 * w);
        // The first city row starts at 994.1 and the second 95 lower. Its offsets are centred near
        // 1142, inside the height of 1200, which is why this canvas needs no squeezing of the
        // stack.
        const double Y0 = h / 2 + g / 2 + 2.2 * J;
        const QStringList names{"SF", "CHI", "NYC", "LDN", "BER", "DXB", "TYO", "SYD"};
        const QImage expected = test::renderDrawing(size, [&](GraphicsContext& c) {
            c.draw(Text(time).font(mono(s, FontWeight::medium)).foregroundColor(p.text), PointF(w / 2, T - 1.35 * s));
            c.draw(Text(dateLine).font(mono(0.26 * s, FontWeight::regular)).kerning(0.04 * s).foregroundColor(p.text.withOpacity(0.55)),
                   PointF(w / 2, T - 0.55 * s));
            for (int k = 0; k < 8; ++k) {
                // Four columns are centred on the canvas, at x = 118, 306, 494 and 682. The
                // integer division k / 4 is intended: it gives row 0 for the first four cities and
                // row 1 for the rest.
                const double x = w / 2 + ((k % 4) - 1.5) * P, y = Y0 + (k / 4) * 3.6 * J;
                c.draw(Text(names[k]).font(mono(u, FontWeight::regular)).kerning(0.22 * u).foregroundColor(p.text.withOpacity(0.55)),
                       PointF(x, y));
                c.draw(Text(cityTimes[k]).font(mono(J, FontWeight::medium)).foregroundColor(p.text), PointF(x, y + 1.1 * J));
                // The offset is the quietest line, but read (over 3:1): not in the globe's faint colour.
                c.draw(Text(offsets[k]).font(mono(0.85 * u, FontWeight::regular)).foregroundColor(p.text.withOpacity(0.45)),
                       PointF(x, y + 2 * J));
            }
        });
        // The expected image has no globe, so only the strips above and below it are compared. Two
        // rows are left out at its edges, where antialiased globe characters could spill over: the
        // strips end at row 261 and begin again at row 938.
        const QRect above(0, 0, 800, int(T) - 2);
        const QRect below(0, int(T + g) + 2, 800, 1200 - int(T + g) - 2);
        QVERIFY(sameInk(image.copy(above), expected.copy(above)));
        QVERIFY(sameInk(image.copy(below), expected.copy(below)));
    }

    // A compact widget: the globe, the time and "UTC", nothing else.
    void compactLayout_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QString>("time");
        // The compact clock has no seconds even when it is not drawn as a widget rendering; nine
        // seconds past 00:05 still shows 00:05 or 12:05.
        QTest::newRow("24-hour") << "2025-01-15T00:05:09Z" << false << "00:05";
        QTest::newRow("12-hour") << "2025-01-15T00:05:09Z" << true << "12:05";
        QTest::newRow("12-hour afternoon") << "2025-01-15T13:45:00Z" << true << "1:45";
    }
    void compactLayout()
    {
        QFETCH(QString, instant);
        QFETCH(bool, twelveHour);
        QFETCH(QString, time);
        const double w = 500, h = 600;
        FaceEnvironment env = environment();
        env.widgetCompact = true;
        env.twelveHour = twelveHour;
        const QImage image = render(QSize(500, 600), utc(instant.toLatin1().constData()), env);
        // Here f = 110 is the height kept for the text and g = 0.9 * min(490, 500) = 441 is the
        // globe's side.
        const double f = 0.22 * std::min(w, h), g = 0.9 * std::min(h - f, w);
        // The globe's box runs from T = 24.5 to 465.5. B = 520.5 is the line from which the time,
        // centred at 512.8, and the label, centred at 553.7, are placed.
        const double T = h / 2 - f / 2 - g / 2, B = h / 2 + g / 2, st = 0.58 * f;
        const FacePalette& p = env.palette;
        const QImage expected = test::renderDrawing(QSize(500, 600), [&](GraphicsContext& c) {
            c.draw(Text(time).font(mono(st, FontWeight::semibold)).foregroundColor(p.text), PointF(w / 2, B - 0.12 * st));
            c.draw(Text(QStringLiteral("UTC")).font(mono(0.3 * st, FontWeight::regular)).kerning(0.06 * st)
                       .foregroundColor(p.text.withOpacity(0.55)),
                   PointF(w / 2, B + 0.52 * st));
        });
        // The strip from row 521 down holds the lower part of the time and the whole label, and no
        // globe.
        const QRect below(0, int(B) + 1, 500, 600 - int(B) - 1);
        QVERIFY(sameInk(image.copy(below), expected.copy(below)));
        // Nothing above the globe (no date line, no time up there) and the globe within its box.
        const QRect globeInk = test::inkBounds(image.copy(0, 0, 500, int(B)), QColor(0, 0, 0, 0), 0);
        // A globe cell is 441 / 48 = 9.19 pixels, so glyphs may rise 1.8 pixels above the box. The
        // ink was measured down to B and so includes the upper part of the time, which is why the
        // bottom edge is not checked.
        const double x0 = w / 2 - g / 2, c = g / 48;
        QVERIFY2(globeInk.top() >= T - 0.2 * c, qPrintable(QString::number(globeInk.top())));
        QVERIFY(globeInk.left() >= x0 - 1 && globeInk.right() <= x0 + g + 1);
    }

    // Bright marks take the accent: with sodium the globe is amber.
    void globeColours()
    {
        FaceEnvironment env = environment();
        env.palette = FacePalette::sodium();
        // Reduced motion holds the globe at a fixed phase, so the number of amber pixels does not
        // depend on the instant.
        env.reducedMotion = true;
        env.widgetCompact = true;
        const QImage image = render(QSize(500, 600), utc("2025-01-15T00:05:09Z"), env);
        const QColor accent = FacePalette::sodium().accent.toQColor();
        int amber = 0, white = 0;
        // Stopping at row 380 stays inside the globe's box and clear of the time beneath it, whose
        // text colour would otherwise be counted as well.
        for (int y = 0; y < 380; ++y)
            for (int x = 0; x < 500; ++x) {
                const QColor c = image.pixelColor(x, y);
                amber += test::colorNear(c, accent, 12);
                white += c.alpha() > 200 && c.blue() > 200;
            }
        QVERIFY2(amber > 500, qPrintable(QString::number(amber)));
        QCOMPARE(white, 0);
    }

    void utcWhateverTheEnvironment()
    {
        const QSize size(800, 1200);
        // In New York this is 08:05:09, so a change to local time would alter the large clock.
        const Date d = utc("2025-01-15T13:05:09Z");
        FaceEnvironment env = environment();
        const QImage reference = render(size, d, env);
        // (Drawn as a widget, the time drops its seconds: see widgetShowsTheMinute.)
        QList<FaceEnvironment> changed(5, env);
        changed[0].useUTC = true;
        changed[1].vibrant = true;
        changed[2].language = QStringLiteral("fr");
        changed[3].variantID = QStringLiteral("x");
        changed[4].data = ScreenData::mock();
        for (const FaceEnvironment& e : changed)
            QCOMPARE(render(size, d, e), reference);
    }

    // A widget turns once a minute: drawn as one, the full layout's time has no seconds
    // (12-hour too), and the picture stays the same through the minute.
    void widgetShowsTheMinute_data()
    {
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QString>("time");
        QTest::newRow("24-hour") << false << "13:05";
        QTest::newRow("12-hour") << true << "1:05";
    }

    void widgetShowsTheMinute()
    {
        QFETCH(bool, twelveHour);
        QFETCH(QString, time);
        FaceEnvironment env = environment();
        env.widgetRendering = true;
        // Dropping the seconds is not enough for a still picture: the globe turns continuously, so
        // it has to be frozen too before the images at 20 and 59 seconds can be equal.
        env.reducedMotion = true;
        env.twelveHour = twelveHour;
        const QSize size(364, 382);
        const QList<test::TextInk> texts = test::renderFaceTexts(AsciiGlobeFace(), size, utc("2025-01-15T13:05:20Z"), env);
        // The time is drawn without its seconds.
        QVERIFY2(test::inkOfText(texts, time + QStringLiteral(":")) == std::nullopt, qPrintable(test::describeTexts(texts)));
        // The whole string has to match, so a text that merely begins with the expected time, such
        // as one with seconds, does not count.
        bool shown = false;
        for (const test::TextInk& t : texts)
            shown = shown || t.text == time;
        QVERIFY2(shown, qPrintable(test::describeTexts(texts)));
        QVERIFY(AsciiGlobeFace().changesOnlyOnTheMinute(env));
        QCOMPARE(render(size, utc("2025-01-15T13:05:20Z"), env), render(size, utc("2025-01-15T13:05:59Z"), env));
        // With seconds back on the clock the picture changes within the minute, and a caller told
        // otherwise would leave it standing.
        env.widgetRendering = false;
        QVERIFY(!AsciiGlobeFace().changesOnlyOnTheMinute(env));
    }

    // On a canvas wider than tall, the time and the last row of cities still
    // show whole: nothing touches the canvas's top or bottom edge.
    void wideCanvasKeepsEverythingInside_data()
    {
        // The placement used in fullLayoutTexts does not fit these shapes. At 1200 x 800 it would
        // centre a 116 pixel time only 19 pixels from the top and the last offsets at about 830,
        // below the canvas, so here the stack has to be fitted to the height.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1200x800") << QSize(1200, 800);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("3000x600") << QSize(3000, 600);
    }
    void wideCanvasKeepsEverythingInside()
    {
        QFETCH(QSize, size);
        const QImage image = render(size, utc("2025-01-15T13:05:09Z"), environment());
        const QRect ink = test::inkBounds(image, QColor(0, 0, 0, 0), 0);
        // QRect's bottom() is the last row it contains, so these bounds ask for at least one empty
        // row at each edge. Ink in row 0 or in the last row would mean a text may be cut.
        QVERIFY2(ink.top() > 0 && ink.bottom() < size.height() - 1,
                 qPrintable(QStringLiteral("%1..%2").arg(ink.top()).arg(ink.bottom())));
        // The stack still fills most of the height.
        QVERIFY(ink.height() > 0.85 * size.height());
    }

    void degenerateCanvasesDrawNothing()
    {
        // One face object takes all the sizes in turn on a black canvas, and the sampled pixel has
        // to stay black. Sizes that are infinite or not a number are included because ordinary
        // comparisons with zero do not catch them.
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::black);
        GraphicsContext context(tiny);
        AsciiGlobeFace face;
        for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10), QSizeF(10, 0)})
            face.render(context, s, utc("2024-05-01T10:20:30Z"), environment());
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::black));
        // An instant that is not a number draws a frame without crashing.
        render(QSize(300, 300), Date(qQNaN()), environment());
        // An instant that is not a number has no calendar date, so the line falls back to a fixed
        // text; pinning it shows that the weekday and month lookups stay within their tables.
        QCOMPARE(AsciiGlobeFace::utcDateLine(Date(qQNaN())), QStringLiteral("SUN, 01 JAN 0 \u00B7 UTC"));
    }
};

// As the class is declared in a source file, its moc output is included at the end, where the
// class is already complete.
QTEST_MAIN(TestAsciiGlobeFace)
#include "tst_AsciiGlobeFace.moc"
