/*
 * Checks the lists that decide which faces and widgets appear on each surface, and the rules
 * applied to them: deep links, lock screen data, preview kinds, gallery sizes and redraw rates.
 * Many sizes and orders are pinned exactly, so a deliberate change to a list has to be repeated
 * here. The gallery and watch face catalogues are also compared with the generated lists and the
 * face registry, which keeps those layers in step.
 */
#include "Catalogs/GeneratedSurfaceCatalog.h"
#include "Catalogs/SurfaceGalleryCatalog.h"
#include "Model/FaceRegistry.h"

#include <QSet>
#include <QTest>

using namespace horvex;

// Lets a test data column carry an optional string, as watchDeepLinks_data() needs. Qt requires
// this macro outside any class or namespace and ahead of the first use of the type as a metatype.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestSurfaceCatalogs : public QObject {
    Q_OBJECT
private slots:
    void generatedLists()
    {
        // Held by reference and not copied, because the last check of this case compares
        // addresses.
        const auto& room = GeneratedSurfaceCatalog::roomScreenFaceIDs();
        const auto& afterDark = GeneratedSurfaceCatalog::afterDarkFaceIDs();
        QCOMPARE(room.size(), 15);
        // A set drops duplicates, so a set as large as the list proves that each id occurs once.
        QCOMPARE(QSet<QString>(room.begin(), room.end()).size(), 15);
        QCOMPARE(room.first(), QStringLiteral("wordclock"));
        QCOMPARE(room.last(), QStringLiteral("concentric"));
        QCOMPARE(afterDark.size(), 4);
        QSet<QString> both(room.begin(), room.end());
        both.unite(QSet<QString>(afterDark.begin(), afterDark.end()));
        // 15 room faces and 4 after-dark faces give 19 only if no face is in both lists.
        QCOMPARE(both.size(), 19);
        QVERIFY(GeneratedSurfaceCatalog::pendingAfterDarkFaceIDs().isEmpty());
        QCOMPARE(GeneratedSurfaceCatalog::pendingRoomScreenFaceIDs().size(), 5);
        QCOMPARE(GeneratedSurfaceCatalog::quellorHomeNativeWidgetIDs(),
                 QStringList({"master-digital", "clock", "weather", "timezone"}));
        const auto& featured = GeneratedSurfaceCatalog::featuredContentIDs();
        QCOMPARE(featured.size(), 52);
        QCOMPARE(featured.first(), QStringLiteral("year"));
        QCOMPARE(featured.last(), QStringLiteral("neon"));
        QVERIFY(featured.contains("googly"));  // returned as listed, not checked against the registry
        // Every read is the same list.
        QCOMPARE(&GeneratedSurfaceCatalog::roomScreenFaceIDs(), &room);
    }

    void presentations()
    {
        const auto& shown = GeneratedSurfaceCatalog::watchForegroundPresentations();
        QCOMPARE(shown.size(), 6);
        for (const auto& p : shown)
            QVERIFY(!p.variantID);
        const auto& pending = GeneratedSurfaceCatalog::pendingWatchForegroundPresentations();
        QCOMPARE(pending.size(), 7);
        int withVariant = 0;
        // The bool adds 0 or 1, so the sum counts the entries that name a variant.
        for (const auto& p : pending)
            withVariant += p.variantID.has_value();
        QCOMPARE(withVariant, 3);
        // Compared by position: putting an entry ahead of either one moves the pair and fails here
        // even if both still exist.
        QCOMPARE(shown[4].faceID, pending[2].faceID);  // braun and the pending minimalist share a face
        // The two differ only in the variant, so equality must take it into account. An unset
        // variant is not the same as one named "plain".
        const WatchForegroundPresentation a{"x", "dial", QStringLiteral("plain")};
        const WatchForegroundPresentation b{"x", "dial", std::nullopt};
        QVERIFY(a != b);
    }

    void accessorySurfaces()
    {
        const auto& surfaces = GeneratedSurfaceCatalog::watchAccessorySurfaces();
        QCOMPARE(surfaces.size(), 9);
        QStringList kinds;
        for (const auto& s : surfaces) {
            kinds << s.kind;
            // The id is the kind itself, so two surfaces of the same kind could not be told apart
            // in a list keyed by id.
            QCOMPARE(s.id(), s.kind);
            // These surfaces are for the watch, so none may offer one of the system sizes.
            for (SurfacePreviewFamily f : s.families)
                QVERIFY(rawValue(f).startsWith("accessory"));
        }
        QCOMPARE(kinds, QStringList({"TideClockWidget", "RainWidget", "SevenDayForecastWidget",
                                     "GoldenHourComplication", "MoonPhaseComplication", "WorldMomentsWidget",
                                     "WordPhraseComplication", "ComplimentWidget", "PoeticWidget"}));
        QVERIFY(!SurfaceGalleryCatalog::compliment().deepLinkFaceID);
        // Rain and the seven-day forecast point to the same face. Having a face here does not yet
        // mean having a link on the watch, as watchDeepLinks() shows.
        QCOMPARE(SurfaceGalleryCatalog::rain().deepLinkFaceID, std::optional<QString>("wordWeather"));
        QCOMPARE(SurfaceGalleryCatalog::sevenDayForecast().deepLinkFaceID, std::optional<QString>("wordWeather"));
        QCOMPARE(SurfaceGalleryCatalog::sevenDayForecast().families,
                 QList<SurfacePreviewFamily>{SurfacePreviewFamily::accessoryRectangular});
        QCOMPARE(SurfaceGalleryCatalog::compliment().families,
                 QList<SurfacePreviewFamily>{SurfacePreviewFamily::accessoryRectangular});
    }

    void namedSurfaces()
    {
        // Each named accessor is checked by its kind, which would reveal two accessors that were
        // swapped or that return the same surface.
        QCOMPARE(SurfaceGalleryCatalog::tideClock().kind, QStringLiteral("TideClockWidget"));
        QCOMPARE(SurfaceGalleryCatalog::goldenHour().kind, QStringLiteral("GoldenHourComplication"));
        QCOMPARE(SurfaceGalleryCatalog::wordPhrase().kind, QStringLiteral("WordPhraseComplication"));
        QCOMPARE(SurfaceGalleryCatalog::worldMoments().kind, QStringLiteral("WorldMomentsWidget"));
        QCOMPARE(SurfaceGalleryCatalog::moonPhase().kind, QStringLiteral("MoonPhaseComplication"));
        QCOMPARE(SurfaceGalleryCatalog::poetic().kind, QStringLiteral("PoeticWidget"));
        // The gallery must pass the generated lists on unchanged, in content and in order.
        QCOMPARE(SurfaceGalleryCatalog::watchWidgets(), GeneratedSurfaceCatalog::watchAccessorySurfaces());
        QCOMPARE(SurfaceGalleryCatalog::roomFaceIDs(), GeneratedSurfaceCatalog::roomScreenFaceIDs());
    }

    void watchDeepLinks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<QString>>("url");
        const std::optional<QString> none;
        QTest::newRow("moon phase opens the moon track") << "MoonPhaseComplication"
                                                         << std::optional<QString>("rariraderud://face/moon-track");
        QTest::newRow("word phrase opens the word clock") << "WordPhraseComplication"
                                                          << std::optional<QString>("rariraderud://face/wordclock");
        QTest::newRow("world moments opens spoken") << "WorldMomentsWidget"
                                                    << std::optional<QString>("rariraderud://face/spoken");
        QTest::newRow("tide is not a watch face") << "TideClockWidget" << none;
        // Rain does have a face, "wordWeather", but that id is not among
        // WatchFaceCatalog::faceIDs(), so the watch has nothing to open. Compliment, in the last
        // row, has no face to begin with.
        QTest::newRow("rain") << "RainWidget" << none;
        QTest::newRow("seven-day forecast") << "SevenDayForecastWidget" << none;
        QTest::newRow("golden hour") << "GoldenHourComplication" << none;
        QTest::newRow("compliment has no face") << "ComplimentWidget" << none;
    }
    void watchDeepLinks()
    {
        QFETCH(QString, kind);
        QFETCH(std::optional<QString>, url);
        // Stays empty when the surface has no link and also when no surface matches the kind, so
        // the rows without a link rely on kinds spelled exactly as in the catalogue.
        std::optional<QString> actual;
        for (const auto& s : SurfaceGalleryCatalog::watchWidgets())
            if (s.kind == kind)
                if (const auto link = s.watchDeepLinkURL())
                    actual = link->toString();
        QCOMPARE(actual, url);
    }

    void normalizedFamilies()
    {
        using F = SurfacePreviewFamily;
        // The forecast offers only the rectangular family, so a request for the circular one is
        // turned into that. A family that is offered, as in the next check, is kept.
        QCOMPARE(SurfaceGalleryCatalog::sevenDayForecast().normalizedFamily(F::accessoryCircular),
                 F::accessoryRectangular);
        QCOMPARE(SurfaceGalleryCatalog::tideClock().normalizedFamily(F::accessoryCorner), F::accessoryCorner);
        // With no families to choose from there is nothing to turn the request into, so it comes
        // back unchanged, even a system size.
        const WatchWidgetSurface empty{"K", "K", {}, std::nullopt};
        QCOMPARE(empty.normalizedFamily(F::systemLarge), F::systemLarge);
    }

    void lockScreen()
    {
        QCOMPARE(LockScreenWidgetCatalog::defaultSurfaceKind(), QStringLiteral("MoonPhaseComplication"));
        QStringList kinds;
        for (const auto& s : LockScreenWidgetCatalog::surfaces())
            kinds << s.kind;
        // The surfaces must come in the order of the kinds, with none missing, repeated or added.
        QCOMPARE(kinds, LockScreenWidgetCatalog::surfaceKinds());
        // World moments is a valid watch widget but not a lock screen surface, so it gets the
        // default, just as a missing choice does.
        QCOMPARE(LockScreenWidgetCatalog::surface(QStringLiteral("WorldMomentsWidget")).kind,
                 QStringLiteral("MoonPhaseComplication"));
        QCOMPARE(LockScreenWidgetCatalog::surface(std::nullopt).kind, QStringLiteral("MoonPhaseComplication"));
        QCOMPARE(LockScreenWidgetCatalog::surface(QStringLiteral("RainWidget")).kind, QStringLiteral("RainWidget"));
    }

    void lockScreenData_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("requirements");
        QTest::addColumn<double>("refresh");
        QTest::newRow("golden hour") << "GoldenHourComplication" << 1 << 900.0;
        // Kinds are matched with case. One different first letter makes the kind unknown, and it
        // gets the same values as the empty string in the last row.
        QTest::newRow("golden hour, other case") << "goldenHourComplication" << 0 << 3600.0;
        QTest::newRow("rain") << "RainWidget" << 3 << 3600.0;
        QTest::newRow("poetic") << "PoeticWidget" << 3 << 3600.0;
        QTest::newRow("tide") << "TideClockWidget" << 9 << 1800.0;
        QTest::newRow("moon") << "MoonPhaseComplication" << 0 << 3600.0;
        QTest::newRow("unknown") << "" << 0 << 3600.0;
    }
    void lockScreenData()
    {
        QFETCH(QString, kind);
        // The raw value is compared as a whole, so a requirement too many fails just like one too
        // few. QTEST reads the expected value from the named column, which is why only kind is
        // fetched.
        QTEST(int(LockScreenWidgetCatalog::dataRequirements(kind).rawValue), "requirements");
        QTEST(LockScreenWidgetCatalog::refreshInterval(kind), "refresh");
    }

    void previewKinds()
    {
        QCOMPARE(allWatchWidgetPreviewKinds().size(), 9);
        // Two sets of strings lead to the same enumerator: the widget kind "TideClockWidget" and
        // the raw value "tideClock". Each function accepts only its own, so mixing them up gives
        // no result and not a wrong one.
        QCOMPARE(watchWidgetPreviewKind("TideClockWidget"), std::optional(WatchWidgetPreviewKind::tideClock));
        QVERIFY(!watchWidgetPreviewKind("tideClock"));
        QCOMPARE(fromRawValueWatchWidgetPreviewKind("tideClock"), std::optional(WatchWidgetPreviewKind::tideClock));
        QVERIFY(!fromRawValueWatchWidgetPreviewKind("TideClockWidget"));
        // Every accessory surface has a preview kind and back.
        for (const auto& s : SurfaceGalleryCatalog::watchWidgets())
            QVERIFY2(watchWidgetPreviewKind(s.kind), qPrintable(s.kind));
        // Each family must survive the trip to its raw value and back, which fails if two share a
        // string or if the parser lacks one.
        for (SurfacePreviewFamily f : allSurfacePreviewFamilies())
            QCOMPARE(fromRawValueSurfacePreviewFamily(rawValue(f)), std::optional(f));
        QCOMPARE(allSurfacePreviewFamilies().size(), 8);
    }

    void geometry()
    {
        using namespace SurfaceGalleryGeometry;
        QCOMPARE(widgetCornerRadius(155), 21.67);
        QCOMPARE(watchColumnMinimum(HorizontalClass::compact), 150.0);
        QCOMPARE(watchColumnMinimum(HorizontalClass::regular), 210.0);
        QCOMPARE(watchWidgetColumnCount(HorizontalClass::regular), 2);
        // Only the small tier has a narrower column; the three larger ones share a minimum of 260.
        QCOMPARE(homeWidgetColumnMinimum(WidgetTier::small), 138.0);
        for (WidgetTier tier : {WidgetTier::medium, WidgetTier::large, WidgetTier::extraLarge})
            QCOMPARE(homeWidgetColumnMinimum(tier), 260.0);
        // Written as floating-point division, about 2.12; with integers the quotient would be cut
        // to 2.
        QCOMPARE(standardAspect, 329.0 / 155.0);
        QCOMPARE(watchScreenFrame.width(), 0.8);
    }

    void watchFaces()
    {
        QCOMPARE(WatchFaceCatalog::faceIDs(),
                 QStringList({"wordclock", "binary", "spoken", "year", "braun", "moon-track"}));
        QCOMPARE(WatchFaceCatalog::availablePresentations(), WatchFaceCatalog::presentations());
        // The expected list is built from the registry, so the case holds whichever faces are
        // registered. It shows that descriptors() skips unknown ids and keeps the order of
        // faceIDs().
        QStringList expected;
        for (const QString& id : WatchFaceCatalog::faceIDs())
            if (FaceRegistry::descriptor(id))
                expected << id;
        QStringList actual;
        for (const auto& d : WatchFaceCatalog::descriptors())
            actual << d.id;
        QCOMPARE(actual, expected);
        // If the registry knew none of the faces, two empty lists would match; requiring a known
        // face rules that out.
        QVERIFY(actual.contains("binary"));
        QCOMPARE(WatchFaceCatalog::availableDescriptors().size(), WatchFaceCatalog::descriptors().size());
    }

    void availableWatchFaces_data()
    {
        QTest::addColumn<QString>("faceID");
        // One row for each face, so a failure names the face concerned.
        for (const QString& id : WatchFaceCatalog::faceIDs())
            QTest::newRow(qPrintable(id)) << id;
    }
    void availableWatchFaces()
    {
        // A watch face is offered exactly when the registry can show it, so the
        // settings never keep a watch face that cannot be drawn.
        QFETCH(QString, faceID);
        const bool listed = FaceRegistry::displayDescriptor(faceID).has_value();
        QCOMPARE(WatchFaceCatalog::availableFaceIDs().contains(faceID), listed);
        // contains() would not notice a face listed twice, so the count has to be exactly one or
        // zero.
        QCOMPARE(WatchFaceCatalog::availableFaceIDs().count(faceID), listed ? 1 : 0);
    }

    void availableWatchFacesKeepTheirOrder()
    {
        QStringList expected;
        for (const QString& id : WatchFaceCatalog::faceIDs())
            if (FaceRegistry::displayDescriptor(id))
                expected << id;
        // The per-face rows cannot see order, so the whole sequence is compared here.
        QCOMPARE(WatchFaceCatalog::availableFaceIDs(), expected);
        QVERIFY(expected.contains("binary"));
    }

    void renderPolicy_data()
    {
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("luminanceReduced");
        QTest::addColumn<WatchRenderSchedule>("schedule");
        using S = WatchRenderSchedule;
        // The rows form a ranking. Reduced luminance always wins and gives one redraw a minute;
        // otherwise reduced motion brings a continuous face down to one a second; only a
        // continuous face with neither runs freely.
        QTest::newRow("continuous, free") << true << false << false << S::continuous;
        QTest::newRow("continuous, reduce motion") << true << true << false << S::perSecond;
        QTest::newRow("continuous, dim") << true << false << true << S::perMinute;
        QTest::newRow("continuous, both") << true << true << true << S::perMinute;
        // Such a face is never sped up: with nothing holding it back it still redraws only once a
        // second.
        QTest::newRow("per second, free") << false << false << false << S::perSecond;
        QTest::newRow("per second, dim") << false << false << true << S::perMinute;
    }
    void renderPolicy()
    {
        QFETCH(bool, continuous);
        QFETCH(bool, reduceMotion);
        QFETCH(bool, luminanceReduced);
        QTEST(WatchRenderPolicy::schedule(continuous ? FaceCadence::continuous : FaceCadence::perSecond, reduceMotion,
                                          luminanceReduced),
              "schedule");
        // A dimmed screen counts as reduced motion even if the user did not ask for it, so a face
        // drawn once a minute is not also told to animate.
        QCOMPARE(WatchRenderPolicy::effectiveReducedMotion(reduceMotion, luminanceReduced),
                 reduceMotion || luminanceReduced);
    }
};

QTEST_GUILESS_MAIN(TestSurfaceCatalogs)
#include "tst_SurfaceCatalogs.moc"
