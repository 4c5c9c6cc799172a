/*
 * Exercises the JSON forms of the workspace and widget manifest records: what they decode to, what
 * they encode back to, how decoded values compare, and which DecodingError a malformed value
 * raises. Text goes through QuellorHomeJSON::parseDocument into a fromJSON, and the result is
 * compared with a record or encoded again with toJSON. Each slot builds its own data from
 * smallWorkspace, smallManifest or a literal, so the slots share no state and can run alone.
 * Expected failures go through decodingFailure, which turns the thrown error into a value to
 * compare.
 */
#include "QuellorHomeFixtures.h"

#include "Display/QuellorHome/QuellorHomeWidgetManifest.h"
#include "Display/QuellorHome/QuellorHomeWorkspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace horvex;
using namespace horvex::test;

using V = QuellorHomeJSONValue;

namespace {

// Parse errors are not reported: malformed text, or text whose root is not an object, gives an
// empty object, so a mistyped literal shows up as missing members.
QJsonObject object(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

// Returns the error carried by a Failure<DecodingError>, or nullopt when decode returns normally.
// Other exception types pass through to the caller.
std::optional<DecodingError> decodingFailure(const std::function<void()>& decode)
{
    try {
        decode();
    } catch (const Failure<DecodingError>& f) {
        return f.error;
    }
    return std::nullopt;
}

} // namespace

class TestQuellorHomeDocuments : public QObject {
    Q_OBJECT
private slots:
    void templateVersionMayBeAbsentOrNull_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::newRow("absent") << QByteArray();
        // The trailing comma is needed because the test splices this in front of the first
        // existing member.
        QTest::newRow("null") << QByteArray("\"templateVersion\": null,");
    }

    void templateVersionMayBeAbsentOrNull()
    {
        QFETCH(QByteArray, member);
        QJsonObject json = smallWorkspace().toJSON();
        // Removed first, so that the "absent" row truly lacks the member and the "null" row does
        // not end up with the key twice.
        json.remove(QStringLiteral("templateVersion"));
        QByteArray text = QJsonDocument(json).toJson();
        // Inserts right after the opening brace of the root object, giving {"templateVersion":
        // null, followed by the members already there.
        text.insert(text.indexOf('{') + 1, member);
        const QuellorHomeWorkspace w = QuellorHomeWorkspace::fromJSON(QuellorHomeJSON::parseDocument(text));
        QVERIFY(!w.templateVersion);
        // An empty version is left out of the encoded object instead of being written as null.
        QVERIFY(!w.toJSON().contains(QStringLiteral("templateVersion")));
        QuellorHomeWorkspace with = w;
        with.templateVersion = 3;
        QCOMPARE(with.toJSON().value(QStringLiteral("templateVersion")).toInt(), 3);
    }

    void roundTrip()
    {
        QuellorHomeWorkspace w = smallWorkspace();
        w.templateVersion = 2;
        // The entries cover string, boolean, number, array, null and object, with a negative
        // number and an object nested in an array. 0.25 and -3 are exact in binary, so plain
        // equality is a fair comparison after the trip through text.
        w.scenes[0].variants[0].tiles[0].config = {
            {"label", V::fromString(QStringLiteral("Kitchen"))},
            {"seconds", V::fromBool(true)},
            {"scale", V::fromNumber(0.25)},
            {"list", V::fromArray({V::null(), V::fromNumber(-3), V::fromObject({{"x", V::fromString("y")}})})},
        };
        const QuellorHomeWorkspace again =
            QuellorHomeWorkspace::fromJSON(QuellorHomeJSON::parseDocument(bytes(w)));
        QCOMPARE(again, w);
        const QuellorHomeWidgetManifest m = smallManifest();
        QCOMPARE(QuellorHomeWidgetManifest::fromJSON(QuellorHomeJSON::parseDocument(bytes(m))), m);
    }

    void unknownMembersAreIgnoredAtEveryLevel()
    {
        QByteArray text = bytes(smallWorkspace());
        // The patterns must match the spacing that bytes() writes, since replace leaves the text
        // as it is when a pattern does not occur. The additions land beside the workspace id,
        // beside an x coordinate and beside a layout mode.
        text.replace("\"id\": \"ws\"", "\"id\": \"ws\", \"extra\": {\"deep\": [1, 2]}");
        text.replace("\"x\": 0", "\"x\": 0, \"z\": \"ignored\"");
        text.replace("\"mode\": \"free\"", "\"mode\": \"free\", \"columns\": 12");
        QCOMPARE(QuellorHomeWorkspace::fromJSON(QuellorHomeJSON::parseDocument(text)), smallWorkspace());
    }

    void jsonValueKinds_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("kind");
        QTest::newRow("true") << QByteArray("true") << int(V::Kind::boolean);
        QTest::newRow("false") << QByteArray("false") << int(V::Kind::boolean);
        QTest::newRow("number 1") << QByteArray("1") << int(V::Kind::number);
        QTest::newRow("string 1") << QByteArray("\"1\"") << int(V::Kind::string);
        QTest::newRow("empty array") << QByteArray("[]") << int(V::Kind::array);
        QTest::newRow("empty object") << QByteArray("{}") << int(V::Kind::object);
        QTest::newRow("null") << QByteArray("null") << int(V::Kind::null);
    }

    // Relies on parseDocument accepting a bare scalar such as true or 1 as a whole document, not
    // just an array or object.
    void jsonValueKinds()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        const V value = V::fromJSON(QuellorHomeJSON::parseDocument(json));
        QCOMPARE(int(value.kind), kind);
        // And back to the same JSON value.
        QCOMPARE(value.toJSON(), QuellorHomeJSON::parseDocument(json));
    }

    // Values of different kinds are unequal even when they look alike: 1, "1" and true differ, and
    // so do an empty array and an empty object. The accessors do not convert either, so the string
    // "true" has no boolValue.
    void jsonValueEquality()
    {
        QCOMPARE(V::fromJSON(QuellorHomeJSON::parseDocument("1")), V::fromNumber(1.0));
        QVERIFY(V::fromNumber(1) != V::fromString(QStringLiteral("1")));
        QVERIFY(V::fromBool(true) != V::fromNumber(1));
        QVERIFY(V::fromArray({}) != V::fromObject({}));
        QCOMPARE(V::fromObject({{"a", V::fromArray({V::null()})}}), V::fromObject({{"a", V::fromArray({V::null()})}}));
        QVERIFY(V::fromObject({{"a", V::fromNumber(1)}}) != V::fromObject({{"a", V::fromNumber(2)}}));
        QCOMPARE(V::fromString("x").stringValue(), std::optional<QString>("x"));
        QVERIFY(!V::fromNumber(1).stringValue());
        QCOMPARE(V::fromBool(false).boolValue(), std::optional<bool>(false));
        QVERIFY(!V::fromString("true").boolValue());
    }

    // Qt returns Undefined when a looked-up member is absent, so accepting it here would blur a
    // missing member with an explicit null.
    void undefinedIsNotAValue()
    {
        QCOMPARE(decodingFailure([] { V::fromJSON(QJsonValue(QJsonValue::Undefined)); }),
                 std::optional<DecodingError>(DecodingError::dataCorrupted));
    }

    void surfaceAndAspectRawValues()
    {
        QCOMPARE(allQuellorHomeSurfaces().size(), 3);
        QCOMPARE(rawValue(QuellorHomeSurface::screensaver), QStringLiteral("screensaver"));
        QCOMPARE(quellorHomeSurfaceFromRawValue(QStringLiteral("display")), std::optional(QuellorHomeSurface::display));
        QVERIFY(!quellorHomeSurfaceFromRawValue(QStringLiteral("tv")));
        QCOMPARE(allQuellorHomeAspects(),
                 QList<QuellorHomeAspect>({QuellorHomeAspect::narrow, QuellorHomeAspect::wide, QuellorHomeAspect::ultrawide}));
        QCOMPARE(quellorHomeAspectFromRawValue(QStringLiteral("ultrawide")), std::optional(QuellorHomeAspect::ultrawide));
    }

    // The JSON texts are not the C++ case names: firstPartyUpload is written "first-party-upload"
    // and privateData "private", and the case name is refused when read back. "fallback" is a text
    // of the offline policy but not of the fallback enumeration.
    void manifestEnumerations()
    {
        QuellorHomeWidgetCapability c = smallManifest().widgets.first();
        c.network = QuellorHomeNetworkPolicy::firstPartyUpload;
        c.privacy = QuellorHomePrivacyClass::privateData;
        c.offline = QuellorHomeOfflinePolicy::fallback;
        c.interaction = QuellorHomeInteraction::direct;
        const QJsonObject json = c.toJSON();
        QCOMPARE(json.value("network").toString(), QStringLiteral("first-party-upload"));
        QCOMPARE(json.value("privacy").toString(), QStringLiteral("private"));
        QCOMPARE(json.value("offline").toString(), QStringLiteral("fallback"));
        QCOMPARE(json.value("interaction").toString(), QStringLiteral("direct"));
        QCOMPARE(json.value("renderers").toArray(), QJsonArray({"swift", "web"}));
        QCOMPARE(QuellorHomeWidgetCapability::fromJSON(json), c);
        QCOMPARE(quellorHomeNetworkPolicyFromRawValue("third-party-favicon"),
                 std::optional(QuellorHomeNetworkPolicy::thirdPartyFavicon));
        QCOMPARE(quellorHomePrivacyClassFromRawValue("public"), std::optional(QuellorHomePrivacyClass::publicData));
        QVERIFY(!quellorHomeFallbackFromRawValue("fallback"));
        QVERIFY(!quellorHomeNetworkPolicyFromRawValue("firstPartyUpload"));
    }

    // An empty list is sound at this level; it is the importer that refuses it, as a catalog
    // mismatch.
    void manifestWithoutWidgetsDecodes()
    {
        const QuellorHomeWidgetManifest m =
            QuellorHomeWidgetManifest::fromJSON(object("{\"schemaVersion\": 1, \"widgets\": []}"));
        QVERIFY(m.widgets.isEmpty());
        QCOMPARE(m.schemaVersion, 1);
    }

    // One bad element fails the whole list. "tv" has the right type but no matching surface, hence
    // dataCorrupted, while 3 is not a string at all, hence typeMismatch.
    void capabilityListsRejectUnknownTexts()
    {
        QJsonObject json = smallManifest().widgets.first().toJSON();
        json.insert("surfaces", QJsonArray({"home", "tv"}));
        QCOMPARE(decodingFailure([&] { QuellorHomeWidgetCapability::fromJSON(json); }),
                 std::optional(DecodingError::dataCorrupted));
        // Starts from a fresh object, so the bad surfaces above cannot be what fails here.
        json = smallManifest().widgets.first().toJSON();
        json.insert("renderers", QJsonArray({"swift", 3}));
        QCOMPARE(decodingFailure([&] { QuellorHomeWidgetCapability::fromJSON(json); }),
                 std::optional(DecodingError::typeMismatch));
    }
};

// Runs under QCoreApplication, so no display is needed. The .moc include below has to stay because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestQuellorHomeDocuments)
#include "tst_QuellorHomeDocuments.moc"
