/*
 * Checks how a shared widget settles which face to draw, in which palette and variant, and what it
 * paints behind it. The cases get their widget from view(), which fixes the instant; several then
 * change the configuration and ask the same view again, so answers must follow the current
 * configuration and not the one it was built with. The expected clock texts also need the time
 * zone that is set once before the cases run.
 */
#include "Catalogs/SharedFaceWidget.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace horvex;
using test::utc;

namespace {

// New York is on daylight time by 10 March 2026, four hours behind UTC, so 13:05 becomes 09:05.
// The one-digit hour lets the tests tell padded 24-hour text from the unpadded 12-hour form.
const Date kNineOhFive = utc("2026-03-10T13:05:00Z");  // 09:05 in New York

// Settings, theme and variant stay at their defaults here. A case that needs them sets them on the
// returned view's configuration.
SharedFaceWidgetView view(const QString& faceID, SharedWidgetFamily family, bool vibrant = false, bool dimmed = false)
{
    SharedFaceWidgetConfiguration c;
    c.faceID = faceID;
    c.date = kNineOhFive;
    c.family = family;
    c.vibrant = vibrant;
    c.luminanceReduced = dimmed;
    return SharedFaceWidgetView{c};
}

} // namespace

class TestSharedFaceWidget : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase once before the other slots, so the zone is in place before a
    // time is formatted.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void resolution_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("family");
        QTest::addColumn<bool>("vibrant");
        QTest::addColumn<bool>("dimmed");
        QTest::addColumn<QString>("resolved");
        using F = SharedWidgetFamily;
        // A face that does not suit the size or state gives way to the fallback of the family, the
        // same ids that fallbacks() pins. Cipher in a small widget therefore becomes "wordclock".
        QTest::newRow("cipher small") << "cipher" << int(F::systemSmall) << false << false << "wordclock";
        QTest::newRow("spoken large") << "spoken" << int(F::systemLarge) << false << false << "wordclock";
        // Read with the next row: tide is kept at medium size in full colour and replaced by
        // "spoken" once the widget is vibrant, so the tint alone can change the answer.
        QTest::newRow("tide medium vibrant") << "tide" << int(F::systemMedium) << true << false << "spoken";
        QTest::newRow("tide medium") << "tide" << int(F::systemMedium) << false << false << "tide";
        QTest::newRow("cosmic xl dimmed") << "cosmic" << int(F::systemExtraLarge) << false << true << "binary";
        // Vibrant rendering does not replace every face. Braun survives it at the same size at
        // which moon-track, in the next row, does not.
        QTest::newRow("braun small vibrant, kept") << "braun" << int(F::systemSmall) << true << false << "braun";
        QTest::newRow("moon-track small vibrant") << "moon-track" << int(F::systemSmall) << true << false << "wordclock";
        QTest::newRow("accessory") << "binary" << int(F::accessoryCircular) << false << false << "wordclock";
        // An unregistered id comes back unchanged instead of being swapped for the large fallback.
        // The word clock takes its place only when drawing, which unknownFaceDrawsTheWordClock()
        // checks.
        QTest::newRow("mandaza showcase") << "mandaza" << int(F::systemLarge) << false << false << "mandaza";
    }
    void resolution()
    {
        QFETCH(QString, face);
        QFETCH(int, family);
        QFETCH(bool, vibrant);
        QFETCH(bool, dimmed);
        QFETCH(QString, resolved);
        QCOMPARE(view(face, SharedWidgetFamily(family), vibrant, dimmed).resolvedFaceID(), resolved);
    }

    void fallbacks()
    {
        using namespace SharedWidgetFamilies;
        QCOMPARE(fallbackFaceID(SharedWidgetFamily::systemSmall), QStringLiteral("wordclock"));
        QCOMPARE(fallbackFaceID(SharedWidgetFamily::systemMedium), QStringLiteral("spoken"));
        QCOMPARE(fallbackFaceID(SharedWidgetFamily::systemLarge), QStringLiteral("wordclock"));
        QCOMPARE(fallbackFaceID(SharedWidgetFamily::systemExtraLarge), QStringLiteral("binary"));
        QCOMPARE(fallbackFaceID(SharedWidgetFamily::accessoryInline), QStringLiteral("wordclock"));
        QCOMPARE(tier(SharedWidgetFamily::systemExtraLarge), WidgetTier::extraLarge);
        // Medium is still compact and large is not, so the change falls between these two sizes.
        QVERIFY(widgetCompact(SharedWidgetFamily::systemMedium));
        QVERIFY(!widgetCompact(SharedWidgetFamily::systemLarge));
    }

    void accessibilityAndInlineTime()
    {
        // The label names the face that is shown, not the one asked for: cipher resolves to the
        // word clock at this size, so a listener hears "Word Clock".
        SharedFaceWidgetView v = view(QStringLiteral("cipher"), SharedWidgetFamily::systemSmall);
        QCOMPARE(v.accessibilityLabel(), QStringLiteral("Word Clock, 09:05"));
        // The 12-hour form drops the leading zero and adds no AM or PM, giving "9:05" where the
        // 24-hour form gives "09:05".
        v.configuration.settings.twelveHour = true;
        QCOMPARE(v.timeString(), QStringLiteral("9:05"));
        v.configuration.family = SharedWidgetFamily::accessoryInline;
        QCOMPARE(v.content(), SharedFaceWidgetView::Content::inlineTime);
        // No display name exists for an unregistered face, so the label falls back to the plain
        // word "Clock".
        QCOMPARE(view(QStringLiteral("mandaza"), SharedWidgetFamily::systemLarge).accessibilityLabel(),
                 QStringLiteral("Clock, 09:05"));
    }

    void environments()
    {
        SharedFaceWidgetView v = view(QStringLiteral("binary"), SharedWidgetFamily::systemSmall);
        FaceEnvironment env = v.environment();
        // The configuration asked for neither dimming nor reduced motion, yet motion is reduced: a
        // widget's environment turns it on by itself.
        QVERIFY(env.reducedMotion && env.widgetRendering && env.widgetCompact && !env.vibrant);
        // No per-face choice: the face's first palette, as the app shows it.
        QCOMPARE(env.palette.id, QStringLiteral("phosphor-green"));
        // The choices stack from here on. The face's own entry in the settings beats its first
        // palette, and a theme or variant set on the widget then beats the settings.
        v.configuration.settings.facePalettes.insert(QStringLiteral("binary"), QStringLiteral("sodium"));
        v.configuration.settings.faceVariants.insert(QStringLiteral("binary"), QStringLiteral("x"));
        QCOMPARE(v.environment().palette.id, QStringLiteral("sodium"));
        QCOMPARE(v.environment().variantID, std::optional<QString>("x"));
        v.configuration.themeID = QStringLiteral("mono");
        v.configuration.variantID = QStringLiteral("y");
        QCOMPARE(v.environment().palette.id, QStringLiteral("mono"));
        QCOMPARE(v.environment().variantID, std::optional<QString>("y"));
        // An unknown theme leads to the face's first palette. It does not uncover the "sodium"
        // choice, which is still stored in the settings at this point.
        v.configuration.themeID = QStringLiteral("no-such-theme");
        QCOMPARE(v.environment().palette.id, QStringLiteral("phosphor-green"));

        // Accessory families are always tinted: white on black.
        const FaceEnvironment acc = view(QStringLiteral("binary"), SharedWidgetFamily::accessoryRectangular).environment();
        // view() was called with vibrant false, so the flag comes from the accessory family alone.
        QVERIFY(acc.vibrant);
        QCOMPARE(acc.palette.accent, Color::white());
        QCOMPARE(acc.palette.background, Color::black());
        QCOMPARE(acc.palette.faint, Color::white(1, 0.35));
        // An unregistered face follows the global palette.
        SharedFaceWidgetView mandaza = view(QStringLiteral("mandaza"), SharedWidgetFamily::systemLarge);
        mandaza.configuration.settings.paletteID = QStringLiteral("sodium");
        QCOMPARE(mandaza.environment().palette.id, QStringLiteral("sodium"));
    }

    // "Follow App" means what the app shows: in a fresh profile, and with a global palette
    // and a face's own choice, every face's widget has the palette the app draws it in.
    void followingTheAppShowsTheFaceAsTheAppDoes_data()
    {
        QTest::addColumn<QString>("globalPalette");
        QTest::addColumn<bool>("ownChoice");
        QTest::newRow("fresh profile") << QString() << false;
        QTest::newRow("global sodium") << QStringLiteral("sodium") << false;
        QTest::newRow("each face's second palette") << QString() << true;
    }

    void followingTheAppShowsTheFaceAsTheAppDoes()
    {
        QFETCH(QString, globalPalette);
        QFETCH(bool, ownChoice);
        int compared = 0;
        for (const auto& type : FaceRegistry::all()) {
            const FaceDescriptor& d = type.descriptor();
            HorvexSettings settings;
            // An empty column means a fresh profile: the settings keep their default palette
            // instead of receiving an empty id.
            if (!globalPalette.isEmpty())
                settings.paletteID = globalPalette;
            // A face with fewer than two palettes has no second one to choose. It stays in the
            // loop and is compared with its defaults.
            if (ownChoice && d.customPalettes.size() > 1)
                settings.facePalettes.insert(d.id, d.customPalettes.at(1).id);
            SharedFaceWidgetView widget = view(d.id, SharedWidgetFamily::systemExtraLarge);
            widget.configuration.settings = settings;
            // Some faces are replaced at this size, so the app's side is asked about the face
            // really shown. The own choice above is stored under the original id and so does not
            // reach a replacement.
            const QString shown = widget.resolvedFaceID();
            const FacePalette app = settings.environment(shown, false, false, std::nullopt).palette;
            QVERIFY2(widget.environment().palette == app,
                     qPrintable(shown + QStringLiteral(": widget ") + widget.environment().palette.id
                                + QStringLiteral(", app ") + app.id));
            ++compared;
        }
        // Without this floor, an empty or badly shrunken registry would let the loop pass while
        // comparing nothing.
        QVERIFY(compared > 40);
    }

    void backgrounds()
    {
        // Full colour: the palette's background fills the canvas before the face draws.
        SharedFaceWidgetView v = view(QStringLiteral("binary"), SharedWidgetFamily::systemSmall);
        v.configuration.themeID = QStringLiteral("sodium");
        const Color bg = v.environment().palette.background;
        QCOMPARE(v.containerBackground(), bg);
        const QImage img = test::renderDrawing(QSize(170, 170), [&](GraphicsContext& c) { v.render(c, QSizeF(170, 170)); });
        // A pixel in the corner shows the background where the face is not expected to reach. The
        // small tolerance leaves room for colour rounding.
        QVERIFY(test::colorNear(img.pixelColor(1, 1), bg.toQColor(), 2));
        // A canvas holding only the background would pass the corner check, so ink must also span
        // more than 40 of the 170 pixels.
        QVERIFY(test::inkBounds(img, bg.toQColor(), 20).width() > 40);  // the face drew

        // Dimmed extra large is the combination in which resolution() turns cosmic into binary.
        // The container is then a faint black, not the background of a palette.
        const SharedFaceWidgetView dim = view(QStringLiteral("cosmic"), SharedWidgetFamily::systemExtraLarge, false, true);
        QVERIFY(!dim.drawsPlain());
        QCOMPARE(dim.containerBackground(), Color::black().withOpacity(0.22));
        QCOMPARE(view(QStringLiteral("binary"), SharedWidgetFamily::accessoryCircular).containerBackground(), Color::clear());
    }

    void unknownFaceDrawsTheWordClock()
    {
        const SharedFaceWidgetView v = view(QStringLiteral("mandaza"), SharedWidgetFamily::systemLarge);
        QCOMPARE(v.content(), SharedFaceWidgetView::Content::faceCanvas);
        SharedFaceWidgetView word = view(QStringLiteral("wordclock"), SharedWidgetFamily::systemLarge);
        // A face nobody knows has no palettes of its own: it is drawn in the global one.
        word.configuration.themeID = QStringLiteral("bio");
        const QImage a = test::renderDrawing(QSize(300, 300), [&](GraphicsContext& c) { v.render(c, QSizeF(300, 300)); });
        const QImage b = test::renderDrawing(QSize(300, 300), [&](GraphicsContext& c) { word.render(c, QSizeF(300, 300)); });
        // Whole images are compared, so the substitute must match the word clock in layout, time
        // and palette. Without the theme set above, the word clock would be free to use a palette
        // of its own and the images could differ.
        QCOMPARE(a, b);
    }

    void snapshotPolicy()
    {
        // The counter runs across both calls. It must still be 0 after the preview, which needs
        // data without loading, and reach 1 after the real request, whose empty result is passed
        // on and not replaced by sample data.
        int calls = 0;
        const auto loader = [&]() -> std::optional<ScreenData> {
            ++calls;
            return std::nullopt;
        };
        const auto preview = WidgetSnapshotDataPolicy::resolve(true, loader);
        QVERIFY(preview && preview->weather);
        QCOMPARE(calls, 0);
        QVERIFY(!WidgetSnapshotDataPolicy::resolve(false, loader));
        QCOMPARE(calls, 1);
    }
};

// The cases paint into images, and Qt needs a GUI application object before fonts can be used, so
// the guiless main would not do.
QTEST_MAIN(TestSharedFaceWidget)
#include "tst_SharedFaceWidget.moc"
