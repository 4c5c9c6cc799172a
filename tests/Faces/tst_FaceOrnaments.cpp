// What a face marks as an ornament (drawn faint on purpose, not read) and what it leaves to be
// read: the contrast checks leave ornaments out, so a reading marked as one would go unchecked.

#include "Model/FaceRegistry.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace horvex;
using namespace Qt::StringLiterals;

namespace {

// A list of texts written as "TEXT×count" items (a bare text counting once), sorted.
QStringList expand(const QStringList& items)
{
    QStringList texts;
    for (const QString& item : items) {
        const qsizetype times = item.lastIndexOf(u'×');
        const int count = times > 0 ? item.mid(times + 1).toInt() : 1;
        for (int i = 0; i < count; ++i)
            texts << (times > 0 ? item.left(times) : item);
    }
    texts.sort();
    return texts;
}

QStringList letters(const QString& words)
{
    QStringList out;
    for (const QChar c : words)
        if (!c.isSpace())
            out << QString(c);
    return out;
}

} // namespace

class TestFaceOrnaments : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("UTC"); }

    // At a given instant and shape, the texts a face leaves to be read are exactly the time (and
    // what goes with it) a person reads there; everything else it draws is marked an ornament,
    // and only texts of the kinds named here are.
    void theReadingsAreReadAndOnlyOrnamentsAreMarked_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("widget");  // 0: a screen; 1 a compact widget; 2 a larger one
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QString>("ornaments");  // a pattern every ornament matches

        const QSize wide(1920, 1080), tall(800, 1280);
        // The unlit letters only fill the grid: the lit words say the time.
        QTest::newRow("word clock, a quarter to six") << "wordclock" << wide << 0 << "2026-06-21T17:47:20Z"
                                                       << letters(u"IT IS A QUARTER TO SIX"_s) << "^[A-Z’']$";
        QTest::newRow("word clock, five past nine, small widget")
            << "wordclock" << QSize(170, 170) << 1 << "2026-06-21T09:05:41Z" << letters(u"IT IS FIVE PAST NINE"_s)
            << "^[A-Z’']$";
        // The unlit words only make the dial; the subject in its middle is read with the lit ones.
        QTest::newRow("dial, a quarter till six") << "dial" << wide << 0 << "2026-06-21T17:47:20Z"
                                                  << QStringList{u"IT"_s, u"IS"_s, u"A"_s, u"QUARTER"_s, u"TILL"_s, u"SIX"_s}
                                                  << "^[A-Z' ]+$";
        QTest::newRow("dial, five past nine, portrait") << "dial" << tall << 0 << "2026-06-21T09:05:41Z"
                                                        << QStringList{u"IT"_s, u"IS"_s, u"FIVE"_s, u"PAST"_s, u"NINE"_s}
                                                        << "^[A-Z' ]+$";
        // The lit tiles spell 17:47:20 (each 5×7 digit's lit pixels, and two colons of two
        // tiles); the filler on the unlit tiles is ground.
        QTest::newRow("reflow") << "reflow" << wide << 0 << "2026-06-21T17:47:20Z"
                                << QStringList{u"1×10"_s, u"7×22"_s, u"4×14"_s, u"2×14"_s, u"0×19"_s, u":×4"_s}
                                << "^[.:·]$";
        // The globe is a picture in characters; the clock and the cities around it are read.
        const QStringList cities{u"SF"_s,  u"10:47"_s, u"UTC-7"_s, u"CHI"_s, u"12:47"_s, u"UTC-5"_s,
                                 u"NYC"_s, u"13:47"_s, u"UTC-4"_s, u"LDN"_s, u"18:47"_s, u"UTC+1"_s,
                                 u"BER"_s, u"19:47"_s, u"UTC+2"_s, u"DXB"_s, u"21:47"_s, u"UTC+4"_s,
                                 u"TYO"_s, u"02:47"_s, u"UTC+9"_s, u"SYD"_s, u"03:47"_s, u"UTC+10"_s};
        QTest::newRow("ascii globe") << "ascii-globe" << wide << 0 << "2026-06-21T17:47:20Z"
                                     << QStringList{u"17:47:20"_s, u"SUN, 21 JUN 2026 · UTC"_s} + cities
                                     << "^[ ·—+=#]+$";
        QTest::newRow("ascii globe, extra large widget") << "ascii-globe" << QSize(768, 382) << 2
                                                         << "2026-06-21T17:47:20Z"
                                                         << QStringList{u"17:47"_s, u"SUN, 21 JUN 2026 · UTC"_s} + cities
                                                         << "^[ ·—+=#]+$";
        QTest::newRow("ascii globe, large widget")
            << "ascii-globe" << QSize(364, 382) << 2 << "2026-06-21T09:05:41Z"
            << QStringList{u"09:05"_s, u"SUN, 21 JUN 2026 · UTC"_s, u"SF"_s,  u"02:05"_s, u"UTC-7"_s, u"CHI"_s,
                           u"04:05"_s, u"UTC-5"_s, u"NYC"_s, u"05:05"_s, u"UTC-4"_s, u"LDN"_s, u"10:05"_s, u"UTC+1"_s,
                           u"BER"_s,   u"11:05"_s, u"UTC+2"_s, u"DXB"_s, u"13:05"_s, u"UTC+4"_s, u"TYO"_s, u"18:05"_s,
                           u"UTC+9"_s, u"SYD"_s,   u"19:05"_s, u"UTC+10"_s}
            << "^[ ·—+=#]+$";
        // The digits in the focal band and the colons are the time; the reels' neighbours only
        // show them turning.
        QTest::newRow("digit cascade") << "digit-cascade" << wide << 0 << "2026-06-21T17:47:20Z"
                                       << QStringList{u"1"_s, u"7"_s, u":"_s, u"4"_s, u"7"_s, u":"_s, u"2"_s, u"0"_s}
                                       << "^[0-9]$";
        QTest::newRow("digit cascade, portrait")
            << "digit-cascade" << tall << 0 << "2026-06-21T09:05:41Z"
            << QStringList{u"0"_s, u"9"_s, u":"_s, u"0"_s, u"5"_s, u":"_s, u"4"_s, u"1"_s} << "^[0-9]$";
        // The squares tell the time, each with its number; the large faint time behind them is
        // an ornament.
        QTest::newRow("fibonacci") << "fibonacci" << wide << 0 << "2026-06-21T17:47:20Z"
                                   << QStringList{u"1"_s, u"1"_s, u"2"_s, u"3"_s, u"5"_s, u"8"_s, u"13"_s, u"21"_s, u"34"_s}
                                   << "^05:47:20$";
    }
    void theReadingsAreReadAndOnlyOrnamentsAreMarked()
    {
        QFETCH(QString, face);
        QFETCH(QSize, size);
        QFETCH(int, widget);
        QFETCH(QString, instant);
        QFETCH(QStringList, read);
        QFETCH(QString, ornaments);

        const std::unique_ptr<ClockFace> drawn = FaceRegistry::makeDisplayFace(face);
        QVERIFY(drawn);
        FaceEnvironment env;
        env.useUTC = true;
        env.reducedMotion = true;
        env.widgetRendering = widget > 0;
        env.widgetCompact = widget == 1;
        env.palette = FacePalette::by(std::nullopt, drawn->faceDescriptor().customPalettes);
        const std::optional<Date> date = Date::fromISO8601(instant);
        QVERIFY(date);
        const QList<test::TextInk> texts = test::renderFaceTexts(*drawn, size, *date, env, widget > 0 ? 2.0 : 1.0);

        QStringList readHere, marked;
        const QRegularExpression ornament(ornaments);
        for (const test::TextInk& t : texts) {
            if (!t.ornament) {
                readHere << t.text;
                continue;
            }
            marked << t.text;
            QVERIFY2(ornament.match(t.text).hasMatch(), qPrintable(u"marked an ornament: \"%1\""_s.arg(t.text)));
        }
        readHere.sort();
        QCOMPARE(readHere, expand(read));
        QVERIFY2(!marked.isEmpty(), "no ornament drawn");
    }
};

QTEST_MAIN(TestFaceOrnaments)
#include "tst_FaceOrnaments.moc"
