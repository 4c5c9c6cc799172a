// The clock and utility timeline providers: entry dates, reload policies, what
// each entry carries, and how the cached data are graded at each entry's date.

#include "WidgetTimeline.h"
#include "Catalogs/HomeUtilityWidgetView.h"
#include "Data/ScreenDataCache.h"
#include "Data/ScreenDataStore.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"
#include "UtilityWidgetIntent.h"
#include "WidgetBundle.h"
#include "WidgetContent.h"
#include "support/FaceRender.h"
#include "support/FakeLocationSource.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;
using namespace Qt::StringLiterals;

// Drives FaceProvider and UtilityProvider at chosen instants and checks the timelines, snapshots
// and placeholders they return. The tests hand a provider only an intent and a date: settings go
// through the shared defaults and weather and tide through ScreenDataCache, so both must be stored
// before the provider is asked. The defaults file is removed before each test, which keeps one
// test's settings out of the next. Two tests go on to draw an entry, one to compare it with the
// application's own data store, the other to read the texts on a clock face.
Q_DECLARE_METATYPE(WidgetTier)
Q_DECLARE_METATYPE(ClockWidgetKind)
Q_DECLARE_METATYPE(TimelineReloadPolicy::Kind)

namespace {

// The same value is stored as the settings' location and passed to the cache calls, so that the
// cached data belong to the place the provider looks up.
const GeoLocation home{40.71, -74.01, QStringLiteral("New York"), QStringLiteral("America/New_York")};

// A null face leaves intent.face as the intent's own default. Otherwise only the entity's id is
// filled in, its other member staying empty, so the provider has to find the face by id alone.
ClockWidgetIntent clock(ClockWidgetKind kind, const char* face)
{
    ClockWidgetIntent intent;
    intent.kind = kind;
    if (face)
        intent.face = WidgetEntity{QString::fromLatin1(face), {}};
    return intent;
}

// Starts from forTier(), so a null id keeps what that tier begins with. The "nothing chosen,
// large" row depends on this.
UtilityWidgetIntent utility(WidgetTier tier, const char* id)
{
    UtilityWidgetIntent intent = UtilityWidgetIntent::forTier(tier);
    if (id)
        intent.utility = WidgetEntity{QString::fromLatin1(id), {}};
    return intent;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, and Qt Test calls init()
// before each row, not just before each function.
class TestWidgetTimeline : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // QVERIFY returns only from this helper: if the save fails the test is marked as failed, but
    // the calling test still runs on.
    void store(const HorvexSettings& settings) { QVERIFY(settings.save(HorvexSettings::sharedDefaults())); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Has to be set before the first defaults store is opened, so that the tests write below
        // the temporary directory and not into the user's own configuration. QTemporaryDir deletes
        // the directory when the test object goes.
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }
    // The path is asked of the suite, not rebuilt here, so it stays the file that store() writes.
    // A file that does not exist yet is no error, as the result of remove() is not looked at.
    void init() { QFile::remove(DefaultsStore::suite(HorvexSettings::appGroupID())->filePath()); }

    void clockDates_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<double>("step");
        // The seconds of 10:07:42 are dropped, so the first entry is the minute under way, 10:07.
        // Sixty entries span 59 steps, which ends the timeline at 11:06.
        QTest::newRow("binary") << "binary" << "2026-03-10T10:07:00Z" << "2026-03-10T11:06:00Z" << 60.0;
        // This face moves in steps of five minutes: 10:07:42 is rounded down to 10:05, and 59
        // steps of 300 seconds are 4 hours 55 minutes, hence 15:00.
        QTest::newRow("wordclock") << "wordclock" << "2026-03-10T10:05:00Z" << "2026-03-10T15:00:00Z" << 300.0;
    }
    void clockDates()
    {
        QFETCH(QString, face);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(double, step);
        const Timeline<ClockEntry> t = FaceProvider{}.timeline(clock(ClockWidgetKind::showcase, qPrintable(face)),
                                                               test::utc("2026-03-10T10:07:42Z"));
        // Checked before first() and last() are used, because both need a list that is not empty;
        // a failed QCOMPARE leaves the test here.
        QCOMPARE(t.entries.size(), 60);
        QCOMPARE(t.entries.first().date, *Date::fromISO8601(first));
        QCOMPARE(t.entries.last().date, *Date::fromISO8601(last));
        for (qsizetype i = 1; i < t.entries.size(); ++i)
            QCOMPARE(t.entries.at(i).date.timeIntervalSince(t.entries.at(i - 1).date), step);
        QCOMPARE(t.policy, TimelineReloadPolicy::atEnd());
        // With atEnd the reload falls on the last entry's own date, 11:06 for the binary row, and
        // not one step after it.
        QCOMPARE(t.reloadDate(), std::optional<Date>(t.entries.last().date));
        // The intent names no location, so no entry may carry an override of the settings' place.
        for (const ClockEntry& e : t.entries) {
            QCOMPARE(e.faceID, face);
            QVERIFY(!e.locationOverride);
        }
    }

    // Follows each choice of an intent into the entry: the variant and language pass through, a
    // theme is dropped where the face does not take one, and the settings come from the shared
    // defaults.
    void clockEntriesCarryTheNormalisedChoices()
    {
        HorvexSettings settings;
        settings.twelveHour = true;
        store(settings);
        ClockWidgetIntent intent = clock(ClockWidgetKind::compact, "braun");
        intent.variant = WidgetEntity{QStringLiteral("glass"), {}};
        // A real palette's id, so that its absence from the entry is due to the face and not to an
        // unknown id.
        intent.theme = WidgetEntity{FacePalette::bio().id, {}};
        intent.language = WidgetEntity{QStringLiteral("xx"), {}};
        const Timeline<ClockEntry> t = FaceProvider{}.timeline(intent, test::utc("2026-03-10T10:07:42Z"));
        const ClockEntry& e = t.entries.first();
        QCOMPARE(e.faceID, QStringLiteral("braun"));
        QCOMPARE(e.variantID, std::optional<QString>("glass"));
        QVERIFY(!e.themeID); // the Classic face's theme is fixed
        // The language code is carried as it was given; nothing on the way to the entry replaces
        // or rejects "xx".
        QCOMPARE(e.language, std::optional<QString>("xx"));
        QVERIFY(e.settings.twelveHour);

        // A new intent, so the variant, theme and language set above are gone. The follow sentinel
        // is a choice in the intent but becomes an empty themeID in the entry, the same as no
        // theme at all.
        intent = clock(ClockWidgetKind::compact, "binary");
        intent.theme = ClockWidgetSentinels::follow();
        QVERIFY(!FaceProvider{}.timeline(intent).entries.first().themeID);
    }

    // One timeline reaches past the moment its data turn stale, so the status cannot be worked out
    // once for the whole list. Each entry has to be graded by the age the data will have at its
    // own date.
    void statusIsJudgedAtEachEntry()
    {
        HorvexSettings settings;
        settings.location = home;
        store(settings);
        const ScreenData mock = ScreenData::mock();
        // The entries run from 10:07 to 11:06, so the limit at 10:20 falls inside them: the 13
        // entries up to 10:19 are fresh and the other 47 are stale.
        const Date fetched = test::utc("2026-03-10T09:50:00Z");
        ScreenDataCache::saveWeather(*mock.weather, home, fetched);
        ScreenDataCache::saveTide(*mock.tide, home, fetched);

        const Timeline<ClockEntry> t =
            FaceProvider{}.timeline(clock(ClockWidgetKind::compact, "binary"), test::utc("2026-03-10T10:07:42Z"));
        QCOMPARE(t.entries.size(), 60);
        // Thirty minutes after the fetch, at 10:20, the data turn stale.
        for (const ClockEntry& e : t.entries) {
            QVERIFY(e.data);
            QVERIFY(e.data->weather);
            QVERIFY(e.data->tide);
            // The comparison is strict: the entry at 10:20 sees data exactly 1800 seconds old, and
            // that already counts as stale.
            const bool beforeStale = e.date < test::utc("2026-03-10T10:20:00Z");
            QCOMPARE(e.data->status, beforeStale ? DataStatus::fresh : DataStatus::stale);
        }
    }

    // An empty cache is treated differently by the two calls: a timeline entry still holds a data
    // object, with its status unavailable, while a snapshot that is no preview holds none.
    void noCacheGivesDataWithoutWeather()
    {
        const Timeline<ClockEntry> t = FaceProvider{}.timeline(clock(ClockWidgetKind::compact, "binary"));
        QVERIFY(t.entries.first().data);
        QVERIFY(!t.entries.first().data->weather);
        QVERIFY(!t.entries.first().data->tide);
        QCOMPARE(t.entries.first().data->status, DataStatus::unavailable);
        // The snapshot reads the cache as a whole: nothing there, nothing carried.
        QVERIFY(!FaceProvider{}.snapshot(clock(ClockWidgetKind::compact, "binary"), false).data);
    }

    void placeholderAndPreview()
    {
        // UTC is stored only to tell the cases apart: the preview must ignore it and the real
        // snapshot must show it.
        HorvexSettings settings;
        settings.useUTC = true;
        store(settings);
        // A placeholder is made without an intent, so the face, settings and sample data are all
        // fixed by the provider.
        const ClockEntry p = FaceProvider{}.placeholder();
        QCOMPARE(p.faceID, QStringLiteral("wordclock"));
        QCOMPARE(p.settings, previewSettings());
        QVERIFY(p.data);
        QVERIFY(p.data->weather);
        // The second argument asks for a preview. The chosen face is kept, but the stored settings
        // give way and weather is present although nothing was cached.
        const ClockEntry preview = FaceProvider{}.snapshot(clock(ClockWidgetKind::compact, "binary"), true);
        QCOMPARE(preview.faceID, QStringLiteral("binary"));
        QVERIFY(!preview.settings.useUTC);
        QVERIFY(preview.data && preview.data->weather);
        const ClockEntry real = FaceProvider{}.snapshot(clock(ClockWidgetKind::compact, "binary"), false);
        QVERIFY(real.settings.useUTC);
    }

    // Each row gives the utility asked for, the one shown in its place and the schedule that
    // follows. The utilities that show readings have one entry and a reload after a set time;
    // those tied to the clock have sixty entries and reload at the end.
    void utilities_data()
    {
        QTest::addColumn<WidgetTier>("tier");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("entries");
        QTest::addColumn<TimelineReloadPolicy::Kind>("policy");
        QTest::addColumn<double>("reloadAfter"); // seconds after now, for `after`
        using K = TimelineReloadPolicy::Kind;
        QTest::newRow("temperature") << WidgetTier::small << "temperature" << "temperature" << 1 << K::after << 3600.0;
        QTest::newRow("rain") << WidgetTier::small << "rain" << "rain" << 1 << K::after << 3600.0;
        QTest::newRow("moon phase") << WidgetTier::small << "moon-phase" << "moon-phase" << 1 << K::after << 3600.0;
        // Tide is renewed every half hour, twice as often as the hourly readings above; the
        // seven-day forecast waits three hours.
        QTest::newRow("tide") << WidgetTier::medium << "tide" << "tide" << 1 << K::after << 1800.0;
        QTest::newRow("seven-day") << WidgetTier::large << "seven-day-forecast" << "seven-day-forecast" << 1
                                   << K::after << 10800.0;
        // The last column is 0.0 because utilities() reads it only for timelines of one entry.
        QTest::newRow("golden hour") << WidgetTier::small << "golden-hour" << "golden-hour" << 60 << K::atEnd << 0.0;
        // World moments show clock times: they are renewed on the minute.
        QTest::newRow("world moments") << WidgetTier::medium << "world-moments" << "world-moments" << 60 << K::atEnd
                                       << 0.0;
        // The small tier does not take this utility and falls back to temperature. The schedule is
        // that of the utility shown: one entry and an hour, not the sixty entries of the one
        // requested.
        QTest::newRow("world moments on small") << WidgetTier::small << "world-moments" << "temperature" << 1
                                                << K::after << 3600.0;
        // The same fallback on the medium tier leads to tide, and with it to the reload after 1800
        // seconds.
        QTest::newRow("seven-day on medium") << WidgetTier::medium << "seven-day-forecast" << "tide" << 1
                                             << K::after << 1800.0;
        // The empty string is turned into a null id by utilities(), so the tier's own starting
        // choice is what shows.
        QTest::newRow("nothing chosen, large") << WidgetTier::large << QString() << "seven-day-forecast" << 1
                                               << K::after << 10800.0;
    }
    void utilities()
    {
        QFETCH(WidgetTier, tier);
        QFETCH(QString, requested);
        QFETCH(QString, shown);
        QFETCH(int, entries);
        QFETCH(TimelineReloadPolicy::Kind, policy);
        QFETCH(double, reloadAfter);
        // The half minute tells the two kinds apart: a minute timeline starts at 18:20:00, while a
        // single entry keeps 18:20:30.
        const Date now = test::utc("2026-03-10T18:20:30Z");
        const Timeline<UtilityEntry> t = UtilityProvider{tier}.timeline(
            utility(tier, requested.isEmpty() ? nullptr : qPrintable(requested)), now);
        QCOMPARE(t.entries.size(), entries);
        QCOMPARE(t.policy.kind, policy);
        for (const UtilityEntry& e : t.entries)
            QCOMPARE(e.utilityID, shown);
        // Minute timelines start on the whole minute and end 59 minutes later, at 19:19. All their
        // entries share the first one's data, status included.
        if (entries == 60) {
            QCOMPARE(t.entries.first().date, test::utc("2026-03-10T18:20:00Z"));
            QCOMPARE(t.entries.last().date, test::utc("2026-03-10T19:19:00Z"));
            for (const UtilityEntry& e : t.entries)
                QCOMPARE(e.data, t.entries.first().data);
        } else {
            QCOMPARE(t.entries.first().date, now);
            // The reload counts from the moment of asking, not from a rounded minute: for tide,
            // 18:20:30 plus 1800 seconds is 18:50:30.
            QCOMPARE(*t.reloadDate(), now.addingTimeInterval(reloadAfter));
        }
    }

    // A fresh profile, location Automatic and no location service: the application shows the
    // default place's weather, and every instrument on the desktop shows what the application's
    // Widgets page previews for that place, never a request to choose one.
    void widgetsShowTheApplicationsPlace_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<WidgetTier>("tier");
        QTest::newRow("temperature, small") << "temperature" << WidgetTier::small;
        QTest::newRow("rain, medium") << "rain" << WidgetTier::medium;
        QTest::newRow("tide, medium") << "tide" << WidgetTier::medium;
        QTest::newRow("forecast, large") << "seven-day-forecast" << WidgetTier::large;
        QTest::newRow("golden hour, small") << "golden-hour" << WidgetTier::small;
    }
    void widgetsShowTheApplicationsPlace()
    {
        QFETCH(QString, id);
        QFETCH(WidgetTier, tier);
        HorvexSettings settings;
        settings.locationMode = LocationMode::automatic;
        settings.location.reset();
        store(settings);
        // The application's store is given no date, so the widget is asked for the present as
        // well; a fixed date would make the two judge the age of the data differently.
        const Date now = Date::now();
        // Builds a new store at each call. The first is needed only to learn the place; the
        // second, at the end, is made after the cache was written and so can read it. With
        // location denied, the automatic mode has no position to use.
        auto application = [] {
            return std::make_unique<ScreenDataStore>(
                ScreenDataStore::sharedSettingsProvider(), 1800, ScreenDataStore::SettingsWriter(),
                std::make_unique<test::FakeLocationSource>(LocationAuthorization::denied));
        };
        // The place the application resolves, and what it fetched there ten minutes ago.
        const GeoLocation place = *application()->data().location;
        const ScreenData mock = ScreenData::mock();
        ScreenDataCache::saveWeather(*mock.weather, place, now.addingTimeInterval(-600));
        ScreenDataCache::saveTide(*mock.tide, place, now.addingTimeInterval(-600));

        const UtilityEntry entry = UtilityProvider{tier}.timeline(utility(tier, qPrintable(id)), now).entries.first();
        QVERIFY(entry.data.location);
        QVERIFY(isSamePlace(*entry.data.location, place));
        QCOMPARE(entry.data.status, DataStatus::fresh);

        // The widget draws what the Widgets page's preview draws from the application's data.
        auto drawn = [&](const ScreenData& data) {
            const HomeUtilityWidgetView view{id, tier, now, entry.settings, data};
            const QSizeF size = HomeUtilityWidgetView::defaultSize(tier);
            CardLayout layout;
            // The picture itself is thrown away; the call is made for the texts and roles that
            // render() leaves in layout.
            test::renderDrawing(size.toSize(), [&](GraphicsContext& c) { view.render(c, size, &layout); });
            // The figures and what stands in for them; the application's copy, read back from
            // the cache, is marked as ten minutes old, so its title and "now" differ.
            static const QStringList figures{u"value"_s, u"high"_s, u"low"_s, u"row-value"_s, u"event-time"_s,
                                             u"placeholder-title"_s, u"placeholder-caption"_s};
            QStringList texts;
            for (const CardLayout::Item& item : layout.items)
                if (figures.contains(item.role))
                    texts << item.role + u": "_s + item.text;
            return texts;
        };
        const QStringList widget = drawn(entry.data);
        // Comes before the comparison, which would also succeed if both sides drew the same
        // request.
        QVERIFY2(!widget.join(u'\n').contains(u"Open Rarirad Erud"), qPrintable(widget.join(u'\n')));
        QCOMPARE(widget, drawn(application()->data()));
    }

    void utilityPlaces()
    {
        // Without a stored place every utility uses the default place, as the application does.
        const UtilityEntry tide =
            UtilityProvider{WidgetTier::medium}.timeline(utility(WidgetTier::medium, "tide")).entries.first();
        QVERIFY(tide.data.location);
        QCOMPARE(tide.data.status, DataStatus::unavailable);  // nothing cached for it yet
        // The moon phase is graded fresh with nothing cached, where tide is unavailable: the
        // status depends on what the utility needs.
        const UtilityEntry moon =
            UtilityProvider{WidgetTier::small}.timeline(utility(WidgetTier::small, "moon-phase")).entries.first();
        QVERIFY(moon.data.location);
        QCOMPARE(moon.data.status, DataStatus::fresh);

        HorvexSettings settings;
        settings.location = home;
        store(settings);
        const ScreenData mock = ScreenData::mock();
        const Date now = test::utc("2026-03-10T08:00:00Z");
        // Only weather is saved, as neither temperature nor the forecast needs a tide to count as
        // fresh.
        ScreenDataCache::saveWeather(*mock.weather, home, now.addingTimeInterval(-3000));
        const UtilityEntry temp = UtilityProvider{WidgetTier::small}.timeline(utility(WidgetTier::small, "temperature"),
                                                                             now).entries.first();
        QCOMPARE(temp.data.status, DataStatus::fresh); // 50 minutes old, fresh for an hour
        const UtilityEntry week =
            UtilityProvider{WidgetTier::large}.timeline(utility(WidgetTier::large, "seven-day-forecast"), now)
                .entries.first();
        QCOMPARE(week.data.status, DataStatus::fresh);
        // At 700 seconds after now the same weather is 3700 seconds old, just past the hour. A
        // clock entry would have graded it stale after 1800 seconds, so the limits must not be
        // merged.
        const UtilityEntry later = UtilityProvider{WidgetTier::small}.timeline(
            utility(WidgetTier::small, "temperature"), now.addingTimeInterval(700)).entries.first();
        QCOMPARE(later.data.status, DataStatus::stale);
    }

    void utilityPlaceholderAndPreview()
    {
        // Indexed by rawValue(tier), so the order has to stay small, medium, large, extra large.
        // The last two share one default.
        const QStringList defaults{"temperature", "tide", "seven-day-forecast", "seven-day-forecast"};
        for (WidgetTier tier : allWidgetTiers) {
            const UtilityEntry p = UtilityProvider{tier}.placeholder();
            QCOMPARE(p.utilityID, defaults.at(rawValue(tier)));
            QVERIFY(p.data.weather);
            // The station label marks the tide as sample data, whichever utility the tier shows.
            QCOMPARE(p.data.tide->stationLabel, QStringLiteral("Sample"));
        }
        HorvexSettings settings;
        settings.useUTC = true;
        store(settings);
        const UtilityEntry preview = UtilityProvider{WidgetTier::medium}.snapshot(utility(WidgetTier::medium, "tide"), true);
        QVERIFY(!preview.settings.useUTC);
        QVERIFY(preview.data.tide);
        QVERIFY(UtilityProvider{WidgetTier::medium}.snapshot(utility(WidgetTier::medium, "tide"), false).settings.useUTC);
    }

    // Works on a timeline built by hand with entries at 10:00, 10:01 and 10:02, so only the
    // lookups are under test and no provider takes part.
    void timelineNavigation()
    {
        Timeline<UtilityEntry> t;
        for (int i = 0; i < 3; ++i)
            t.entries.append({test::utc("2026-03-10T10:00:00Z").addingTimeInterval(60.0 * i), {}, {}, {}});
        // entryAt() gives the latest entry that has begun: 10:01:30 finds 10:01. Before the first
        // entry it gives the first and long after the last it gives the last, so there is
        // something to draw at either end.
        QCOMPARE(t.entryAt(test::utc("2026-03-10T09:00:00Z"))->date, t.entries.at(0).date);
        QCOMPARE(t.entryAt(test::utc("2026-03-10T10:01:30Z"))->date, t.entries.at(1).date);
        QCOMPARE(t.entryAt(test::utc("2026-03-10T11:00:00Z"))->date, t.entries.at(2).date);
        // Looks strictly after the given date: at exactly 10:01 the next is 10:02, and at 10:02
        // there is none.
        QCOMPARE(t.nextEntryDate(test::utc("2026-03-10T10:01:00Z")), std::optional<Date>(t.entries.at(2).date));
        QVERIFY(!t.nextEntryDate(test::utc("2026-03-10T10:02:00Z")));
        // The policy decides here, not the entries: three are still in the list, yet there is no
        // reload date.
        t.policy = TimelineReloadPolicy::never();
        QVERIFY(!t.reloadDate());
    }

    // A widget is drawn once a minute: at 01:39:20 the ASCII world clock shows 01:39, with
    // no seconds standing still, and every text, the last row of cities' offsets included,
    // lies on the widget clear of its edge.
    void aWidgetShowsNoSecondItCannotUpdate_data()
    {
        QTest::addColumn<ClockWidgetKind>("kind");
        QTest::addColumn<bool>("twelveHour");
        QTest::newRow("showcase") << ClockWidgetKind::showcase << false;
        QTest::newRow("extra large") << ClockWidgetKind::extraLarge << false;
        QTest::newRow("showcase, 12-hour") << ClockWidgetKind::showcase << true;
    }

    void aWidgetShowsNoSecondItCannotUpdate()
    {
        QFETCH(ClockWidgetKind, kind);
        QFETCH(bool, twelveHour);
        HorvexSettings settings;
        settings.twelveHour = twelveHour;
        store(settings);
        const Date now = test::utc("2026-12-17T01:39:20Z");
        const Timeline<ClockEntry> t = FaceProvider{}.timeline(clock(kind, "ascii-globe"), now);
        const ClockEntry* shown = t.entryAt(now);
        QVERIFY(shown);
        QCOMPARE(shown->faceID, QStringLiteral("ascii-globe"));
        const WidgetDescriptor* descriptor = nullptr;
        // Takes family and size from the bundle, so the face is drawn as that widget is
        // registered. The isClock test comes first because clockKind says nothing about a utility
        // widget.
        for (const WidgetDescriptor& d : HorvexWidgetsBundle::widgets())
            if (d.isClock && d.clockKind == kind)
                descriptor = &d;
        QVERIFY(descriptor);
        const WidgetEnvironment environment{descriptor->family, true, false};
        const QSize size = HorvexWidgetsBundle::pixelSize(descriptor->family);
        QImage image;
        // Runs the drawing and records each text with the area its ink covers, while the finished
        // picture goes into image, whose size is needed for the edge check.
        const QList<test::TextInk> texts =
            test::textsDrawnBy([&] { return WidgetContent::render(*shown, environment, size, 1.0); }, &image);
        const QString all = test::describeTexts(texts);
        // The 12-hour form has no leading zero, so the two settings expect different strings for
        // the same minute.
        const QString time = twelveHour ? QStringLiteral("1:39") : QStringLiteral("01:39");
        bool timeShown = false;
        // Matches a time with seconds such as 01:39:20, but neither 01:39 nor an offset such as
        // +05:30.
        const QRegularExpression withSeconds(QStringLiteral("\\d:\\d\\d:\\d\\d"));
        for (const test::TextInk& text : texts) {
            // The whole text has to equal the time. The loop goes on after a match, since the
            // later texts still need the checks below.
            timeShown = timeShown || text.text == time;
            QVERIFY2(!withSeconds.match(text.text).hasMatch(), qPrintable(all));
            // Leaves a margin of four pixels on each side. A text without ink is let through,
            // because contains() is false for a null rectangle and a blank text would otherwise
            // fail.
            QVERIFY2(text.ink.isEmpty() || QRectF(image.rect()).adjusted(4, 4, -4, -4).contains(text.ink),
                     qPrintable(text.text + QStringLiteral(" in ") + all));
        }
        QVERIFY2(timeShown, qPrintable(all));
    }
};

// A GUI application: one test draws the widget an entry makes.
QTEST_MAIN(TestWidgetTimeline)
#include "tst_WidgetTimeline.moc"
