#include "Faces/DialFace.h"
#include "Platform/Surface/GraphicsContext.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace horvex;
using namespace Qt::StringLiterals;
using Role = DialFace::Role;
using WordType = DialFace::WordType;

namespace {

// Far-apart colours: lit words red on green plates, unlit words blue, the subject
// yellow; the host paints black behind the face.
const FacePalette probePalette{u"probe"_s, u"Probe"_s, Color(1, 0, 0), Color(1, 1, 0), Color(0, 1, 0),
                              Color(0, 0, 1), false};
const Color host = Color::black();

using test::utc;

FaceEnvironment environment(std::optional<QString> language = std::nullopt,
                            std::optional<QString> variant = std::nullopt)
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = probePalette;
    env.language = std::move(language);
    env.variantID = std::move(variant);
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(DialFace(), size, date, env, host);
}

struct Ink {
    int red = 0;    // lit text
    int blue = 0;   // unlit text
    int green = 0;  // plate fill (the palette's background)
};

Ink inkIn(const QImage& image, const QRectF& box)
{
    Ink ink;
    const int x0 = std::max(0, int(std::ceil(box.left()))), x1 = std::min(image.width() - 1, int(box.right()));
    const int y0 = std::max(0, int(std::ceil(box.top()))), y1 = std::min(image.height() - 1, int(box.bottom()));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 60 && c.blue() < 60)
                ++ink.red;
            else if (c.blue() > 90 && c.red() < 30 && c.green() < 30)
                ++ink.blue;
            else if (test::colorNear(c, QColor(0, 255, 0), 3))
                ++ink.green;
        }
    }
    return ink;
}

// A dial of side 0.92 × the shorter side, centred; dial units are hundredths of it.
struct Dial {
    double u, ox, oy;
    QPointF map(double x, double y) const { return QPointF(ox + x * u, oy + y * u); }
};

Dial dialFor(QSize size)
{
    const double side = std::min(size.width(), size.height()) * 0.92;
    return {side / 100, (size.width() - side) / 2, (size.height() - side) / 2};
}

QStringList keysOf(const QList<DialFace::Slot>& list)
{
    QStringList keys;
    for (const auto& slot : list)
        keys.append(DialFace::slotKey(slot.word, slot.type));
    return keys;
}

} // namespace

class TestDialFace : public QObject {
    Q_OBJECT
private slots:
    void init() { test::setTimeZone("Europe/Berlin"); }

    void descriptor()
    {
        const FaceDescriptor& d = DialFace::descriptor();
        QCOMPARE(d.id, u"dial"_s);
        QCOMPARE(d.name, u"Dial"_s);
        QCOMPARE(d.blurb, u"The spoken time as words lit around a clock dial."_s);
        QCOMPARE(d.variants, (QList<FaceVariant>{{u"plain"_s, u"Plain"_s}, {u"ipa"_s, u"IPA"_s}}));
        QCOMPARE(d.languages, DialFace::languages());
        QCOMPARE(d.customPalettes, (QList<FacePalette>{FacePalette::bio(), FacePalette::sodium(),
                                                       FacePalette::ultraviolet(), FacePalette::paper()}));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QCOMPARE(&DialFace().faceDescriptor(), &d);
    }

    // Each lit word stands on a plate in the accent colour at its place on the dial;
    // every other word is drawn faint, with no plate.
    void platesWhereTheLayoutPutsThem_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QStringList>("litKeys");
        QTest::addColumn<QSize>("size");
        QTest::newRow("en noon") << "en" << "2024-03-01T12:00:00Z"
                                 << QStringList{u"twelve/hours"_s, u"oclock/desc"_s} << QSize(700, 600);
        QTest::newRow("en quarter past, wide")
            << "en" << "2024-03-01T03:17:00Z"
            << QStringList{u"a/desc"_s, u"quarter/minutes"_s, u"past/desc"_s, u"three/hours"_s} << QSize(1000, 560);
        QTest::newRow("ar quarter to") << "ar" << "2024-03-01T03:45:00Z"
                                       << QStringList{u"الرابعة/hours"_s, u"illa/desc"_s, u"rub/minutes"_s}
                                       << QSize(640, 700);
        QTest::newRow("ja twentyfive to")
            << "ja" << "2024-03-01T03:35:00Z"
            << QStringList{u"四時/hours"_s, u"nijuugo/minutes"_s, u"fun/desc"_s, u"mae/desc"_s, u"desu/desc"_s}
            << QSize(700, 700);
        QTest::newRow("fr midnight on the noon slot") << "fr" << "2024-03-01T00:00:00Z"
                                                      << QStringList{u"midi/hours"_s} << QSize(700, 700);
    }
    void platesWhereTheLayoutPutsThem()
    {
        QFETCH(QString, language);
        QFETCH(QString, instant);
        QFETCH(QStringList, litKeys);
        QFETCH(QSize, size);
        const Date date = utc(instant.toLatin1().constData());
        const DialFace::Layout layout = DialFace::layout(language, false);
        const QImage image = render(size, date, environment(language));
        const Dial dial = dialFor(size);

        for (const DialFace::Slot& slot : layout.slotList) {
            const QString key = DialFace::slotKey(slot.word, slot.type);
            const double type = (slot.role == Role::hour ? 4.1 : slot.role == Role::article ? 2.6 : 3.1) * dial.u;
            const QPointF at = dial.map(slot.x, slot.y);
            // Around the word's centre: inside its plate when it has one, across its letters.
            const Ink ink = inkIn(image, QRectF(at.x() - type, at.y() - type / 2, 2 * type, type));
            const QString where = u"%1 at %2,%3: red %4 blue %5 green %6"_s.arg(key).arg(at.x()).arg(at.y())
                                      .arg(ink.red).arg(ink.blue).arg(ink.green);
            if (litKeys.contains(key))
                QVERIFY2(ink.red > 0 && ink.green > 0 && ink.blue == 0, qPrintable(where));
            else
                QVERIFY2(ink.blue > 0 && ink.red == 0 && ink.green == 0, qPrintable(where));
        }
    }

    // A two-line label's plate covers both lines.
    void multiLinePlate()
    {
        const QSize size(600, 600);
        const Dial dial = dialFor(size);
        const DialFace::Layout layout = DialFace::layout(u"en"_s, false);
        const auto slot = std::find_if(layout.slotList.begin(), layout.slotList.end(),
                                       [](const auto& s) { return s.word == u"twentyfive"_s; });
        QVERIFY(slot != layout.slotList.end());
        const double type = 3.1 * dial.u;
        const QPointF at = dial.map(slot->x, slot->y);
        // Above the upper line's letters, and below the lower line's, yet inside the plate.
        const QRectF above(at.x() - 0.3 * type, at.y() - 1.27 * type, 0.6 * type, 0.2 * type);
        const QRectF below = above.translated(0, 2.34 * type);

        const QImage lit = render(size, utc("2024-03-01T03:25:00Z"), environment(u"en"_s));
        QVERIFY(inkIn(lit, above).green > 0);
        QVERIFY(inkIn(lit, below).green > 0);
        QVERIFY(inkIn(lit, QRectF(at.x() - type, at.y() - 0.9 * type, 2 * type, 0.4 * type)).red > 0);  // TWENTY
        QVERIFY(inkIn(lit, QRectF(at.x() - type, at.y() + 0.4 * type, 2 * type, 0.4 * type)).red > 0);  // FIVE
        const QImage unlit = render(size, utc("2024-03-01T03:00:00Z"), environment(u"en"_s));
        QCOMPARE(inkIn(unlit, above).green, 0);
    }

    // An unlit word is drawn exactly as its label set alone at its role's size, shrunk
    // to 7 characters' worth when the longest line is longer, in the language's design.
    void wordSizes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<double>("units");  // the type size in dial units
        QTest::addColumn<bool>("monospaced");
        QTest::newRow("uk hour, 10 characters") << "uk" << u"одинадцята"_s << QStringList{u"ОДИНАДЦЯТА"_s}
                                                << 4.1 * 7 / 10 << true;
        QTest::newRow("ar hour, 12 characters") << "ar" << u"الحادية عشرة"_s << QStringList{u"الحادية عشرة"_s}
                                                << 4.1 * 7 / 12 << false;
        QTest::newRow("en hour, 6 characters") << "en" << u"eleven"_s << QStringList{u"ELEVEN"_s} << 4.1 << true;
        QTest::newRow("en minute, 7 characters") << "en" << u"quarter"_s << QStringList{u"QUARTER"_s} << 3.1
                                                 << true;
        QTest::newRow("en minute, two lines") << "en" << u"twentyfive"_s << QStringList{u"TWENTY"_s, u"FIVE"_s}
                                                 << 3.1 << true;
        QTest::newRow("en article") << "en" << u"a"_s << QStringList{u"A"_s} << 2.6 << true;
        QTest::newRow("ja minute") << "ja" << u"nijuugo"_s << QStringList{u"二十"_s, u"五"_s} << 3.1 << false;
    }
    void wordSizes()
    {
        QFETCH(QString, language);
        QFETCH(QString, word);
        QFETCH(QStringList, lines);
        QFETCH(double, units);
        QFETCH(bool, monospaced);
        const QSize size(600, 600);
        const Dial dial = dialFor(size);
        const DialFace::Layout layout = DialFace::layout(language, false);
        const auto slot = std::find_if(layout.slotList.begin(), layout.slotList.end(),
                                       [&](const auto& s) { return s.word == word; });
        QVERIFY(slot != layout.slotList.end());
        const QPointF at = dial.map(slot->x, slot->y);
        const double fontSize = units * dial.u;
        const double lineHeight = fontSize * 1.15;

        // 3:00 lights the hour three and the step-0 words only; none of the words probed.
        const QImage face = render(size, utc("2024-03-01T03:00:00Z"), environment(language));
        const QImage reference = test::renderDrawing(
            size,
            [&](GraphicsContext& context) {
                const Font font = Font::system(fontSize, FontWeight::bold,
                                               monospaced ? FontDesign::monospaced : FontDesign::standard);
                for (qsizetype i = 0; i < lines.size(); ++i) {
                    const double y = at.y() - double(lines.size() - 1) * lineHeight / 2 + double(i) * lineHeight;
                    context.draw(Text(lines[i]).font(font).foregroundColor(probePalette.faint),
                                 PointF(at.x(), y), UnitPoint::center());
                }
            },
            host);
        const QRect box = test::inkBounds(reference, host.toQColor(), 0).adjusted(-2, -2, 2, 2);
        QVERIFY(!box.isEmpty());
        QCOMPARE(face.copy(box), reference.copy(box));
    }

    // The opening words in the centre disc shrink to 6 characters' worth: KLOCKAN ÄR.
    void subjectSize()
    {
        const QSize size(600, 600);
        const Dial dial = dialFor(size);
        const QPointF centre = dial.map(50, 50);
        const double fontSize = 2.7 * 6 / 7 * dial.u;
        const double lineHeight = fontSize * 1.15;
        const QImage face = render(size, utc("2024-03-01T03:00:00Z"), environment(u"sv"_s));
        const QImage reference = test::renderDrawing(
            size,
            [&](GraphicsContext& context) {
                const Font font = Font::system(fontSize, FontWeight::bold, FontDesign::monospaced);
                const QStringList lines{u"KLOCKAN"_s, u"ÄR"_s};
                for (qsizetype i = 0; i < lines.size(); ++i) {
                    context.draw(Text(lines[i]).font(font).foregroundColor(probePalette.text),
                                 PointF(centre.x(), centre.y() - lineHeight / 2 + double(i) * lineHeight),
                                 UnitPoint::center());
                }
            },
            probePalette.background);  // inside the disc, the palette's background
        const QRect box = test::inkBounds(reference, probePalette.background.toQColor(), 0).adjusted(-1, -1, 1, 1);
        QVERIFY(!box.isEmpty());
        QVERIFY(QRectF(box).right() < centre.x() + 7 * dial.u);  // still inside the disc
        QCOMPARE(face.copy(box), reference.copy(box));
    }

    // 300 × 200: side 184, unit 1.84, offsets 58 and 8; ring of radius 69.92 and centre
    // disc of radius 13.8, both about (150, 100).
    void ringAndCentreDisc()
    {
        const QImage image = render(QSize(300, 200), utc("2024-03-01T03:00:00Z"), environment(u"en"_s));
        auto column = [&](double x, double y0, double y1) {
            return inkIn(image, QRectF(x, y0, 0.5, y1 - y0));
        };
        // The ring's bottom at y = 169.92, in the faint colour; nothing just inside or outside it.
        QVERIFY(column(150, 168.5, 171.5).blue > 0);
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(150, 165)), host.toQColor(), 0));
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(150, 175)), host.toQColor(), 0));
        // The disc is filled with the palette's background and outlined in the text colour at 55 %
        // (probed on the left: at three the thread leaves the centre to the right).
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(160, 100)), QColor(0, 255, 0), 2));
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(146, 89)), QColor(0, 255, 0), 2));
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(133.5, 100)), host.toQColor(), 0));
        const QColor outline = test::qColorAt(image, QPointF(136.2, 100));
        QVERIFY2(outline.red() > 60 && outline.green() > 60 && outline.blue() < 10,
                 qPrintable(outline.name(QColor::HexArgb)));
    }

    // The thread leaves the centre toward the first lit word.
    void threadFollowsThePhrase()
    {
        const QSize size(600, 600);
        const Dial dial = dialFor(size);
        // Between the centre disc and the minute words, straight above the centre.
        const QPointF probe = dial.map(50, 36);
        const QRectF strip(probe.x() - 3, probe.y(), 6, 1);
        auto threadPixels = [&](const QImage& image) {
            int count = 0;
            for (int x = int(strip.left()); x <= int(strip.right()); ++x) {
                const QColor c = image.pixelColor(x, int(probe.y()));
                count += (c.red() > 20 && c.green() < 10 && c.blue() < 10) ? 1 : 0;
            }
            return count;
        };
        // At noon the phrase begins with twelve, at the top.
        QVERIFY(threadPixels(render(size, utc("2024-03-01T12:00:00Z"), environment(u"en"_s))) > 0);
        // At three it begins with three, to the right: nothing above the centre.
        QCOMPARE(threadPixels(render(size, utc("2024-03-01T03:00:00Z"), environment(u"en"_s))), 0);
    }

    void variantsAndLanguages()
    {
        const QSize size(400, 400);
        const Date date = utc("2024-03-01T03:47:00Z");
        const QImage plain = render(size, date, environment(u"en"_s));
        QCOMPARE(render(size, date, environment()), plain);
        QCOMPARE(render(size, date, environment(u"en"_s, u"plain"_s)), plain);
        QCOMPARE(render(size, date, environment(u"en"_s, u"glass"_s)), plain);
        QCOMPARE(render(size, date, environment(u"xx"_s)), plain);
        const QImage ipa = render(size, date, environment(u"en"_s, u"ipa"_s));
        QVERIFY(ipa != plain);
        // The phonetic variant is English in any language, but keeps the language's type design.
        QCOMPARE(render(size, date, environment(u"de"_s, u"ipa"_s)), ipa);
        QVERIFY(render(size, date, environment(u"ja"_s, u"ipa"_s)) != ipa);
        QCOMPARE(keysOf(DialFace::activeSlots(3, 47, u"ja"_s, true)), keysOf(DialFace::activeSlots(3, 47, u"en"_s, false)));
    }

    void ignoresTheRestOfTheEnvironment()
    {
        const QSize size(400, 300);
        const QImage plain = render(size, utc("2024-03-01T03:47:00Z"), environment(u"ko"_s));
        FaceEnvironment other = environment(u"ko"_s);
        other.twelveHour = true;
        other.reducedMotion = true;
        other.widgetCompact = true;
        other.widgetRendering = true;
        other.vibrant = true;
        other.temperatureFahrenheit = true;
        QCOMPARE(render(size, utc("2024-03-01T03:45:00Z"), other), plain);
        QVERIFY(render(size, utc("2024-03-01T03:50:00Z"), other) != plain);
    }

    // A host may hand over an empty or broken size while it lays out: nothing is drawn.
    void degenerateCanvases_data()
    {
        QTest::addColumn<QSizeF>("canvas");
        QTest::newRow("empty") << QSizeF(0, 0);
        QTest::newRow("zero width") << QSizeF(0, 300);
        QTest::newRow("negative") << QSizeF(-40, -40);
        QTest::newRow("not a number") << QSizeF(std::nan(""), 300);
    }
    void degenerateCanvases()
    {
        QFETCH(QSizeF, canvas);
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        const QImage image = test::renderDrawing(
            QSize(64, 64),
            [&](GraphicsContext& context) {
                DialFace().render(context, canvas, utc("2024-03-01T03:47:00Z"), environment(u"ar"_s));
            },
            host);
        QVERIFY(test::inkBounds(image, host.toQColor(), 0).isEmpty());
    }

    void followsTheLocalZone()
    {
        FaceEnvironment local = environment(u"en"_s);
        local.useUTC = false;
        // 12:00 in Berlin is 11:00 UTC.
        QCOMPARE(render(QSize(300, 300), utc("2024-03-01T11:00:00Z"), local),
                 render(QSize(300, 300), utc("2024-03-01T12:00:00Z"), environment(u"en"_s)));
    }
};

QTEST_MAIN(TestDialFace)
#include "tst_DialFace.moc"
