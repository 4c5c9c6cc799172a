/*
 * Exercises how a decoded workspace and widget manifest become a chosen layout variant and a
 * drawing plan per tile, and how the two JSON documents are located and loaded. Most tests edit a
 * small fixture, send it through the importer as bytes, then compare the variant picked for a
 * scene, surface and aspect, or the plans the bridge makes for that variant. The loading tests
 * work on temporary folders, so they touch no real bundle. The last test runs the same calls over
 * the built-in documents. Tests share no state; each builds its own input.
 */
#include "QuellorHomeFixtures.h"

#include "Display/QuellorHome/QuellorHomeNativeBridge.h"
#include "Model/FaceRegistry.h"
#include "Model/ResourceBundle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace horvex;
using namespace horvex::test;

using S = QuellorHomeSurface;
using A = QuellorHomeAspect;
using V = QuellorHomeJSONValue;
using D = QuellorHomeRenderDisposition;

// Lets a JSON value be a QTest data column and be fetched with QFETCH. The macro has to stand at
// global scope, outside any namespace.
Q_DECLARE_METATYPE(horvex::QuellorHomeJSONValue)

namespace {

// Serializes both structs and decodes them again, so a test sees what the importer yields and not
// the struct it built by hand.
QuellorHomeImport imported(const QuellorHomeWorkspace& w, const QuellorHomeWidgetManifest& m = smallManifest())
{
    return QuellorHomeImporter::decode(bytes(w), bytes(m));
}

QuellorHomeScene scene(const QString& id, QList<QuellorHomeLayoutVariant> variants)
{
    QuellorHomeScene s;
    s.id = id;
    s.name = id;
    s.variants = variants;
    return s;
}

// One clock tile is enough here: the selection tests look only at id, surface and aspect.
QuellorHomeLayoutVariant v(const QString& id, S surface, A aspect)
{
    return variant(id, surface, aspect, {tile(QStringLiteral("t"), QStringLiteral("clock"))});
}

// Reduces the chosen variant to its id, so that QCOMPARE can check "this one" and "none" in the
// same way.
std::optional<QString> selected(const QuellorHomeImport& i, std::optional<QString> sceneID, S surface, A aspect)
{
    const auto chosen = i.selectVariant(sceneID, surface, aspect);
    return chosen ? std::optional<QString>(chosen->id) : std::nullopt;
}

// Parent folders are created first, so a path such as "QuellorHome/x.json" works in an empty
// directory. The file is closed when it goes out of scope, which flushes the data before the
// caller loads it. The return type must stay void because QVERIFY contains a bare return.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Turns the outcome of a load into a value: the import error, or nullopt on success. Only import
// failures are caught; a read error has another type and needs its own check.
std::optional<QuellorHomeImportError> loadError(const QDir& bundle)
{
    try {
        QuellorHomeDefaultCatalog::load(bundle);
    } catch (const Failure<QuellorHomeImportError>& f) {
        return f.error;
    }
    return std::nullopt;
}

} // namespace

class TestQuellorHomeNativeBridge : public QObject {
    Q_OBJECT
private slots:
    void sceneChoice()
    {
        QuellorHomeWorkspace w = smallWorkspace();
        // Both scenes offer the same surface and aspect, so only the scene id can decide the
        // result.
        w.scenes = {scene("first", {v("a", S::home, A::wide)}), scene("second", {v("b", S::home, A::wide)})};
        const QuellorHomeImport i = imported(w);
        QCOMPARE(selected(i, std::nullopt, S::home, A::wide), std::optional<QString>("a"));
        QCOMPARE(selected(i, QString("second"), S::home, A::wide), std::optional<QString>("b"));
        // An unknown id yields nothing; only an absent id falls back to the first scene.
        QCOMPARE(selected(i, QString("third"), S::home, A::wide), std::nullopt);
    }

    void aspectPreference_data()
    {
        QTest::addColumn<QStringList>("present");  // aspects of home variants, in document order
        // The aspect travels as an int and is cast back to the enum in the test.
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wide and narrow, asked ultrawide") << QStringList{"wide", "narrow"} << int(A::ultrawide) << "wide";
        QTest::newRow("wide and narrow, asked narrow") << QStringList{"wide", "narrow"} << int(A::narrow) << "narrow";
        // Ultrawide stands first in the document, yet wide is chosen for narrow: preference
        // decides, not order.
        QTest::newRow("wide and ultrawide, asked narrow") << QStringList{"ultrawide", "wide"} << int(A::narrow) << "wide";
        QTest::newRow("narrow and ultrawide, asked wide") << QStringList{"narrow", "ultrawide"} << int(A::wide)
                                                          << "ultrawide";
        QTest::newRow("only narrow, asked ultrawide") << QStringList{"narrow"} << int(A::ultrawide) << "narrow";
        QTest::newRow("only ultrawide, asked narrow") << QStringList{"ultrawide"} << int(A::narrow) << "ultrawide";
    }

    void aspectPreference()
    {
        QFETCH(QStringList, present);
        QFETCH(int, asked);
        QFETCH(QString, expected);
        QuellorHomeWorkspace w = smallWorkspace();
        QList<QuellorHomeLayoutVariant> variants;
        // A display variant of every aspect first: other surfaces never count.
        for (A a : allQuellorHomeAspects())
            variants.append(v("display-" + rawValue(a), S::display, a));
        // The variant's id is the aspect's raw name, which is what the expected column holds. The
        // optional is dereferenced unchecked, so rows may use only valid raw names.
        for (const QString& a : present)
            variants.append(v(a, S::home, *quellorHomeAspectFromRawValue(a)));
        w.scenes = {scene("s", variants)};
        QCOMPARE(selected(imported(w), std::nullopt, S::home, A(asked)), std::optional<QString>(expected));
    }

    void noVariantForTheSurface()
    {
        const QuellorHomeImport i = imported(smallWorkspace());
        QCOMPARE(selected(i, std::nullopt, S::display, A::wide), std::nullopt);
        QCOMPARE(selected(i, std::nullopt, S::screensaver, A::narrow), std::nullopt);
        // The aspect is flexible but the surface is not: asking for home finds v1, while the other
        // two surfaces above find nothing.
        QCOMPARE(selected(i, std::nullopt, S::home, A::narrow), std::optional<QString>("v1"));
    }

    void clockFaces_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<V>("clock");  // null: no "clock" entry
        QTest::addColumn<QString>("face");  // empty: none
        QTest::newRow("alias runefell") << "clock" << V::fromString("runefell") << "wordclock";
        QTest::newRow("alias runefell-ephemeris") << "clock" << V::fromString("runefell-ephemeris") << "cosmic";
        QTest::newRow("alias runefell-almanac") << "clock" << V::fromString("runefell-almanac") << "moon-track";
        QTest::newRow("face id braun") << "clock" << V::fromString("braun") << "braun";
        QTest::newRow("face id wordclock") << "clock" << V::fromString("wordclock") << "wordclock";
        QTest::newRow("no entry") << "clock" << V() << "";
        QTest::newRow("a number") << "clock" << V::fromNumber(3) << "";
        QTest::newRow("unknown face") << "clock" << V::fromString("sundial-9000") << "";
        QTest::newRow("alias in another case") << "clock" << V::fromString("Runefell") << "";
        // "braun" is a valid face, but the tile type is checked too, so no face is reported. The
        // tile itself is still planned as native.
        QTest::newRow("not a clock tile") << "master-digital" << V::fromString("braun") << "";
    }

    void clockFaces()
    {
        QFETCH(QString, type);
        QFETCH(V, clock);
        QFETCH(QString, face);
        // The config stays empty for the null row, so a missing key is tested and not a key
        // holding null.
        QuellorHomeJSONObject config;
        if (clock.kind != V::Kind::null)
            config.insert("clock", clock);
        QuellorHomeWorkspace w = smallWorkspace();
        w.scenes[0].variants[0].tiles = {tile("t", type, {0, 0, 0.5, 0.5}, config)};
        const QuellorHomeImport i = imported(w);
        const QuellorHomeNativeBridge bridge(i);
        const auto found = QuellorHomeNativeBridge::nativeFaceID(i.workspace.scenes[0].variants[0].tiles[0]);
        QCOMPARE(found, face.isEmpty() ? std::nullopt : std::optional<QString>(face));
        const QList<QuellorHomeTilePlan> plans = bridge.plans(i.workspace.scenes[0].variants[0]);
        QCOMPARE(plans.size(), 1);
        // For a clock, a native type is not enough: without a known face it falls back to the
        // poster. "Runefell" matches no alias because case counts, so that row ends here as a
        // fallback.
        if (type == "clock")
            QCOMPARE(plans[0].disposition, face.isEmpty() ? D::fallbackTo(QuellorHomeFallback::poster) : D::native("clock"));
        else
            QCOMPARE(plans[0].disposition, D::native(type));
    }

    void plansFollowTheManifest()
    {
        QuellorHomeWidgetManifest m = smallManifest();
        QuellorHomeWorkspace w = smallWorkspace();
        // Plans come back in tile order, so the indices below follow this list: 0 is weather, 1
        // glow, up to 5 for the clock.
        w.scenes[0].variants[0].tiles = {
            tile("w", "weather"), tile("g", "glow"), tile("k", "ticker"), tile("f", "feed"),
            tile("z", "timezone"), tile("c", "clock", {0, 0, 0.5, 0.5}, {{"clock", V::fromString("runefell")}}),
        };
        QuellorHomeNativeBridge bridge(imported(w, m));
        QList<QuellorHomeTilePlan> plans = bridge.plans(w.scenes[0].variants[0]);
        QCOMPARE(plans.size(), 6);
        QCOMPARE(plans[0].id(), QStringLiteral("w"));
        QCOMPARE(plans[0].disposition, D::native("weather"));  // web and swift: native
        QCOMPARE(plans[1].disposition, D::fallbackTo(QuellorHomeFallback::poster));  // swift but not a native type
        QCOMPARE(plans[2].disposition, D::fallbackTo(QuellorHomeFallback::poster));
        QCOMPARE(plans[3].disposition, D::fallbackTo(QuellorHomeFallback::omit));
        QCOMPARE(plans[4].disposition, D::native("timezone"));
        QCOMPARE(plans[5].disposition, D::native("clock"));
        QCOMPARE(plans[5].capability.id, QStringLiteral("clock"));
        QCOMPARE(plans[5].tile.config.value("clock"), V::fromString("runefell"));

        // Weather drawn by web alone falls back (the importer would refuse
        // such a manifest; the bridge decides on its own all the same).
        bridge.imported.manifest.widgets[2].renderers = {QuellorHomeRenderer::web};
        plans = bridge.plans(w.scenes[0].variants[0]);
        QCOMPARE(plans[0].disposition, D::fallbackTo(QuellorHomeFallback::cached));
        // A tile whose type has no capability gets no plan; a repeated
        // capability id counts once, the first.
        bridge.imported.manifest.widgets.removeAt(6);
        // The duplicate "glow" differs in its fallback, cached against poster. Plan 1 still
        // showing poster proves that the first entry is used.
        bridge.imported.manifest.widgets.append(capability("glow", {S::home}, {QuellorHomeRenderer::web}, false,
                                                           QuellorHomeFallback::cached));
        plans = bridge.plans(w.scenes[0].variants[0]);
        // Six tiles less the one whose capability was removed.
        QCOMPARE(plans.size(), 5);
        QCOMPARE(plans[1].disposition, D::fallbackTo(QuellorHomeFallback::poster));
        // Matches the three alias rows in clockFaces_data; adding an alias fails here as a
        // reminder to add a row.
        QCOMPARE(QuellorHomeNativeBridge::nativeClockAliases().size(), 3);
    }

    void bundleDocumentsAreFoundInTheFolderOrAtTheTop()
    {
        QTemporaryDir dir;
        const QDir bundle(dir.path());
        // Neither document: the workspace is asked for first.
        QCOMPARE(loadError(bundle), QuellorHomeImportError::missingResource("default-workspace.json"));
        writeFile(bundle.filePath("default-workspace.json"), bytes(smallWorkspace()));
        QCOMPARE(loadError(bundle), QuellorHomeImportError::missingResource("widget-manifests.json"));
        // The manifest goes into the folder while the workspace stays at the top, so this load
        // shows that each document is looked up separately.
        writeFile(bundle.filePath("QuellorHome/widget-manifests.json"), bytes(smallManifest()));
        QCOMPARE(QuellorHomeDefaultCatalog::load(bundle).workspace, smallWorkspace());
        // The folder wins over the top level.
        QuellorHomeWorkspace other = smallWorkspace();
        other.id = "other";
        writeFile(bundle.filePath("QuellorHome/default-workspace.json"), bytes(other));
        QCOMPARE(QuellorHomeDefaultCatalog::load(bundle).workspace.id, QStringLiteral("other"));
    }

    // A huge file is refused by its size on disk; it is never read.
    void oversizedFileIsNotRead()
    {
        QTemporaryDir dir;
        const QDir bundle(dir.path());
        // A valid manifest is in place, so the workspace's size is the only reason left to fail.
        writeFile(bundle.filePath("QuellorHome/widget-manifests.json"), bytes(smallManifest()));
        QFile huge(bundle.filePath("QuellorHome/default-workspace.json"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // 104857600 bytes; the error is expected to report this exact size along with the limit.
        const qint64 size = 100LL * 1024 * 1024;
        QVERIFY(huge.resize(size));  // sparse: no 100 MB written or read
        huge.close();
        QCOMPARE(loadError(bundle),
                 QuellorHomeImportError::documentTooLarge(size, QuellorHomeImporter::maximumDocumentBytes));
        // Resizing works on the closed file through its name. One byte over the limit must already
        // be refused.
        QVERIFY(huge.resize(QuellorHomeImporter::maximumDocumentBytes + 1));
        QCOMPARE(loadError(bundle), QuellorHomeImportError::documentTooLarge(
                                        QuellorHomeImporter::maximumDocumentBytes + 1,
                                        QuellorHomeImporter::maximumDocumentBytes));
    }

    void unreadableFileIsAReadError()
    {
        if (::geteuid() == 0)
            QSKIP("root reads any file");
        QTemporaryDir dir;
        const QDir bundle(dir.path());
        const QString path = bundle.filePath("QuellorHome/default-workspace.json");
        writeFile(path, bytes(smallWorkspace()));
        // An empty permission set leaves the file present but impossible to open, which separates
        // a read error from a missing resource.
        QFile::setPermissions(path, QFileDevice::Permissions());
        QVERIFY_THROWS_EXCEPTION(Failure<QuellorHomeReadError>, QuellorHomeDefaultCatalog::resourceData("default-workspace", bundle));
    }

    // The documents we ship pass every rule, offer every scene on the
    // surfaces it is meant for, and draw every tile of the screensaver natively.
    void builtInDocuments()
    {
        const QuellorHomeImport i = QuellorHomeDefaultCatalog::load();
        // Loading without an argument must give the same result as naming the module's own bundle.
        QCOMPARE(i, QuellorHomeDefaultCatalog::load(ResourceBundle::module()));
        QVERIFY(i.workspace.scenes.size() >= 3);
        QuellorHomeNativeBridge bridge(i);
        int fallbacks = 0;
        for (const QuellorHomeScene& s : i.workspace.scenes) {
            QVERIFY(!s.name.isEmpty());
            for (A a : allQuellorHomeAspects()) {
                // Since aspects fall back to one another, a single variant per surface satisfies
                // all of them; a scene lacking the surface fails, and its id is printed.
                QVERIFY2(i.selectVariant(s.id, S::home, a), qPrintable(s.id));
                QVERIFY2(i.selectVariant(s.id, S::display, a), qPrintable(s.id));
            }
            for (const QuellorHomeLayoutVariant& variant : s.variants)
                for (const QuellorHomeTilePlan& plan : bridge.plans(variant)) {
                    if (plan.tile.type == "clock")
                        QVERIFY2(QuellorHomeNativeBridge::nativeFaceID(plan.tile), qPrintable(plan.tile.id));
                    if (!plan.disposition.isNative())
                        ++fallbacks;
                    if (variant.surface == S::screensaver)
                        QVERIFY(plan.disposition.isNative());
                }
        }
        QVERIFY(fallbacks > 0);  // some scene shows what stands in for a widget we do not draw
        int screensaverScenes = 0;
        // Asking for wide alone is enough, because any screensaver variant would be offered in its
        // place.
        for (const QuellorHomeScene& s : i.workspace.scenes)
            screensaverScenes += i.selectVariant(s.id, S::screensaver, A::wide) ? 1 : 0;
        QVERIFY(screensaverScenes >= 2);
    }
};

// Runs without a GUI application, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestQuellorHomeNativeBridge)
#include "tst_QuellorHomeNativeBridge.moc"
