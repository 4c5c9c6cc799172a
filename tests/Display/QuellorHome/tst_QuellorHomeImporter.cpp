/*
 * Feeds workspace and manifest pairs to QuellorHomeImporter and checks whether an import error, a
 * decoding error or success comes back. Most cases take the small pair in Docs, change it and send
 * it through bytes() and importing(), which turns a thrown failure into an Outcome. The table in
 * rows() drives rules(); other slots edit the JSON text for input that records cannot produce, or
 * call validate directly on records that JSON cannot express. The expected errors also fix the
 * order of checks: size before parsing, parsing before the rules, and capabilities before scenes.
 */
#include "QuellorHomeFixtures.h"

#include "Display/QuellorHome/QuellorHomeImporter.h"

#include <QTest>

#include <functional>
#include <limits>
#include <vector>

using namespace horvex;
using namespace horvex::test;

using Error = QuellorHomeImportError;
using S = QuellorHomeSurface;
using A = QuellorHomeAspect;
using V = QuellorHomeJSONValue;

namespace {

// The small pair, built anew for each instance, so a change made for one case cannot leak into
// another. Expected errors name its first scene, variant and tile as s1, v1 and t1.
struct Docs {
    QuellorHomeWorkspace w = smallWorkspace();
    QuellorHomeWidgetManifest m = smallManifest();
    // Both accessors return references into w and look the record up again on each call. They need
    // the first scene, variant and tile to exist, and a reference should not be kept across a
    // change to the list that holds it.
    QuellorHomeLayoutVariant& v() { return w.scenes[0].variants[0]; }
    QuellorHomeWidgetInstance& t() { return w.scenes[0].variants[0].tiles[0]; }
};

// What one import gave: the import error, a decoding error, or success.
struct Outcome {
    // After importing() returns, exactly one of the three members is set.
    std::optional<Error> error;
    std::optional<DecodingError> decoding;
    bool ok = false;
};

// The result of decode is discarded; what counts is how it ends. The two Failure types are caught
// separately because they answer different questions: whether the text could be read, and whether
// the records obey the rules. Any other exception passes through.
Outcome importing(const QByteArray& workspace, const QByteArray& manifest)
{
    Outcome o;
    try {
        QuellorHomeImporter::decode(workspace, manifest);
        o.ok = true;
    } catch (const Failure<Error>& f) {
        o.error = f.error;
    } catch (const Failure<DecodingError>& f) {
        o.decoding = f.error;
    }
    return o;
}

// Writes the records out as text first, so a change made in memory also has to survive the JSON
// reader. Values JSON cannot hold need validate instead.
Outcome importing(const Docs& d) { return importing(bytes(d.w), bytes(d.m)); }

// Takes an Outcome filled by importing(): with neither ok nor error set it reads decoding
// unchecked, so a default-constructed one must not be passed.
QString describe(const Outcome& o)
{
    if (o.ok)
        return QStringLiteral("accepted");
    if (o.error)
        return o.error->debugDescription();
    return QStringLiteral("decoding error %1").arg(int(*o.decoding));
}

// A chain of `n` objects, each the only value of the one before, the
// innermost holding a number.
V chain(int n)
{
    V inner = V::fromNumber(1);
    // Wraps from the inside out: n = 0 gives the bare number and n = 2 gives {"k": {"k": 1}}.
    for (int i = 0; i < n; ++i)
        inner = V::fromObject({{QStringLiteral("k"), inner}});
    return inner;
}

// `n` nested objects written as text, for depths no record can be built to.
QByteArray deepText(qsizetype n, char open = '[', char close = ']')
{
    // With the default brackets, n = 3 gives [[[]]]. With braces it gives {{{}}}, which is not
    // valid JSON because the inner objects have no key, but nests just as deep.
    return QByteArray(n, open) + QByteArray(n, close);
}

// Callers must pick ids with care: a scene id may not repeat, and a variant id may not repeat even
// in another scene. The name simply reuses the id.
QuellorHomeScene scene(const QString& id, QList<QuellorHomeLayoutVariant> variants)
{
    QuellorHomeScene s;
    s.id = id;
    s.name = id;
    s.variants = variants;
    return s;
}

// One case of the rule table: mutate receives a fresh Docs, and expected is compared with the
// answer of the importer.
struct Row {
    // Only the pointer is kept, so this has to be a string literal or something else that outlives
    // the table.
    const char* name;
    std::function<void(Docs&)> mutate;
    std::optional<Error> expected;  // none: the pair is accepted
};

// The table is built once, on first use, and then stays fixed, so the index that rules_data()
// hands out still means the same row in rules().
const std::vector<Row>& rows()
{
    static const std::vector<Row> table = [] {
        std::vector<Row> r;
        // Makes a valid variant with one clock tile. All variants made here share the shape
        // home:wide, so two of them in one scene collide. Rows capture the lambda by value because
        // they outlive this builder.
        const auto homeWide = [](const QString& id) {
            return variant(id, S::home, A::wide, {tile(QStringLiteral("t"), QStringLiteral("clock"))});
        };
        // ---- schema and template versions, in the order they are checked
        r.push_back({"workspace schema 2, manifest schema 2", [](Docs& d) {
                         // Both versions are wrong but the error names the workspace, so the
                         // workspace schema is checked before that of the manifest.
                         d.w.schemaVersion = 2;
                         d.m.schemaVersion = 2;
                     }, Error::unsupportedWorkspaceSchema(2)});
        r.push_back({"manifest schema 0", [](Docs& d) { d.m.schemaVersion = 0; }, Error::unsupportedManifestSchema(0)});
        // This row and the next mark the lower edge of the template version: 0 is refused, 1 is
        // taken.
        r.push_back({"template version 0", [](Docs& d) { d.w.templateVersion = 0; }, Error::invalidTemplateVersion(0)});
        r.push_back({"template version 1", [](Docs& d) { d.w.templateVersion = 1; }, std::nullopt});
        // ---- the workspace id and the scene count
        r.push_back({"workspace id with a space", [](Docs& d) { d.w.id = QStringLiteral("my ws"); },
                     Error::invalidIdentifier(QStringLiteral("my ws"))});
        r.push_back({"no scenes", [](Docs& d) { d.w.scenes.clear(); }, Error::emptyCollection(QStringLiteral("scenes"))});
        // This row and the next pin the limit of 32 from both sides. The numbered ids, s0 with v0
        // and so on, keep scenes and variants distinct, without which the 32-scene row would fail
        // as a duplicate.
        r.push_back({"33 scenes", [homeWide](Docs& d) {
                         d.w.scenes.clear();
                         for (int i = 0; i < 33; ++i)
                             d.w.scenes.append(scene(QStringLiteral("s%1").arg(i), {homeWide(QStringLiteral("v%1").arg(i))}));
                     }, Error::tooMany(QStringLiteral("scenes"), 33, 32)});
        r.push_back({"32 scenes", [homeWide](Docs& d) {
                         d.w.scenes.clear();
                         for (int i = 0; i < 32; ++i)
                             d.w.scenes.append(scene(QStringLiteral("s%1").arg(i), {homeWide(QStringLiteral("v%1").arg(i))}));
                     }, std::nullopt});
        // ---- the manifest
        r.push_back({"capability id with a slash", [](Docs& d) { d.m.widgets[4].id = QStringLiteral("tick/er"); },
                     Error::invalidIdentifier(QStringLiteral("tick/er"))});
        // The rows pick capabilities by their position in smallManifest(): the expected errors
        // show clock at 1, ticker at 4 and glow at 5. Reordering the fixture would change what
        // these rows break.
        r.push_back({"capability declared twice", [](Docs& d) { d.m.widgets.append(d.m.widgets[5]); },
                     Error::duplicateIdentifier(QStringLiteral("glow"))});
        // Breaks a capability and a scene id together; the answer names the capability, so the
        // manifest is judged before the scenes.
        r.push_back({"capability schema 2 before any scene", [](Docs& d) {
                         d.m.widgets[5].schemaVersion = 2;
                         d.w.scenes[0].id = QStringLiteral("bad id");
                     }, Error::unsupportedWidgetSchema(QStringLiteral("glow"), 2)});
        r.push_back({"capability without surfaces", [](Docs& d) { d.m.widgets[4].surfaces.clear(); },
                     Error::invalidPolicy(QStringLiteral("ticker"))});
        r.push_back({"capability without renderers", [](Docs& d) { d.m.widgets[1].renderers.clear(); },
                     Error::invalidPolicy(QStringLiteral("clock"))});
        // Here and in the next two rows the remaining capabilities are acceptable one by one, but
        // the manifest as a whole lacks something required. The error therefore carries no id.
        r.push_back({"weather drawn by web only", [](Docs& d) { d.m.widgets[2].renderers = {QuellorHomeRenderer::web}; },
                     Error::canonicalNativeCatalogMismatch()});
        r.push_back({"timezone not declared", [](Docs& d) { d.m.widgets.removeAt(3); },
                     Error::canonicalNativeCatalogMismatch()});
        r.push_back({"no widgets at all", [](Docs& d) { d.m.widgets.clear(); }, Error::canonicalNativeCatalogMismatch()});
        // ---- scenes
        r.push_back({"scene id empty", [](Docs& d) { d.w.scenes[0].id.clear(); }, Error::invalidIdentifier(QString())});
        // The added scene has a variant id of its own, so the scene id is the only thing repeated.
        r.push_back({"scene id twice", [homeWide](Docs& d) {
                         d.w.scenes.append(scene(QStringLiteral("s1"), {homeWide(QStringLiteral("v2"))}));
                     }, Error::duplicateIdentifier(QStringLiteral("s1"))});
        r.push_back({"scene without variants", [](Docs& d) { d.w.scenes[0].variants.clear(); },
                     Error::emptyCollection(QStringLiteral("variants in s1"))});
        // These variants also share one shape, which would be a duplicateVariant; tooMany shows
        // that the count comes first.
        r.push_back({"65 variants, counted before their shapes", [homeWide](Docs& d) {
                         d.w.scenes[0].variants.clear();
                         for (int i = 0; i < 65; ++i)
                             d.w.scenes[0].variants.append(homeWide(QStringLiteral("v%1").arg(i)));
                     }, Error::tooMany(QStringLiteral("variants in s1"), 65, 64)});
        // ---- variants
        r.push_back({"variant id accented", [](Docs& d) { d.v().id = QStringLiteral("caf\u00E9"); },
                     Error::invalidIdentifier(QStringLiteral("caf\u00E9"))});
        // Together with the next two rows this separates two scopes: a variant id must be unique
        // across the whole workspace, while a shape, meaning surface plus aspect, must be unique
        // only within its scene.
        r.push_back({"variant id repeated in another scene", [homeWide](Docs& d) {
                         d.w.scenes.append(scene(QStringLiteral("s2"), {homeWide(QStringLiteral("v1"))}));
                     }, Error::duplicateIdentifier(QStringLiteral("v1"))});
        r.push_back({"same shape in another scene", [homeWide](Docs& d) {
                         d.w.scenes.append(scene(QStringLiteral("s2"), {homeWide(QStringLiteral("v2"))}));
                     }, std::nullopt});
        r.push_back({"two home:wide variants in one scene", [homeWide](Docs& d) {
                         d.w.scenes[0].variants.append(homeWide(QStringLiteral("v2")));
                     }, Error::duplicateVariant(QStringLiteral("home:wide"))});
        // Adds a row that alters the first variant and expects invalidPolicy. That error names the
        // variant and not the offending member, so each member gets a row to itself. The change is
        // captured by value because the row is run long after this lambda has returned.
        const auto policy = [&r](const char* name, std::function<void(QuellorHomeLayoutVariant&)> change) {
            r.push_back({name, [change](Docs& d) { change(d.v()); }, Error::invalidPolicy(QStringLiteral("v1"))});
        };
        policy("background type web", [](auto& v) { v.background.type = QStringLiteral("web"); });
        policy("layout mode grid", [](auto& v) { v.layout.mode = QStringLiteral("grid"); });
        // Opacity and dim are tried on both sides of the range 0 to 1; blur, saturate and the two
        // minute counts are tried below 0. A design aspect of exactly 0 is already refused.
        policy("opacity 1.5", [](auto& v) { v.background.opacity = 1.5; });
        policy("opacity below 0", [](auto& v) { v.background.opacity = -0.01; });
        policy("design aspect 0", [](auto& v) { v.layout.designAspect = 0; });
        policy("dim 1.1", [](auto& v) { v.background.dim = 1.1; });
        policy("dim below 0", [](auto& v) { v.background.dim = -0.1; });
        policy("blur below 0", [](auto& v) { v.background.blur = -1; });
        policy("saturate below 0", [](auto& v) { v.background.saturate = -1; });
        policy("idle minutes below 0", [](auto& v) { v.behavior.idleMinutes = -1; });
        policy("rotate minutes below 0", [](auto& v) { v.behavior.rotateMinutes = -0.5; });
        // The bounds themselves are allowed, so zeros and a one pass. The design aspect must be
        // above 0, hence the tiny 1e-9. The braces fill members by position, so inserting a member
        // into either record would shift these values.
        r.push_back({"edges of every range", [](Docs& d) {
                         d.v().background = {QStringLiteral("quellor"), QString(), 0, 1, 0, 0};
                         d.v().behavior = {0, false, 0};
                         d.v().layout.designAspect = 1e-9;
                     }, std::nullopt});
        r.push_back({"variant without tiles", [](Docs& d) { d.v().tiles.clear(); },
                     Error::emptyCollection(QStringLiteral("tiles in v1"))});
        r.push_back({"129 tiles", [](Docs& d) {
                         d.v().tiles.clear();
                         for (int i = 0; i < 129; ++i)
                             d.v().tiles.append(tile(QStringLiteral("t%1").arg(i), QStringLiteral("clock")));
                     }, Error::tooMany(QStringLiteral("tiles in v1"), 129, 128)});
        // ---- tiles
        r.push_back({"tile id of 129 letters", [](Docs& d) { d.t().id = QString(129, u'a'); },
                     Error::invalidIdentifier(QString(129, u'a'))});
        // The length limit is inclusive: 128 characters pass, and the 129 of the row before do
        // not.
        r.push_back({"tile id of 128 letters", [](Docs& d) { d.t().id = QString(128, u'a'); }, std::nullopt});
        r.push_back({"tile id twice in a variant", [](Docs& d) { d.v().tiles.append(d.t()); },
                     Error::duplicateIdentifier(QStringLiteral("t1"))});
        // Tile ids need to be unique only within their variant. The copy goes into a display
        // variant with its own id, so neither the variant id nor the shape collides.
        r.push_back({"tile id again in another variant", [](Docs& d) {
                         d.w.scenes[0].variants.append(variant(QStringLiteral("v2"), S::display, A::wide, {d.t()}));
                     }, std::nullopt});
        r.push_back({"unknown widget type", [](Docs& d) { d.t().type = QStringLiteral("mystery"); },
                     Error::unknownWidgetType(QStringLiteral("mystery"))});
        // The error carries the widget type rather than the tile id, as it also does for an
        // unknown type or an unsupported surface.
        r.push_back({"tile schema 2", [](Docs& d) { d.t().widgetSchemaVersion = 2; },
                     Error::unsupportedWidgetSchema(QStringLiteral("master-digital"), 2)});
        r.push_back({"home-only widget on display", [](Docs& d) {
                         d.v().surface = S::display;
                         d.t().type = QStringLiteral("ticker");
                     }, Error::unsupportedSurface(QStringLiteral("ticker"), S::display)});
        // Replaces the whole rectangle of the first tile; ok tells whether the row expects
        // acceptance or invalidGeometry for t1.
        const auto geometry = [&r](const char* name, QuellorHomeRect rect, bool ok) {
            r.push_back({name, [rect](Docs& d) { d.t().rect = rect; },
                         ok ? std::nullopt : std::optional<Error>(Error::invalidGeometry(QStringLiteral("t1")))});
        };
        // The right edge may pass 1 by a rounding error: 0.5 + 0.5000001 gives about 1.0000001 and
        // is taken, while 1.0000002 in the next row is too far.
        geometry("x 0.5 w 0.5000001", {0.5, 0, 0.5000001, 0.5}, true);
        geometry("x 0.5 w 0.5000002", {0.5, 0, 0.5000002, 0.5}, false);
        // The smallest size lies at 0.02: a width of 0.019 is refused, while a height of exactly
        // 0.02 in the next row passes.
        geometry("w 0.019", {0, 0, 0.019, 0.5}, false);
        geometry("h 0.02", {0, 0, 0.5, 0.02}, true);
        geometry("x below 0", {-0.01, 0, 0.5, 0.5}, false);
        geometry("y below 0", {0, -0.01, 0.5, 0.5}, false);
        geometry("y 0.6 h 0.5", {0, 0.6, 0.5, 0.5}, false);
        r.push_back({"configuration of 16 nested objects", [](Docs& d) { d.t().config = {{"k", chain(16)}}; },
                     std::nullopt});
        // The value of an entry counts as depth 0. In chain(16) the number therefore sits at depth
        // 16, the deepest one accepted, and here it sits at 17.
        r.push_back({"configuration of 17 nested objects", [](Docs& d) { d.t().config = {{"k", chain(17)}}; },
                     Error::oversizedConfiguration(QStringLiteral("t1"))});
        // The configuration object itself is the fortieth level around chain(39).
        r.push_back({"configuration of 40 nested objects", [](Docs& d) { d.t().config = {{"k", chain(39)}}; },
                     Error::oversizedConfiguration(QStringLiteral("t1"))});
        // The letters are ASCII, one byte each, so 16400 of them exceed the limit before the key
        // and quotes are counted.
        r.push_back({"configuration over 16384 bytes", [](Docs& d) {
                         d.t().config = {{"text", V::fromString(QString(16400, u'x'))}};
                     }, Error::oversizedConfiguration(QStringLiteral("t1"))});
        // The "token" key alone would be reported as nonPortableConfiguration; the size check
        // comes before the search for keys.
        r.push_back({"sensitive key in an oversized configuration", [](Docs& d) {
                         d.t().config = {{"text", V::fromString(QString(16400, u'x'))}, {"token", V::fromBool(true)}};
                     }, Error::oversizedConfiguration(QStringLiteral("t1"))});
        // The value is a plain number, so the key alone decides. The expected error quotes the key
        // as it was written, not in its normalized form.
        const auto sensitive = [&r](const char* name, const QString& key, bool caught) {
            r.push_back({name, [key](Docs& d) { d.t().config = {{key, V::fromNumber(1)}}; },
                         caught ? std::optional<Error>(Error::nonPortableConfiguration(QStringLiteral("t1"), key))
                                : std::nullopt});
        };
        sensitive("key latitude", QStringLiteral("latitude"), true);
        sensitive("key homeLat", QStringLiteral("homeLat"), true);
        sensitive("key savedNotes", QStringLiteral("savedNotes"), true);
        // Matching looks for a word anywhere in the normalized key, without regard to word
        // boundaries, so "flat" is caught because it contains "lat".
        sensitive("key flat", QStringLiteral("flat"), true);
        // Case, separators and digits do not hide a word: "Lat_2" normalizes to "lat".
        sensitive("key Lat_2", QStringLiteral("Lat_2"), true);
        sensitive("key API-TOKEN", QStringLiteral("API-TOKEN"), true);
        sensitive("key fullwidth LAT", QStringLiteral("\uFF2C\uFF21\uFF34"), true);
        sensitive("key fullwidth and plain mixed", QStringLiteral("home\uFF4E\uFF4Ftes"), true);
        // Cyrillic and Greek letters that look Latin are distinct characters that Unicode
        // normalization leaves alone, so these three keys depend on a separate mapping of
        // look-alikes.
        sensitive("key with a Cyrillic a", QStringLiteral("l\u0430t"), true);
        sensitive("key with a Cyrillic e", QStringLiteral("S\u0435cret"), true);
        sensitive("key with a Greek omicron", QStringLiteral("t\u03BFken"), true);
        // The ligature is a single character that has to expand to two letters, so that the key
        // reads "myfile".
        sensitive("key with the fi ligature at the end", QStringLiteral("my\uFB01le"), true);
        // Spells "token" in letters outside the basic plane. Each takes two QChars, so folding one
        // QChar at a time would miss them.
        sensitive("key in mathematical bold", QStringLiteral("\U0001D42D\U0001D428\U0001D424\U0001D41E\U0001D427"), true);
        sensitive("key with the long s", QStringLiteral("\u017Fecret"), true);
        // From here on the keys are ordinary ones that must stay usable, which guards against a
        // word list or folding that catches too much.
        sensitive("key units", QStringLiteral("units"), false);
        sensitive("key style", QStringLiteral("style"), false);
        sensitive("key showSeconds", QStringLiteral("showSeconds"), false);
        sensitive("key label", QStringLiteral("label"), false);
        // The search goes down through arrays and objects. The null value does not excuse the key,
        // and the error names the inner key, not the "layout" entry that holds it.
        r.push_back({"sensitive key deep inside", [](Docs& d) {
                         d.t().config = {{"layout", V::fromArray({V::fromObject({{"Coordinates", V::null()}})})}};
                     }, Error::nonPortableConfiguration(QStringLiteral("t1"), QStringLiteral("Coordinates"))});
        // ---- the screensaver
        r.push_back({"burn-in-safe widget that is not native on the screensaver", [](Docs& d) {
                         // Changes the type of the tile and leaves the manifest alone. The error
                         // names the tile, unlike unsupportedSurface, which names the widget type.
                         d.v().surface = S::screensaver;
                         d.t().type = QStringLiteral("glow");
                     }, Error::unsafeScreensaverWidget(QStringLiteral("t1"))});
        // Here the tile keeps its type and the manifest changes instead: clearing burnInSafe is
        // enough to keep a widget off the screensaver. The next row leaves the flag set and
        // passes.
        r.push_back({"native widget that is not burn-in safe on the screensaver", [](Docs& d) {
                         d.v().surface = S::screensaver;
                         d.m.widgets[0].burnInSafe = false;
                     }, Error::unsafeScreensaverWidget(QStringLiteral("t1"))});
        r.push_back({"native burn-in-safe widget on the screensaver", [](Docs& d) { d.v().surface = S::screensaver; },
                     std::nullopt});
        // ---- the first broken rule wins
        r.push_back({"geometry before configuration", [](Docs& d) {
                         // Either fault would be refused alone: the width is below the minimum and
                         // the key is a sensitive one.
                         d.t().rect.w = 0.001;
                         d.t().config = {{"token", V::fromString(QStringLiteral("x"))}};
                     }, Error::invalidGeometry(QStringLiteral("t1"))});
        r.push_back({"first tile's fault before the second's", [](Docs& d) {
                         // Has to run before the prepend, because t() returns whichever tile is
                         // first at the time of the call. Afterwards t0 comes first and its
                         // unknown type is what gets reported.
                         d.t().rect.w = 0.001;
                         d.v().tiles.prepend(tile(QStringLiteral("t0"), QStringLiteral("nothing")));
                     }, Error::unknownWidgetType(QStringLiteral("nothing"))});
        return r;
    }();
    return table;
}

// The small workspace with one configuration entry, as text: hostile values
// are spliced in before "units".
QByteArray withUnits()
{
    Docs docs;
    // Replaces whatever configuration the fixture holds, so "units" is its only entry and text
    // inserted before it lands inside the configuration object.
    docs.t().config = {{"units", V::fromString(QStringLiteral("metric"))}};
    return bytes(docs.w);
}

} // namespace

class TestQuellorHomeImporter : public QObject {
    Q_OBJECT
private slots:
    // Passes just the index of the row, since the row itself holds a function; rules() looks it up
    // again in the same table.
    void rules_data()
    {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < rows().size(); ++i)
            QTest::newRow(rows()[i].name) << int(i);
    }

    // Each small document breaks exactly one rule (or none) and gets exactly
    // that answer, through the whole decode path.
    void rules()
    {
        QFETCH(int, row);
        const Row& r = rows()[size_t(row)];
        Docs docs;
        r.mutate(docs);
        const Outcome o = importing(docs);
        // Ruled out first, because a decoding error would mean the rule under test was never
        // reached.
        QVERIFY2(!o.decoding, qPrintable(describe(o)));
        if (r.expected) {
            QVERIFY2(o.error, qPrintable(describe(o)));
            // The texts are compared before the values so that a mismatch prints both errors in
            // readable form.
            QCOMPARE(o.error->debugDescription(), r.expected->debugDescription());
            QVERIFY(*o.error == *r.expected);
        } else {
            QVERIFY2(o.ok, qPrintable(describe(o)));
        }
    }

    // The rule table rests on this: a row shows the effect of its change only if the unchanged
    // pair is accepted. It also checks that decode hands back both records as they were.
    void smallDocumentsImportUnchanged()
    {
        const Docs docs;
        const QuellorHomeImport imported = QuellorHomeImporter::decode(bytes(docs.w), bytes(docs.m));
        QCOMPARE(imported.workspace, docs.w);
        QCOMPARE(imported.manifest, docs.m);
    }

    void documentSizes()
    {
        const Docs docs;
        const QByteArray manifest = bytes(docs.m);
        const QByteArray workspace = bytes(docs.w);
        const qint64 max = QuellorHomeImporter::maximumDocumentBytes;
        // Trailing white space is still JSON: the exact limit passes.
        const QByteArray exact = workspace + QByteArray(max - workspace.size(), ' ');
        QCOMPARE(exact.size(), max);
        QVERIFY(importing(exact, manifest).ok);
        // One byte over the limit; the error reports the actual size first and then the limit.
        const QByteArray over = exact + ' ';
        Outcome o = importing(over, manifest);
        QVERIFY(o.error);
        QCOMPARE(*o.error, Error::documentTooLarge(max + 1, max));
        // The workspace is measured first, even when both are too large.
        o = importing(over, manifest + QByteArray(max + 10, ' '));
        QCOMPARE(*o.error, Error::documentTooLarge(max + 1, max));
        // Each document is measured on its own against the same limit, so a small workspace does
        // not make room for a larger manifest.
        o = importing(workspace, manifest + QByteArray(max, ' '));
        QCOMPARE(*o.error, Error::documentTooLarge(manifest.size() + max, max));
    }

    // A hundred megabytes is refused by its size, before anything parses it:
    // it is not even JSON.
    void hundredMegabytes()
    {
        const QByteArray huge(100 * 1024 * 1024, '[');
        const Docs docs;
        // Had the parser reached these brackets, the answer would be a decoding error. Both
        // positions are tried, since the manifest is a separate argument with its own check.
        Outcome o = importing(huge, bytes(docs.m));
        QVERIFY(o.error);
        QCOMPARE(*o.error, Error::documentTooLarge(huge.size(), QuellorHomeImporter::maximumDocumentBytes));
        o = importing(bytes(docs.w), huge);
        QCOMPARE(*o.error, Error::documentTooLarge(huge.size(), QuellorHomeImporter::maximumDocumentBytes));
    }

    // Nesting far beyond what a document needs is refused while reading,
    // as a broken document, without a crash or a deep walk.
    void hostileNesting_data()
    {
        QTest::addColumn<QByteArray>("workspace");
        QTest::addColumn<bool>("inManifest");
        const QByteArray json = withUnits();
        const QByteArray marker = "\"units\"";
        const qsizetype at = json.indexOf(marker);
        QVERIFY(at > 0);
        // Adds a "deep" member in front of "units". It works on a copy because the offset is valid
        // only for the unmodified text.
        const auto inConfig = [&](const QByteArray& value) {
            QByteArray copy = json;
            copy.insert(at, "\"deep\": " + value + ",");
            return copy;
        };
        // The splice itself keeps the document sound.
        QVERIFY(importing(inConfig("[[1]]"), bytes(smallManifest())).ok);
        // 100 000 levels would be 200 000 bytes: inside the size limit, so
        // only the nesting rule stands between it and the parser.
        QTest::newRow("arrays 100000 deep in a configuration") << inConfig(deepText(100000)) << false;
        // Builds {"a":{"a": ... 1}} with proper keys and matching braces, so that depth is the
        // only thing wrong with it.
        QByteArray objects;
        for (int i = 0; i < 50000; ++i)
            objects += "{\"a\":";
        objects += "1" + QByteArray(50000, '}');
        QTest::newRow("objects 50000 deep in a configuration") << inConfig(objects) << false;
        QTest::newRow("arrays 100000 deep as the document") << deepText(100000) << false;
        QTest::newRow("unclosed 200000 deep") << QByteArray(200000, '[') << false;
        // The workspace column stays empty because the test writes its own sound workspace when
        // the manifest is the deep one.
        QTest::newRow("manifest 100000 deep") << QByteArray() << true;
    }

    void hostileNesting()
    {
        QFETCH(QByteArray, workspace);
        QFETCH(bool, inManifest);
        const Docs docs;
        // One document of the pair is always sound, so the failure can come only from the deep
        // one.
        const Outcome o = inManifest ? importing(bytes(docs.w), deepText(100000, '{', '}'))
                                     : importing(workspace, bytes(docs.m));
        QVERIFY2(o.decoding, qPrintable(describe(o)));
        QCOMPARE(*o.decoding, DecodingError::dataCorrupted);
    }

    // Nesting within what the reader takes is judged by the configuration
    // rule at its place in the order.
    void nestingJustInsideTheReaderIsAConfigurationError()
    {
        Docs docs;
        // The margin of 10 leaves room for the objects and arrays around the configuration, which
        // count towards the nesting limit of the reader too. What remains must still exceed 16, or
        // the configuration rule would not apply.
        docs.t().config = {{"k", chain(QuellorHomeJSON::maximumDocumentNesting - 10)}};
        Outcome o = importing(docs);
        QVERIFY2(o.error, qPrintable(describe(o)));
        QCOMPARE(*o.error, Error::oversizedConfiguration(QStringLiteral("t1")));
        // An earlier rule still comes first.
        docs.w.schemaVersion = 3;
        o = importing(docs);
        QCOMPARE(*o.error, Error::unsupportedWorkspaceSchema(3));
    }

    void nestingDepthCountsOnlyBracketsOutsideStrings()
    {
        // The outer array is level 1, the object level 2 and the array holding 2 is level 3; the
        // closed [1] before them does not add to it.
        QCOMPARE(QuellorHomeJSON::nestingDepth("[[1],{\"a\":[2]}]", 100), 3);
        // The escaped quote does not end the string, so the brackets on both sides of it are text
        // and only the outer array counts.
        QCOMPARE(QuellorHomeJSON::nestingDepth("[\"[[[[\\\"[[[\"]", 100), 1);
        // Here the backslash is itself escaped, so the quote after it does close the string and
        // the two brackets that follow count.
        QCOMPARE(QuellorHomeJSON::nestingDepth("\"\\\\\"[[]]", 100), 2);
        QCOMPARE(QuellorHomeJSON::nestingDepth(deepText(1000), 10), 11);  // stops counting past the limit
    }

    // Numbers beyond a double's range cannot be read as JSON numbers at all.
    void numbersOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("1e400") << QByteArray("1e400");
        QTest::newRow("-1e400") << QByteArray("-1e400");
        QTest::newRow("1e999999999") << QByteArray("1e999999999");
    }

    void numbersOutOfRange()
    {
        QFETCH(QByteArray, value);
        const Docs docs;
        QByteArray json = withUnits();
        // Shows that the splice is sound and that a large but representable number is accepted, so
        // the failure below is down to the value. The copy is needed because replace works in
        // place.
        QVERIFY(importing(QByteArray(json).replace("\"units\"", "\"scale\": 1e300, \"units\""), bytes(docs.m)).ok);
        json.replace("\"units\"", "\"scale\": " + value + ", \"units\"");
        Outcome o = importing(json, bytes(docs.m));
        QVERIFY2(o.decoding, qPrintable(describe(o)));
        QCOMPARE(*o.decoding, DecodingError::dataCorrupted);
        // And in a member that must be a number.
        json = bytes(docs.w);
        json.replace("\"opacity\": 1", "\"opacity\": " + value);
        o = importing(json, bytes(docs.m));
        QVERIFY2(o.decoding, qPrintable(describe(o)));
    }

    // Records built in memory can hold what no document can; the rules still
    // catch them.
    void nonFiniteRecordsBuiltInMemory()
    {
        // Comparisons with NaN are false, so a check written as "below 0 or above 1" would let it
        // through; a rule has to demand that the value lies inside the range. Likewise infinity
        // passes a test for negative numbers alone.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        Docs docs;
        docs.v().background.opacity = nan;
        QVERIFY_THROWS_EXCEPTION(Failure<Error>, QuellorHomeImporter::validate(docs.w, docs.m));
        // Starts over with a clean pair; otherwise the opacity set above would still be there and
        // would cause the error.
        docs = Docs();
        docs.v().behavior.rotateMinutes = inf;
        // The exception is caught by hand here because the error inside it is compared, not just
        // its type.
        try {
            QuellorHomeImporter::validate(docs.w, docs.m);
            QFAIL("accepted");
        } catch (const Failure<Error>& f) {
            QCOMPARE(f.error, Error::invalidPolicy(QStringLiteral("v1")));
        }
        docs = Docs();
        docs.t().rect.w = nan;
        try {
            QuellorHomeImporter::validate(docs.w, docs.m);
            QFAIL("accepted");
        } catch (const Failure<Error>& f) {
            QCOMPARE(f.error, Error::invalidGeometry(QStringLiteral("t1")));
        }
        // A configuration number JSON cannot write fails as the encoder does.
        docs = Docs();
        docs.t().config = {{"scale", V::fromNumber(inf)}};
        QVERIFY_THROWS_EXCEPTION(Failure<EncodingError>, QuellorHomeImporter::validate(docs.w, docs.m));
        // A tree far deeper than the rule allows is refused before it is encoded.
        docs = Docs();
        docs.t().config = {{"k", chain(5000)}};
        try {
            QuellorHomeImporter::validate(docs.w, docs.m);
            QFAIL("accepted");
        } catch (const Failure<Error>& f) {
            QCOMPARE(f.error, Error::oversizedConfiguration(QStringLiteral("t1")));
        }
    }

    void arrayDepthCountsEachLevel()
    {
        // An array at the deepest allowed level holding a scalar passes; one
        // more level of array fails, even when empty.
        V value = V::fromArray({V::fromNumber(1)});
        // One array plus fifteen wrappers make sixteen, the same depth that chain(16) reaches with
        // objects.
        for (int i = 0; i < 15; ++i)
            value = V::fromArray({value});
        Docs docs;
        docs.t().config = {{"a", value}};  // scalar checked at depth 16
        QVERIFY(importing(docs).ok);
        docs.t().config = {{"a", V::fromArray({value})}};  // at 17
        QCOMPARE(*importing(docs).error, Error::oversizedConfiguration(QStringLiteral("t1")));
    }

    void normalizedKeys()
    {
        // The underscore, hyphen and digit are dropped and the letters lowered, which leaves
        // "homelat".
        QCOMPARE(QuellorHomeImporter::normalizedConfigurationKey(QStringLiteral("Home_Lat-2")), QStringLiteral("homelat"));
        QCOMPARE(QuellorHomeImporter::normalizedConfigurationKey(QStringLiteral("\uFF2C\uFF21\uFF34")), QStringLiteral("lat"));
        QCOMPARE(QuellorHomeImporter::normalizedConfigurationKey(QStringLiteral("STRASSE")), QStringLiteral("strasse"));
        // Pins the length and both ends of the word list, so adding or removing a word means
        // updating the count here.
        QCOMPARE(QuellorHomeImporter::sensitiveKeyWords().size(), 24);
        QCOMPARE(QuellorHomeImporter::sensitiveKeyWords().first(), QStringLiteral("lat"));
        QCOMPARE(QuellorHomeImporter::sensitiveKeyWords().last(), QStringLiteral("checklist"));
    }

    // Broken forms reach the caller as decoding errors, not import errors.
    void decodingErrors_data()
    {
        // Each row swaps one piece of text for another. The from text must match the output of
        // bytes() exactly, spacing included.
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<bool>("inManifest");
        QTest::addColumn<int>("expected");
        const int corrupted = int(DecodingError::dataCorrupted), missing = int(DecodingError::keyNotFound),
                  null = int(DecodingError::valueNotFound), mismatch = int(DecodingError::typeMismatch);
        // Dropping the closing quote makes the string run on into what follows, so the text no
        // longer parses.
        QTest::newRow("not JSON") << QByteArray("\"schemaVersion\"") << QByteArray("\"schemaVersion") << false << corrupted;
        QTest::newRow("surface tv") << QByteArray("\"surface\": \"home\"") << QByteArray("\"surface\": \"tv\"") << false
                                    << corrupted;
        QTest::newRow("aspect Wide") << QByteArray("\"aspect\": \"wide\"") << QByteArray("\"aspect\": \"Wide\"") << false
                                     << corrupted;
        QTest::newRow("name missing") << QByteArray("\"name\": \"Small\",") << QByteArray() << false << missing;
        // The former content of the theme moves under the unknown member "x", which is ignored.
        // The text stays well formed and the null is the only fault; the "config a string" row
        // does the same.
        QTest::newRow("theme null") << QByteArray("\"theme\": {") << QByteArray("\"theme\": null, \"x\": {") << false
                                    << null;
        QTest::newRow("schema as text") << QByteArray("\"schemaVersion\": 1") << QByteArray("\"schemaVersion\": \"1\"")
                                        << false << mismatch;
        // 1.5 is a JSON number but not an integer, and that counts as a wrong type, not as
        // corrupted data.
        QTest::newRow("schema 1.5") << QByteArray("\"schemaVersion\": 1") << QByteArray("\"schemaVersion\": 1.5")
                                    << false << mismatch;
        // The member may be left out, but when it is present it must still have the right type.
        QTest::newRow("template version as text") << QByteArray("\"templateVersion\": 1")
                                                  << QByteArray("\"templateVersion\": \"1\"") << false << mismatch;
        QTest::newRow("config a string") << QByteArray("\"config\": {") << QByteArray("\"config\": \"none\", \"x\": {")
                                         << false << mismatch;
        QTest::newRow("fallback value fallback") << QByteArray("\"fallback\": \"poster\"")
                                                 << QByteArray("\"fallback\": \"fallback\"") << true << corrupted;
        QTest::newRow("network written as the case name") << QByteArray("\"network\": \"none\"")
                                                          << QByteArray("\"network\": \"firstPartyUpload\"") << true
                                                          << corrupted;
        // A number does not stand in for a boolean, not even 1.
        QTest::newRow("burnInSafe as a number") << QByteArray("\"burnInSafe\": true")
                                                << QByteArray("\"burnInSafe\": 1") << true << mismatch;
        QTest::newRow("widgets missing") << QByteArray("\"widgets\"") << QByteArray("\"gadgets\"") << true << missing;
    }

    void decodingErrors()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(bool, inManifest);
        QFETCH(int, expected);
        Docs docs;
        // Set so that the text contains the "templateVersion": 1 that one of the rows looks for.
        docs.w.templateVersion = 1;
        QByteArray workspace = bytes(docs.w), manifest = bytes(docs.m);
        QByteArray& target = inManifest ? manifest : workspace;
        const qsizetype at = target.indexOf(from);
        // Stops a row whose text no longer occurs in the fixture, which would otherwise test an
        // unedited document.
        QVERIFY2(at >= 0, from.constData());
        // Replaces by position, so just the first occurrence changes even if the text appears
        // again further on.
        target.replace(at, from.size(), to);
        const Outcome o = importing(workspace, manifest);
        QVERIFY2(o.decoding, qPrintable(describe(o)));
        QCOMPARE(int(*o.decoding), expected);
    }
};

// Needs no display, since it runs under QCoreApplication; the .moc include after it is required by
// the Q_OBJECT class in this source file.
QTEST_GUILESS_MAIN(TestQuellorHomeImporter)
#include "tst_QuellorHomeImporter.moc"
