/*
 * Checks the messages that carry settings to a watch and back: how a payload and its
 * acknowledgement are packed into a context map, how bad input is refused, and how a payload is
 * applied to a settings store. Applying runs through guards against duplicate, outdated and
 * far-future messages, then saves, and only then records the message's identifier and time for the
 * next call. The tests work on a real store on disk, kept under a temporary directory that is
 * emptied before each test.
 */
#include "Catalogs/WatchSettingsExchange.h"
#include "Platform/Storage/DefaultsStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace horvex;
using test::utc;

namespace {

const Date kNow = utc("2026-03-10T12:00:00Z");

// Identifier, time and one setting are enough to tell messages apart. The other fields keep their
// defaults, so two payloads with the same flag carry equal settings.
WatchSettingsPayload payload(const char* uuid, Date sentAt, bool twelveHour = true)
{
    WatchSettingsPayload p;
    p.identifier = QUuid::fromString(QString::fromLatin1(uuid));
    p.sentAt = sentAt;
    p.settings.twelveHour = twelveHour;
    return p;
}

// Packs the JSON as bytes under the real key, so a row that uses this fails for its content and
// not for its wrapping.
QVariantMap contextWith(const QJsonObject& o)
{
    return {{WatchSettingsPayload::applicationContextKey(), QJsonDocument(o).toJson()}};
}

} // namespace

class TestWatchSettingsExchange : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // Asks for the suite on each call, so no test holds a store object between writing and
    // reading. It must not be called before init() has set the config directory.
    DefaultsStore store() const { return *DefaultsStore::suite(QStringLiteral("group.com.tarnwick.horvex")); }

private slots:
    // Qt Test runs this before each test function and each data row. The variable points the store
    // at the temporary directory, and emptying that directory removes identifiers and times
    // recorded earlier, which would make a later message look like a duplicate or out of date.
    void init()
    {
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        QDir(m_home.path()).removeRecursively();
        // The removal above deletes the directory itself too, so it has to be made again.
        QDir().mkpath(m_home.path());
    }

    void payloadRoundTrip()
    {
        const WatchSettingsPayload p = payload("{6f1c2d3e-0000-4000-8000-00000000abcd}", kNow);
        const QVariantMap context = p.applicationContext();
        // The key is spelled out instead of taken from applicationContextKey(), so a change to it
        // shows up here. Both sides of the exchange have to agree on it.
        QCOMPARE(context.keys(), QStringList({"rariradErud.watchSettings"}));
        QCOMPARE(context.first().typeId(), int(QMetaType::QByteArray));
        const QJsonObject o = QJsonDocument::fromJson(context.first().toByteArray()).object();
        QCOMPARE(o.keys(), QStringList({"identifier", "schemaVersion", "sentAt", "settings"}));
        // The identifier travels in upper case without braces, while QUuid's own text form is
        // lower case with braces.
        QCOMPARE(o.value("identifier").toString(), QStringLiteral("6F1C2D3E-0000-4000-8000-00000000ABCD"));
        // The message counts seconds from the reference date, whereas the store keeps the time of
        // the last message in Unix seconds. The two numbers must not be compared directly.
        QCOMPARE(o.value("sentAt").toDouble(), kNow.secondsSinceReferenceDate);
        QCOMPARE(WatchSettingsPayload::decode(context), p);
    }

    void payloadErrors_data()
    {
        QTest::addColumn<QVariantMap>("context");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("version");
        // Starts from a message that decodes, so each row below that changes a copy of it fails
        // for that one change alone.
        const QJsonObject good = QJsonDocument::fromJson(payload("{6f1c2d3e-0000-4000-8000-00000000abcd}", kNow).encode()).object();
        using K = WatchSettingsPayloadErrorKind;
        QTest::newRow("no key") << QVariantMap{} << int(K::missingPayload) << 0;
        // The text is the same valid JSON, but a string is not the expected byte array, so it
        // counts as a missing payload and not an invalid one.
        QTest::newRow("string, not data")
            << QVariantMap{{WatchSettingsPayload::applicationContextKey(), QString::fromUtf8(QJsonDocument(good).toJson())}}
            << int(K::missingPayload) << 0;
        QTest::newRow("malformed") << QVariantMap{{WatchSettingsPayload::applicationContextKey(), QByteArray("{\"schem")}}
                                   << int(K::invalidPayload) << 0;
        QJsonObject v2 = good;
        // An unknown version is an error of its own and reports the number found. A version that
        // is absent is merely invalid and reports 0.
        v2.insert("schemaVersion", 2);
        QTest::newRow("version 2") << contextWith(v2) << int(K::unsupportedSchema) << 2;
        QJsonObject noVersion = good;
        noVersion.remove("schemaVersion");
        QTest::newRow("no version") << contextWith(noVersion) << int(K::invalidPayload) << 0;
        QJsonObject badId = good;
        badId.insert("identifier", "not-a-uuid");
        QTest::newRow("bad identifier") << contextWith(badId) << int(K::invalidPayload) << 0;
        QJsonObject badSettings = good;
        badSettings.insert("settings", QJsonObject{{"twelveHour", "yes"}});
        QTest::newRow("settings that do not decode") << contextWith(badSettings) << int(K::invalidPayload) << 0;
        QJsonObject noSentAt = good;
        noSentAt.remove("sentAt");
        QTest::newRow("no sentAt") << contextWith(noSentAt) << int(K::invalidPayload) << 0;
    }
    void payloadErrors()
    {
        QFETCH(QVariantMap, context);
        QFETCH(int, kind);
        QFETCH(int, version);
        try {
            WatchSettingsPayload::decode(context);
            // Reached only when nothing was thrown. Without it, a bad message that decodes would
            // pass the test.
            QFAIL("decoded");
        } catch (const Failure<WatchSettingsPayloadError>& f) {
            QCOMPARE(int(f.error.kind), kind);
            QCOMPARE(f.error.schemaVersion, version);
        }
    }

    void acknowledgement()
    {
        const WatchSettingsAcknowledgement ack{QUuid::fromString(QStringLiteral("{6f1c2d3e-0000-4000-8000-00000000abcd}")), kNow};
        QCOMPARE(WatchSettingsAcknowledgement::decode(ack.applicationContext()), ack);
        // Turns the thrown error into a number that can be compared, with -1 for a context that
        // decodes.
        auto errorOf = [](const QVariantMap& c) {
            try {
                WatchSettingsAcknowledgement::decode(c);
            } catch (const Failure<WatchSettingsAcknowledgementError>& f) {
                return int(f.error);
            }
            return -1;
        };
        QCOMPARE(errorOf({}), int(WatchSettingsAcknowledgementError::missingAcknowledgement));
        // An array is well-formed JSON but not the object that is needed, so the acknowledgement
        // is invalid, not missing.
        QCOMPARE(errorOf({{WatchSettingsAcknowledgement::applicationContextKey(), QByteArray("[]")}}),
                 int(WatchSettingsAcknowledgementError::invalidAcknowledgement));
    }

    void applyOnceAndInOrder()
    {
        int reloads = 0;
        const auto reload = [&] { ++reloads; };
        const WatchSettingsPayload first = payload("{00000000-0000-4000-8000-000000000001}", kNow);
        using K = WatchSettingsApplyResult::Kind;
        // The second member tells whether the settings changed and the reload callback ran.
        QCOMPARE(WatchSettingsPayloadApplier::apply(first, store(), reload, kNow), (WatchSettingsApplyResult{K::applied, true}));
        QCOMPARE(reloads, 1);
        QCOMPARE(HorvexSettings::load(store()).twelveHour, true);
        QCOMPARE(store().string("horvex.watchSync.lastIdentifier"), std::optional<QString>("00000000-0000-4000-8000-000000000001"));
        QCOMPARE(store().doubleValue("horvex.watchSync.lastSentAt"), kNow.unixSeconds());

        QCOMPARE(WatchSettingsPayloadApplier::apply(first, store(), reload, kNow).kind, K::ignoredDuplicate);
        // One second older and with the opposite flag, so if it were applied by mistake the
        // setting checked below would flip.
        const WatchSettingsPayload older = payload("{00000000-0000-4000-8000-000000000002}", kNow.addingTimeInterval(-1), false);
        QCOMPARE(WatchSettingsPayloadApplier::apply(older, store(), reload, kNow).kind, K::ignoredStale);
        QCOMPARE(HorvexSettings::load(store()).twelveHour, true);
        // The same time with a new identifier is applied; equal settings do not reload.
        const WatchSettingsPayload same = payload("{00000000-0000-4000-8000-000000000003}", kNow);
        QCOMPARE(WatchSettingsPayloadApplier::apply(same, store(), reload, kNow), (WatchSettingsApplyResult{K::applied, false}));
        QCOMPARE(reloads, 1);
    }

    void futureMessagesAreIgnored()
    {
        using K = WatchSettingsApplyResult::Kind;
        // 86401 seconds is one more than a day ahead. Had its time been recorded, each true
        // message sent before then would be ignored as stale, so the time must stay out of the
        // store.
        const WatchSettingsPayload future = payload("{00000000-0000-4000-8000-000000000009}", kNow.addingTimeInterval(86401));
        QCOMPARE(WatchSettingsPayloadApplier::apply(future, store(), {}, kNow).kind, K::ignoredFromFuture);
        QVERIFY(!store().contains("horvex.watchSync.lastSentAt"));
        // A message within the day ahead is fine, and a true one after it still gets in.
        QCOMPARE(WatchSettingsPayloadApplier::apply(payload("{00000000-0000-4000-8000-00000000000a}", kNow.addingTimeInterval(3600)),
                                                    store(), {}, kNow)
                     .kind,
                 K::applied);
        // A time that is NaN compares as neither earlier nor later than anything, so it would slip
        // past a simple limit check. It is refused like a message from the future.
        QCOMPARE(WatchSettingsPayloadApplier::apply(payload("{00000000-0000-4000-8000-00000000000b}", Date(std::nan(""))),
                                                    store(), {}, kNow)
                     .kind,
                 K::ignoredFromFuture);
    }

    void guardsWaitForASuccessfulSave()
    {
        using K = WatchSettingsApplyResult::Kind;
        int reloads = 0;
        // Settings with no JSON form cannot be stored: nothing is recorded, so
        // the message (once repaired) is not taken for a duplicate.
        WatchSettingsPayload broken = payload("{00000000-0000-4000-8000-000000000005}", kNow);
        // JSON has no way to write NaN, so the whole settings object cannot be encoded.
        broken.settings.location = GeoLocation{std::nan(""), 0, QStringLiteral("?"), std::nullopt};
        QCOMPARE(WatchSettingsPayloadApplier::apply(broken, store(), [&] { ++reloads; }, kNow).kind, K::saveFailed);
        QVERIFY(!store().contains("horvex.watchSync.lastIdentifier"));
        QVERIFY(!store().contains("horvex.watchSync.lastSentAt"));
        QCOMPARE(reloads, 0);

        // A store whose lock another process holds: the settings wait, not yet on disk.
        QDir().mkpath(QFileInfo(store().filePath()).absolutePath());
        QLockFile holder(store().filePath() + QStringLiteral(".lock"));
        // Zero means no waiting: the lock is either free at once or the test fails.
        QVERIFY(holder.tryLock(0));
        QCOMPARE(WatchSettingsPayloadApplier::apply(payload("{00000000-0000-4000-8000-000000000006}", kNow), store(), {}, kNow).kind,
                 K::saveFailed);
        QVERIFY(!store().contains("horvex.watchSync.lastIdentifier"));
        holder.unlock();
        // The same identifier goes through once the lock is free, which shows that the failed
        // attempt was not recorded.
        QCOMPARE(WatchSettingsPayloadApplier::apply(payload("{00000000-0000-4000-8000-000000000006}", kNow), store(), {}, kNow).kind,
                 K::applied);
    }
};

// No window or drawing is involved, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestWatchSettingsExchange)
#include "tst_WatchSettingsExchange.moc"
