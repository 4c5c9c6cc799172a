// The entry views: what a clock or utility entry draws for each family and
// rendering condition, and the link a click opens.

#include "WidgetBundle.h"
#include "WidgetContent.h"
#include "Catalogs/HomeUtilityWidgetView.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QTest>
#include <QUrlQuery>

using namespace horvex;

// Pairs hand-made clock and utility entries with a WidgetEnvironment and checks what the views
// make of them: links, configuration, rendering mode, time text and pixels. The entries share one
// fixed instant and the mock data, so no provider or cache takes part. The environment holds the
// family, whether full colour is available and whether luminance is reduced; together with the
// entry it decides what is drawn. Picture tests read a corner pixel for the ground and then look
// for ink that stands out from it.
Q_DECLARE_METATYPE(SharedWidgetFamily)

namespace {

// Filled by position, so a change in the order of ClockEntry's members has to be followed here.
// The four empty optionals leave the entry without a variant, theme, language or location of its
// own.
ClockEntry clockEntry(const QString& face, const HorvexSettings& settings = {})
{
    return {test::utc("2026-03-10T18:07:00Z"), settings, face, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, ScreenData::mock()};
}

// The id is not checked here, so a test can pass one that no utility has and see what the view
// does with it.
UtilityEntry utilityEntry(const QString& utility)
{
    return {test::utc("2026-03-10T18:07:00Z"), HorvexSettings{}, utility, ScreenData::mock()};
}

// Size comes from the family and the scale is 1.0, so a pixel in the image is a pixel of
// pixelSize(). The corner positions used below rely on that.
QImage draw(const ClockEntry& entry, WidgetEnvironment environment)
{
    return WidgetContent::render(entry, environment, HorvexWidgetsBundle::pixelSize(environment.family), 1.0);
}

} // namespace

class TestWidgetViews : public QObject {
    Q_OBJECT
private slots:
    // The expected local times depend on this zone: on 10 March 2026 New York is on daylight time,
    // four hours behind UTC, so the entries' 18:07 is 14:07 there.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void bundle()
    {
        const QStringList kinds{"CompactWidget",        "StandardWidget",        "ShowcaseWidget",
                                "ExtraLargeWidget",     "CompactUtilityWidget",  "StandardUtilityWidget",
                                "ShowcaseUtilityWidget", "ExtraLargeUtilityWidget"};
        QStringList got;
        for (const WidgetDescriptor& d : HorvexWidgetsBundle::widgets()) {
            got << d.kind;
            // No text names a device of another platform.
            QVERIFY2(!d.description.contains(QLatin1String("iPad")), qPrintable(d.description));
        }
        // Compares the lists as a whole, so the order counts as well as the names: the clock
        // widgets first, then the utility widgets, each from small to large.
        QCOMPARE(got, kinds);
        QCOMPARE(HorvexWidgetsBundle::widget("StandardWidget")->family, SharedWidgetFamily::systemMedium);
        QCOMPARE(HorvexWidgetsBundle::widget("ExtraLargeUtilityWidget")->tier, WidgetTier::extraLarge);
        // Lookup is by exact spelling: another case finds nothing.
        QVERIFY(!HorvexWidgetsBundle::widget("standardwidget"));
        QCOMPARE(HorvexWidgetsBundle::pixelSize(SharedWidgetFamily::systemSmall), QSize(170, 170));
        QCOMPARE(HorvexWidgetsBundle::pixelSize(SharedWidgetFamily::systemMedium), QSize(364, 170));
        QCOMPARE(HorvexWidgetsBundle::pixelSize(SharedWidgetFamily::systemLarge), QSize(364, 382));
        QCOMPARE(HorvexWidgetsBundle::pixelSize(SharedWidgetFamily::systemExtraLarge), QSize(768, 382));
    }

    void clockLinks_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<SharedWidgetFamily>("family");
        QTest::addColumn<bool>("fullColor");
        QTest::addColumn<QString>("linked");
        QTest::newRow("binary, small") << "binary" << SharedWidgetFamily::systemSmall << true << "binary";
        // The link names the face that is drawn, also when the family falls back.
        QTest::newRow("cipher on small draws wordclock") << "cipher" << SharedWidgetFamily::systemSmall << true
                                                         << "wordclock";
        // The same family in full colour is not covered by this row: it is the false in the third
        // column, the tinted case, that goes with the change to another face.
        QTest::newRow("tide, medium, tinted draws spoken") << "tide" << SharedWidgetFamily::systemMedium << false
                                                           << "spoken";
        QTest::newRow("cosmic, extra large") << "cosmic" << SharedWidgetFamily::systemExtraLarge << true << "cosmic";
        // An unknown face still gets a link, to the face drawn in its place. An unknown utility
        // gets none, as utilityLinks() shows.
        QTest::newRow("no such face, large") << "no-such-face" << SharedWidgetFamily::systemLarge << true
                                             << "wordclock";
    }
    void clockLinks()
    {
        QFETCH(QString, face);
        QFETCH(SharedWidgetFamily, family);
        QFETCH(bool, fullColor);
        QFETCH(QString, linked);
        const auto url = FaceWidgetView{clockEntry(face), {family, fullColor, false}}.url();
        QVERIFY(url);
        QCOMPARE(url->scheme(), QStringLiteral("rariraderud"));
        QCOMPARE(url->host(), QStringLiteral("face"));
        // The word "face" is the host and the id is the path, hence the slash. QUrl puts a host in
        // lower case but keeps the path as it is, which ids such as wordWeather need.
        QCOMPARE(url->path(), QStringLiteral("/") + linked);
        const QUrlQuery query(*url);
        QCOMPARE(query.queryItems().size(), 1);
        QCOMPARE(query.queryItemValue(QStringLiteral("source")), QStringLiteral("widgetJourney"));
    }

    void clockRendering()
    {
        FaceWidgetView view{clockEntry(QStringLiteral("binary")), {SharedWidgetFamily::systemSmall, true, false}};
        const SharedFaceWidgetConfiguration c = view.configuration();
        QCOMPARE(c.family, SharedWidgetFamily::systemSmall);
        // Vibrant is the reverse of full colour: true in the environment gives false here, and the
        // tinted view below gives true.
        QVERIFY(!c.vibrant);
        QVERIFY(!c.luminanceReduced);
        const FaceWidgetView tinted{clockEntry("binary"), WidgetEnvironment{SharedWidgetFamily::systemSmall, false, false}};
        QVERIFY(tinted.configuration().vibrant);

        // Full colour: the widget is laid on its palette's background, corner to corner (the
        // face's first palette: following the app, as the app shows the face).
        const QImage plain = draw(clockEntry("binary"), {SharedWidgetFamily::systemSmall, true, false});
        QCOMPARE(plain.size(), QSize(170, 170));
        const QColor ground = FaceRegistry::descriptor(QStringLiteral("binary"))->customPalettes.first().background.toQColor();
        QVERIFY(test::colorNear(test::qColorAt(plain, {1, 1}), ground, 2));
        // The image is 170 pixels wide and high, with indices 0 to 169, so 168 lies one pixel in
        // from the far edge just as 1 does from the near one.
        QVERIFY(test::colorNear(test::qColorAt(plain, {168, 168}), ground, 2));
        // A ground in the right colour would pass with nothing on it, so some ink has to stand out
        // from it too.
        QVERIFY(!test::inkBounds(plain, ground, 24).isEmpty());

        // A theme of the widget's own replaces the settings' palette.
        const FacePalette other = FacePalette::all().last();
        QVERIFY(other.background.toQColor() != FacePalette::bio().background.toQColor());
        ClockEntry themed = clockEntry("binary");
        // The entry holds the palette's id, not the palette. All else is as for the plain picture,
        // so a new corner colour can come only from the theme.
        themed.themeID = other.id;
        const QImage recoloured = draw(themed, {SharedWidgetFamily::systemSmall, true, false});
        QVERIFY(test::colorNear(test::qColorAt(recoloured, {1, 1}), other.background.toQColor(), 2));

        // Another face draws another picture.
        QVERIFY(draw(clockEntry("braun"), {SharedWidgetFamily::systemSmall, true, false}) != plain);
    }

    void timeTextFollowsTheSettings()
    {
        // The inline family shows only the time: it must honour UTC and the 12-hour clock.
        auto ink = [](const HorvexSettings& settings) {
            // The size is given outright, because draw() would ask the bundle for the family's
            // own.
            const QImage image = WidgetContent::render(clockEntry("wordclock", settings),
                                                       {SharedWidgetFamily::accessoryInline, true, false},
                                                       QSize(200, 40), 1.0);
            return test::inkBounds(image, Qt::black, 60);
        };
        HorvexSettings local;
        HorvexSettings twelve;
        twelve.twelveHour = true;
        HorvexSettings utc;
        utc.useUTC = true;
        FaceWidgetView view{clockEntry("wordclock", local), {SharedWidgetFamily::accessoryInline, true, false}};
        QCOMPARE(SharedFaceWidgetView{view.configuration()}.timeString(), QStringLiteral("14:07"));
        // configuration() is worked out from the entry at each call, so changing the settings in
        // place is enough and the view need not be rebuilt.
        view.entry.settings = twelve;
        // The 12-hour text has neither a leading zero nor a day-half suffix, which is what makes
        // it narrower in the ink test below.
        QCOMPARE(SharedFaceWidgetView{view.configuration()}.timeString(), QStringLiteral("2:07"));
        view.entry.settings = utc;
        QCOMPARE(SharedFaceWidgetView{view.configuration()}.timeString(), QStringLiteral("18:07"));
        const QRect a = ink(local), b = ink(twelve), c = ink(utc);
        // Has to come before the widths are compared: an empty rectangle for the 12-hour text
        // would count as narrower and hide that nothing was drawn.
        QVERIFY(!a.isEmpty() && !b.isEmpty() && !c.isEmpty());
        QVERIFY(b.width() < a.width()); // "2:07" is narrower than "14:07"
        // Width cannot tell local time from UTC, as 14:07 and 18:07 have the same number of
        // digits, so these two are compared as whole pictures.
        const QImage localImage = WidgetContent::render(clockEntry("wordclock", local),
                                                        {SharedWidgetFamily::accessoryInline, true, false},
                                                        QSize(200, 40), 1.0);
        const QImage utcImage = WidgetContent::render(clockEntry("wordclock", utc),
                                                      {SharedWidgetFamily::accessoryInline, true, false},
                                                      QSize(200, 40), 1.0);
        QVERIFY(localImage != utcImage);
    }

    void utilityLinks_data()
    {
        QTest::addColumn<QString>("utility");
        QTest::addColumn<QString>("face");
        QTest::newRow("temperature") << "temperature" << "wordWeather";
        QTest::newRow("rain") << "rain" << "wordWeather";
        QTest::newRow("seven-day") << "seven-day-forecast" << "wordWeather";
        QTest::newRow("moon") << "moon-phase" << "moon-track";
        QTest::newRow("golden hour") << "golden-hour" << "day-arc";
        QTest::newRow("tide") << "tide" << "tide";
        QTest::newRow("world moments") << "world-moments" << "spoken";
        // An empty face stands for no link at all.
        QTest::newRow("unknown") << "barometer" << QString();
    }
    void utilityLinks()
    {
        QFETCH(QString, utility);
        QFETCH(QString, face);
        const auto url = UtilityWidgetView{utilityEntry(utility), {SharedWidgetFamily::systemMedium, true, false}}.url();
        if (face.isEmpty()) {
            QVERIFY(!url);
            // Ends this row only; the link must not be read once it is known to be absent.
            return;
        }
        QVERIFY(url);
        // Compares the link as one string, so scheme, host, path and query are all fixed at once.
        QCOMPARE(url->toString(), QStringLiteral("rariraderud://face/%1?source=widgetJourney").arg(face));
    }

    // The accented column is true when full colour is missing or luminance is reduced; either one
    // is enough, as the second and third rows show.
    void utilityRendering_data()
    {
        QTest::addColumn<SharedWidgetFamily>("family");
        QTest::addColumn<bool>("fullColor");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<int>("tier");
        QTest::addColumn<bool>("accented");
        QTest::newRow("medium, full colour") << SharedWidgetFamily::systemMedium << true << false << 1 << false;
        QTest::newRow("small, tinted") << SharedWidgetFamily::systemSmall << false << false << 0 << true;
        QTest::newRow("large, reduced luminance") << SharedWidgetFamily::systemLarge << true << true << 2 << true;
        QTest::newRow("extra large") << SharedWidgetFamily::systemExtraLarge << true << false << 3 << false;
        // The inline family has no tier of its own and is given the small one, 0.
        QTest::newRow("inline draws small") << SharedWidgetFamily::accessoryInline << true << false << 0 << false;
    }
    void utilityRendering()
    {
        QFETCH(SharedWidgetFamily, family);
        QFETCH(bool, fullColor);
        QFETCH(bool, reduced);
        QFETCH(int, tier);
        QFETCH(bool, accented);
        const UtilityWidgetView view{utilityEntry("rain"), {family, fullColor, reduced}};
        QCOMPARE(rawValue(view.tier()), tier);
        QCOMPARE(view.renderingMode(),
                 accented ? SurfacePreviewRenderingMode::accented : SurfacePreviewRenderingMode::fullColor);
        // In accented mode the container's background has no opacity, so the view lays no ground
        // of its own.
        QCOMPARE(view.containerBackground().opacity > 0, !accented);
        // Taken from the tier and not from the family, so the inline row is drawn at the small
        // widget's size.
        const QSize size = HomeUtilityWidgetView::defaultSize(view.tier()).toSize();
        const QImage image = WidgetContent::render(view.entry, view.environment, size, 1.0);
        if (!accented)
            QVERIFY(test::colorNear(test::qColorAt(image, {1, 1}), HorvexTheme::background().toQColor(), 2));
        // The ground is read from the image itself, not from the theme, so the check also holds
        // for accented rows, where the theme's background is not drawn.
        QVERIFY(!test::inkBounds(image, test::qColorAt(image, {1, 1}), 40).isEmpty());
    }
};

// Drawing text needs a GUI application, which QTEST_MAIN sets up and the guiless variant does not.
QTEST_MAIN(TestWidgetViews)
#include "tst_WidgetViews.moc"
