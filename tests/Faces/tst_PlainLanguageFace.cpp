/*
 * Checks a clock face that tells the time and the weather in English sentences. The tests follow
 * the path of the text: numbers and readings become phrases, phrases are split into tokens with a
 * role, and the roles decide the colours in the rendered picture. Table slots feed the phrase and
 * token tests with exact wording, so a change of wording in the face has to be made here too.
 * Picture tests compare whole images or count coloured pixels, and the last test reads back the
 * texts that were drawn. Instants are read on the New York clock unless a test asks for UTC.
 */
#include "Faces/PlainLanguageFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QRegularExpression>
#include <QTest>

#include <climits>
#include <cmath>

using namespace horvex;
using Role = PlainLanguageFace::TokenRole;

// Lets a list of roles travel through a test table, which stores its cells as meta types. It has
// to stand at global scope, ahead of the first `addColumn` or `QFETCH` that uses the type.
Q_DECLARE_METATYPE(QList<Role>)

namespace {

using test::utc;

// Leaves `useUTC` at its default, which reads the local clock: 18:07 UTC in May is shown as 14:07.
// No data is set either, so a face drawn with this has no weather to tell.
FaceEnvironment environment()
{
    FaceEnvironment env;
    env.palette = FacePalette::bio();
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(PlainLanguageFace(), size, date, env);
}

// An empty `wind` stands for a reading without wind, which the phrase treats differently from a
// wind of 0: it leaves the wind clause out.
WeatherData weather(double celsius, qint64 code, std::optional<double> wind)
{
    WeatherData w;
    w.temperatureC = celsius;
    w.weatherCode = code;
    w.windSpeedKph = wind;
    return w;
}

// Visits each pixel and counts those that pass the test. Callers compare the result with a
// threshold, not an exact number, because smoothed glyph edges blend text and background.
int count(const QImage& image, const std::function<bool(QColor)>& test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

} // namespace

class TestPlainLanguageFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = PlainLanguageFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("plainlanguage"));
        QCOMPARE(d.name, QStringLiteral("In Plain Language"));
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        QCOMPARE(d.customPalettes, (QList<FacePalette>{FacePalette::paper(), FacePalette::bio(), FacePalette::mono()}));
    }

    // The minute is taken to the nearest five: one or two minutes over says "just past", one or
    // two short says "nearly". Past the half hour the next hour is named. The part of the day
    // follows the real hour, with morning from 5, afternoon from 12, evening from 17 and night
    // from 21.
    void timePhrase_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("phrase");
        // Hour 0 is named twelve, and midnight counts as night.
        QTest::newRow("00:00") << 0 << 0 << QStringLiteral("twelve o\u2019clock at night");
        QTest::newRow("12:30") << 12 << 30 << "half past twelve in the afternoon";
        QTest::newRow("16:45") << 16 << 45 << "quarter to five in the afternoon";
        QTest::newRow("05:00") << 5 << 0 << QStringLiteral("five o\u2019clock in the morning");
        QTest::newRow("21:00") << 21 << 0 << QStringLiteral("nine o\u2019clock at night");
        // 7 is two past the five-minute mark at 5, which gives "just past" in front of the
        // ordinary "five past two".
        QTest::newRow("14:07") << 14 << 7 << "just past five past two in the afternoon";
        // 32 rounds back to 30, so the phrase stays with "half past" and the current hour, though
        // the half hour is already over.
        QTest::newRow("09:32") << 9 << 32 << "just past half past nine in the morning";
        QTest::newRow("06:17") << 6 << 17 << "just past quarter past six in the morning";
        // One minute after the row at 09:32 the nearest mark is 35, so the phrase turns to
        // "nearly", counts down 25 minutes and names the next hour.
        QTest::newRow("09:33") << 9 << 33 << "nearly twenty-five to ten in the morning";
        QTest::newRow("17:03") << 17 << 3 << "nearly five past five in the evening";
        QTest::newRow("13:28") << 13 << 28 << "nearly half past one in the afternoon";
        // Rounding up to 12:00 changes the named hour but not the part of the day: the real hour
        // is still 11, so it stays morning.
        QTest::newRow("11:58") << 11 << 58 << QStringLiteral("nearly twelve o\u2019clock in the morning");
        // The next hour after 23 wraps round to twelve.
        QTest::newRow("23:58") << 23 << 58 << QStringLiteral("nearly twelve o\u2019clock at night");
        // The named hour is five, which alone would be morning, but the real hour 4 still belongs
        // to the night.
        QTest::newRow("04:58") << 4 << 58 << QStringLiteral("nearly five o\u2019clock at night");
        QTest::newRow("08:20") << 8 << 20 << "twenty past eight in the morning";
        QTest::newRow("19:50") << 19 << 50 << "ten to eight in the evening";
        // Last minute of the evening; the row at 21:00 names the same hour but says "at night".
        QTest::newRow("20:59") << 20 << 59 << QStringLiteral("nearly nine o\u2019clock in the evening");
    }
    void timePhrase()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, phrase);
        QCOMPARE(PlainLanguageFace::timePhrase(hour, minute), phrase);
    }

    void numberWords_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << 0 << "zero";
        QTest::newRow("19") << 19 << "nineteen";
        QTest::newRow("20") << 20 << "twenty";
        QTest::newRow("40") << 40 << "forty";
        QTest::newRow("25") << 25 << "twenty-five";
        QTest::newRow("99") << 99 << "ninety-nine";
        QTest::newRow("100") << 100 << "one hundred";
        // No "and" comes between the hundreds and the rest.
        QTest::newRow("105") << 105 << "one hundred five";
        // Above a thousand the count still goes in hundreds, 19 of them here, and not in
        // thousands.
        QTest::newRow("1999") << 1999 << "nineteen hundred ninety-nine";
        QTest::newRow("-5") << -5 << "minus five";
        QTest::newRow("-40") << -40 << "minus forty";
    }
    void numberWords()
    {
        QFETCH(int, n);
        QFETCH(QString, words);
        QCOMPARE(PlainLanguageFace::numberWords(n), words);
    }

    // Any int has words: spelled out up to 1999 either side, digits beyond, and
    // "minus " exactly for the negative ones, the least int included.
    void numberWordsOverTheWholeRange()
    {
        // Held in 64 bits because the list deliberately runs past both ends of int, where 32-bit
        // arithmetic would overflow.
        QList<qint64> values;
        // Runs past 1999 on both sides, so the switch from words to digits is crossed in each
        // direction.
        for (qint64 n = -2100; n <= 2100; ++n)
            values << n;
        // Adds the neighbours of each power of two from 2048 to 2147483648, with both signs.
        // Addition binds tighter than the stream operator, so each sum is appended as one value.
        for (int bit = 11; bit < 32; ++bit)
            for (const qint64 d : {-1, 0, 1})
                values << (qint64(1) << bit) + d << -(qint64(1) << bit) + d;
        for (const qint64 v : values) {
            // Drops what no int can hold, such as 2147483648 from the highest bit, while
            // 2147483647 and -2147483648 stay in. The narrowing below then loses nothing.
            if (v < INT_MIN || v > INT_MAX)
                continue;
            const int n = int(v);
            const QString words = PlainLanguageFace::numberWords(n);
            QCOMPARE(words.startsWith(QLatin1String("minus ")), n < 0);
            // Six is the length of "minus " with its space, so what remains is the wording of the
            // size alone.
            const QString magnitude = n < 0 ? words.mid(6) : words;
            // A leading hyphen here would mean that the sign was given twice, as when the least
            // int is negated within 32 bits and stays negative.
            QVERIFY2(!magnitude.isEmpty() && !magnitude.startsWith(QLatin1Char('-')), qPrintable(words));
            // Negated in 64 bits, since the size of the least int, 2147483648, doesn't fit in an
            // int.
            const qint64 m = v < 0 ? -v : v;
            // Within this limit just lower-case letters, spaces and hyphens are allowed, so a
            // single digit fails. Beyond it the text must be exactly the decimal digits, without
            // group separators.
            if (m <= 1999)
                QVERIFY2(!magnitude.contains(QRegularExpression(QStringLiteral("[^a-z -]"))), qPrintable(words));
            else
                QCOMPARE(magnitude, QString::number(m));
        }
        QCOMPARE(PlainLanguageFace::numberWords(INT_MIN), QStringLiteral("minus 2147483648"));
        QCOMPARE(PlainLanguageFace::numberWords(INT_MAX), QStringLiteral("2147483647"));
    }

    void displayTemperature_data()
    {
        QTest::addColumn<double>("celsius");
        QTest::addColumn<bool>("fahrenheit");
        QTest::addColumn<int>("shown");
        QTest::newRow("22.5") << 22.5 << false << 23;
        // Halves round away from zero, on this side as well as in the row above: -2.5 becomes -3
        // and 22.5 becomes 23.
        QTest::newRow("-2.5") << -2.5 << false << -3;
        // 23 * 9 / 5 + 32 = 73.4, rounded to 73 after the conversion.
        QTest::newRow("23 in F") << 23.0 << true << 73;
        QTest::newRow("-40 in F") << -40.0 << true << -40;
    }
    void displayTemperature()
    {
        QFETCH(double, celsius);
        QFETCH(bool, fahrenheit);
        QFETCH(int, shown);
        QCOMPARE(PlainLanguageFace::displayTemperature(celsius, fahrenheit), shown);
    }

    void weatherPhrase_data()
    {
        // Marks the rows that have a reading. When it is false, the numbers in the row are
        // placeholders and an empty optional is passed instead.
        QTest::addColumn<bool>("hasWeather");
        QTest::addColumn<double>("celsius");
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("wind");  // NaN: no wind reading
        QTest::addColumn<bool>("fahrenheit");
        QTest::addColumn<QString>("phrase");
        const double none = qQNaN();
        QTest::newRow("no weather") << false << 0.0 << 0 << none << false << "No weather report just now.";
        QTest::newRow("no weather, F") << false << 0.0 << 0 << none << true << "No weather report just now.";
        // A wind of 2.9 still counts as still air, and the next row's 3.0 is the first light
        // breeze. The temperature -5.4 rounds to minus five.
        QTest::newRow("-5.4") << true << -5.4 << 0 << 2.9 << false
                              << "Clear and freezing, about minus five degrees, with the air dead still.";
        QTest::newRow("zero") << true << 0.0 << 56 << 3.0 << false
                              << "Freezing drizzle and freezing, about zero degrees, with a light breeze.";
        QTest::newRow("33") << true << 33.0 << 95 << 25.0 << false
                            << "Stormy and sweltering, about thirty-three degrees, with a brisk wind.";
        // Rounds to the same thirty-three degrees as the row above but is called hot, not
        // sweltering: the feel is judged on the unrounded value, with the limit at 33. The wind
        // limit at 25 is tested the same way, 24.9 against 25.0.
        QTest::newRow("32.9") << true << 32.9 << 4 << 24.9 << false
                              << "Calm and hot, about thirty-three degrees, with a steady wind.";
        // Without a wind reading the sentence ends after the temperature. A code that has no
        // wording of its own, like 100 here, 4 above and -1 below, reads "Calm".
        QTest::newRow("no wind reading") << true << 10.0 << 100 << none << false
                                         << "Calm and cool, about ten degrees.";
        QTest::newRow("negative code") << true << 6.9 << -1 << 11.9 << false
                                       << "Calm and cold, about seven degrees, with a light breeze.";
        // 20.9 degrees Celsius is 69.62 Fahrenheit, shown as seventy. The unit changes the number,
        // but "mild" is still chosen from the Celsius value. A wind of 12.0 is where a steady wind
        // begins, against 11.9 in the row above.
        QTest::newRow("F keeps the Celsius feel") << true << 20.9 << 2 << 12.0 << true
                                                  << "Partly cloudy and mild, about seventy degrees, with a steady wind.";
    }
    void weatherPhrase()
    {
        QFETCH(bool, hasWeather);
        QFETCH(double, celsius);
        QFETCH(int, code);
        QFETCH(double, wind);
        QFETCH(bool, fahrenheit);
        QFETCH(QString, phrase);
        std::optional<WeatherData> w;
        // The table can't hold a missing number in a double column, so NaN stands in for it and is
        // turned back into an empty optional here.
        if (hasWeather)
            w = weather(celsius, code, std::isnan(wind) ? std::nullopt : std::optional<double>(wind));
        QCOMPARE(PlainLanguageFace::weatherPhrase(w, fahrenheit), phrase);
    }

    void timeTokens_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("texts");
        QTest::addColumn<QList<Role>>("roles");
        // The tokens add "It is" in front and a full stop to the last word, neither of which is in
        // the phrase. "five" is a keyword here even though it counts minutes, just like the hour
        // "two".
        QTest::newRow("example") << "just past five past two in the afternoon"
                                 << "It|is|just|past|five|past|two|in|the|afternoon."
                                 << QList<Role>{Role::lead, Role::lead, Role::connector, Role::connector, Role::keyword,
                                                Role::connector, Role::keyword, Role::body, Role::body, Role::body};
        // The hyphen doesn't split a word, so "twenty-five" stays one token. Unlike "five" it is a
        // connector, which leaves the hour as the sole keyword.
        QTest::newRow("twenty-five") << "nearly twenty-five to ten in the morning"
                                     << "It|is|nearly|twenty-five|to|ten|in|the|morning."
                                     << QList<Role>{Role::lead, Role::lead, Role::connector, Role::connector,
                                                    Role::connector, Role::keyword, Role::body, Role::body, Role::body};
        QTest::newRow("o'clock at night") << QStringLiteral("twelve o\u2019clock at night")
                                          << QStringLiteral("It|is|twelve|o\u2019clock|at|night.")
                                          << QList<Role>{Role::lead, Role::lead, Role::keyword, Role::connector,
                                                         Role::body, Role::body};
        // Not a time the phrase builder would give, as it names no hour. It pins the roles of two
        // more words: "twenty" is a connector and "quarter" a keyword.
        QTest::newRow("quarter and twenty") << "twenty past quarter"
                                            << "It|is|twenty|past|quarter."
                                            << QList<Role>{Role::lead, Role::lead, Role::connector, Role::connector,
                                                           Role::keyword};
    }
    void timeTokens()
    {
        QFETCH(QString, phrase);
        QFETCH(QString, texts);
        QFETCH(QList<Role>, roles);
        const auto tokens = PlainLanguageFace::timeTokens(phrase);
        QStringList got;
        QList<Role> gotRoles;
        for (const auto& t : tokens) {
            got << t.text;
            gotRoles << t.role;
        }
        // Texts are compared before roles, so a failure in splitting shows up as such and not as a
        // shifted list of roles.
        QCOMPARE(got.join('|'), texts);
        QCOMPARE(gotRoles, roles);
    }

    void weatherTokens_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QList<Role>>("roles");
        QTest::newRow("example") << "Partly cloudy and warm, about twenty-three degrees, with a light breeze."
                                 << QList<Role>{Role::body, Role::body, Role::connector, Role::body, Role::connector,
                                                Role::temp, Role::temp, Role::connector, Role::connector, Role::body,
                                                Role::body};
        // The sign belongs to the temperature, so "minus" takes the same role as the number and
        // the unit.
        QTest::newRow("minus five") << "Clear and freezing, about minus five degrees, with the air dead still."
                                    << QList<Role>{Role::body, Role::connector, Role::body, Role::connector, Role::temp,
                                                   Role::temp, Role::temp, Role::connector, Role::connector, Role::body,
                                                   Role::body, Role::body};
        // The temperature may run over several words: from after "about" up to and including
        // "degrees", four tokens here.
        QTest::newRow("one hundred five") << "Clear and sweltering, about one hundred five degrees, with a brisk wind."
                                          << QList<Role>{Role::body, Role::connector, Role::body, Role::connector,
                                                         Role::temp, Role::temp, Role::temp, Role::temp,
                                                         Role::connector, Role::connector, Role::body, Role::body};
    }
    void weatherTokens()
    {
        QFETCH(QString, phrase);
        QFETCH(QList<Role>, roles);
        const auto tokens = PlainLanguageFace::weatherTokens(phrase);
        QList<Role> got;
        QStringList texts;
        for (const auto& t : tokens) {
            got << t.role;
            texts << t.text;
        }
        QCOMPARE(got, roles);
        QCOMPARE(texts.join(' '), phrase);  // words kept with their punctuation
    }

    // The phrase follows the clock of the chosen zone: 14:07 UTC read in UTC is the
    // same picture as 14:07 New York time read locally.
    void timeShownIsTimeGiven_data()
    {
        QTest::addColumn<QString>("utcInstant");
        QTest::addColumn<QString>("sameLocalInstant");
        // New York is four hours behind UTC in May, so 18:07 UTC is 14:07 there.
        QTest::newRow("afternoon") << "2024-05-01T14:07:00Z" << "2024-05-01T18:07:00Z";
        // The local instant falls on the next UTC day and is thirty seconds later within the
        // minute. The pictures must still match, as the phrase takes no account of seconds.
        QTest::newRow("night") << "2024-05-01T23:58:00Z" << "2024-05-02T03:58:30Z";
    }
    void timeShownIsTimeGiven()
    {
        QFETCH(QString, utcInstant);
        QFETCH(QString, sameLocalInstant);
        FaceEnvironment inUTC = environment();
        inUTC.useUTC = true;
        const QSize size(900, 600);
        render(size, utc(utcInstant.toLatin1().constData()), inUTC);  // warms the glyph cache
        const QImage a = render(size, utc(utcInstant.toLatin1().constData()), inUTC);
        const QImage b = render(size, utc(sameLocalInstant.toLatin1().constData()), environment());
        QCOMPARE(a, b);
        // And it is not the picture of the same instant on the local clock.
        QVERIFY(a != render(size, utc(utcInstant.toLatin1().constData()), environment()));
    }

    // Without weather the second sentence claims no sky, warmth, temperature or wind.
    void noWeatherStatesNone()
    {
        // Both units are tried, because the answer without weather must not depend on the unit.
        for (const bool fahrenheit : {false, true}) {
            const QString phrase = PlainLanguageFace::weatherPhrase(std::nullopt, fahrenheit);
            QVERIFY(!phrase.isEmpty());
            for (const PlainLanguageFace::PhraseToken& token : PlainLanguageFace::weatherTokens(phrase)) {
                QVERIFY2(token.role != PlainLanguageFace::TokenRole::temp, qPrintable(token.text));
                // Searched as parts of a token and without regard to case, so punctuation attached
                // to a word, as in "degrees,", can't hide it.
                for (const char* claim : {"degrees", "about", "breeze", "wind", "warm", "cloudy", "twenty", "seventy"})
                    QVERIFY2(!token.text.contains(QLatin1String(claim), Qt::CaseInsensitive), qPrintable(token.text));
            }
        }
    }

    // Weather comes only from the data's weather; anything missing reads the defaults.
    void weatherFromData()
    {
        const Date date = utc("2024-05-01T14:07:00Z");
        const QSize size(900, 600);
        render(size, date, environment());  // warms the glyph cache
        const QImage bare = render(size, date, environment());
        FaceEnvironment env = environment();
        ScreenData data = ScreenData::locationOnly(GeoLocation{40.7, -74.0, QStringLiteral("New York"), std::nullopt});
        env.data = data;
        // Data with a location but no weather must give the same picture as no data at all.
        QCOMPARE(render(size, date, env), bare);
        // Weather is the one thing added to the data compared above, so a change in the picture
        // can be put down to it.
        data.weather = weather(30, 0, 30);
        env.data = data;
        QVERIFY(render(size, date, env) != bare);
        // Recorded sample weather is drawn too.
        env.data = ScreenData::mock();
        QVERIFY(render(size, date, env) != bare);
    }

    // Keywords and temperatures in the accent, body words in the text colour, the
    // label and its dot above unless compact; vibrant is white on black.
    void colours_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("vibrant");
        QTest::newRow("full") << false << false;
        QTest::newRow("compact") << true << false;
        QTest::newRow("vibrant") << false << true;
    }
    void colours()
    {
        QFETCH(bool, compact);
        QFETCH(bool, vibrant);
        FaceEnvironment env = environment();
        env.widgetCompact = compact;
        env.vibrant = vibrant;
        const QSize size(900, 600);
        const QImage image = render(size, utc("2024-05-01T18:07:00Z"), env);
        const QColor background = vibrant ? QColor(Qt::black) : env.palette.background.toQColor();
        QCOMPARE(image.pixelColor(1, 1), background);
        const QColor accent = env.palette.accent.toQColor();
        // A narrow tolerance, so blended glyph edges mostly fall outside and the count stands for
        // solid accent strokes.
        const int accentInk = count(image, [&](QColor c) { return test::colorNear(c, accent, 12); });
        const int whiteInk = count(image, [](QColor c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; });
        // An equality of two conditions: in the palette's own colours there must be more than 200
        // accent pixels, and in vibrant mode there must not be.
        QCOMPARE(accentInk > 200, !vibrant);
        // Holds without vibrant mode too, as this palette's body text is close to white.
        QVERIFY(whiteInk > 200);
        // Block geometry: margin M on the left; the first line starts there (compact) or
        // below the label, whose dot sits at the margin.
        const double M = 600 * (compact ? 0.07 : 0.085);
        const QRect ink = test::inkBounds(image, background, 60);
        QVERIFY(ink.top() >= 0 && ink.bottom() < 600);
        // With a margin of 42 pixels the ink must begin between 41 and 54, which leaves room for
        // the blank space at the left of the first glyph. In full mode the margin is 51 and ink
        // must appear before it.
        if (compact)
            QVERIFY2(ink.left() >= M - 1 && ink.left() <= M + 12, qPrintable(QString::number(ink.left())));
        else
            QVERIFY2(ink.left() < M, qPrintable(QString::number(ink.left())));  // the glow reaches left of the dot
    }

    // Long sentences shrink until the block fits.
    void fitting_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1200x800") << QSize(1200, 800);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("narrow 400x900") << QSize(400, 900);
        QTest::newRow("widget 338x158") << QSize(338, 158);
    }
    void fitting()
    {
        QFETCH(QSize, size);
        FaceEnvironment env = environment();
        env.data = ScreenData::locationOnly(std::nullopt);
        // Chosen for long wording: minus twelve degrees with a brisk wind, next to a time that
        // reads "nearly twenty-five to ten" at 09:33 local. The data has to be set first, since
        // this line reaches into it.
        env.data->weather = weather(-12.4, 99, 40);
        const QImage image = render(size, utc("2024-05-01T13:33:00Z"), env);
        const QColor background = env.palette.background.toQColor();
        // Nothing touches the top or bottom rows.
        for (int x = 0; x < size.width(); ++x) {
            // A block that is too tall would leave glyphs cut off in the first or last row. The
            // tolerance lets slight deviations from the background pass.
            QVERIFY(test::colorNear(image.pixelColor(x, 0), background, 30));
            QVERIFY(test::colorNear(image.pixelColor(x, size.height() - 1), background, 30));
        }
        // A blank picture would pass the edge checks above, so some ink is required as well.
        QVERIFY(!test::inkBounds(image, background, 60).isEmpty());
    }

    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("0x0") << QSize(0, 0);
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("3000x200") << QSize(3000, 200);
        QTest::newRow("20x3000") << QSize(20, 3000);
    }
    void degenerateSizes()
    {
        QFETCH(QSize, size);
        const QImage image = render(size, utc("2024-05-01T13:33:00Z"), environment());
        // Guards the pixel read, as a 0x0 image has no pixels. For that size the test is that
        // rendering returns.
        if (!size.isEmpty())
            QCOMPARE(image.pixelColor(size.width() - 1, size.height() - 1).alpha(), 255);
    }

    void deterministic()
    {
        FaceEnvironment env = environment();
        env.data = ScreenData::mock();
        const Date date = utc("2024-05-01T13:33:00Z");
        // The result is dropped: this first pass fills the glyph cache, so that both compared
        // pictures are drawn under the same conditions.
        render(QSize(1200, 800), date, env);
        QCOMPARE(render(QSize(1200, 800), date, env), render(QSize(1200, 800), date, env));
    }

    // An old reading is never "right now": a stale one is told in the past with its age,
    // and one a day old or older is no reading at all.
    void staleReadings_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<double>("age");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("fresh") << true << 600.0 << "RIGHT NOW"
                               << "Partly cloudy and mild, about nineteen degrees, with a steady wind.";
        QTest::newRow("stale, forty minutes")
            << false << 40 * 60.0 << "EARLIER"
            << "Forty minutes ago it was partly cloudy and mild, about nineteen degrees, with a steady wind.";
        // Exactly 3600 seconds is already told in hours, as "An hour ago" and not as sixty
        // minutes.
        QTest::newRow("stale, an hour") << false << 3600.0 << "EARLIER"
                                        << "An hour ago it was partly cloudy and mild, about nineteen degrees, with a "
                                           "steady wind.";
        // Three and a half hours is told as three: whole hours are counted and the rest is
        // dropped. The weather sentence continues in lower case after "it was".
        QTest::newRow("stale, three hours")
            << false << 3 * 3600.0 + 1800 << "EARLIER"
            << "Three hours ago it was partly cloudy and mild, about nineteen degrees, with a steady wind.";
        // The limit itself counts as too old. With no reading left to date, the heading goes back
        // to "RIGHT NOW" and the sentence is the one for missing weather.
        QTest::newRow("stale, a day old") << false << 86400.0 << "RIGHT NOW" << "No weather report just now.";
        QTest::newRow("stale, a week old") << false << 7 * 86400.0 << "RIGHT NOW" << "No weather report just now.";
    }

    void staleReadings()
    {
        QFETCH(bool, fresh);
        QFETCH(double, age);
        QFETCH(QString, header);
        QFETCH(QString, sentence);
        const Date at = utc("2026-12-17T14:05:00Z");
        ScreenData data = ScreenData::mock();
        data.status = fresh ? DataStatus::fresh : DataStatus::stale;
        // The age is laid back from the instant being drawn, not from the system clock, so the
        // result is the same whenever the test runs.
        data.fetchedAt = at.addingTimeInterval(-age);
        FaceEnvironment env = environment();
        env.data = data;
        const QList<test::TextInk> texts = test::renderFaceTexts(PlainLanguageFace(), QSize(900, 600), at, env);
        QStringList words;
        for (const test::TextInk& t : texts)
            words << t.text;
        // Joins the drawn texts in the order they are returned, with one space between them, so
        // that words drawn one by one read as sentences again.
        const QString page = words.join(QLatin1Char(' '));
        // The heading must open the page and the weather sentence must close it. The time sentence
        // lies between them and isn't checked here, and the added spaces make both matches fall on
        // word boundaries.
        QVERIFY2(page.startsWith(header + QLatin1Char(' ')), qPrintable(page));
        QVERIFY2(page.endsWith(QLatin1Char(' ') + sentence), qPrintable(page));
    }
};

// Provides this suite's own `main`, so it is built as a program separate from the other suite.
QTEST_MAIN(TestPlainLanguageFace)
#include "tst_PlainLanguageFace.moc"
