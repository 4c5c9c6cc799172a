#include "WidgetPlacements.h"

#include "Platform/DefaultsStore.h"
#include "Platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>
#include <QUuid>

namespace horvex {

namespace {

std::optional<QString> value(const QMap<QString, QString>& map, const char* key)
{
    const QString k = QString::fromLatin1(key);
    if (!map.contains(k))
        return std::nullopt;
    return map.value(k);
}

bool fileIsDamaged(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (bytes.trimmed().isEmpty())
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    return error.error != QJsonParseError::NoError || !doc.isObject();
}

} // namespace

ClockWidgetIntent WidgetPlacement::clockIntent() const
{
    const auto d = descriptor();
    return ClockWidgetIntent::fromIdentifiers(d ? d->clockKind : ClockWidgetKind::compact, value(configuration, "face"),
                                              value(configuration, "theme"), value(configuration, "language"),
                                              value(configuration, "variant"));
}

UtilityWidgetIntent WidgetPlacement::utilityIntent() const
{
    const auto d = descriptor();
    UtilityWidgetIntent intent = UtilityWidgetIntent::forTier(d ? d->tier : WidgetTier::small);
    if (const auto id = value(configuration, "utility")) {
        const QList<WidgetEntity> found = UtilityQuery{intent.collectionID}.entities({*id});
        if (!found.isEmpty())
            intent.utility = found.first();
    }
    return intent;
}

std::optional<WidgetPlacement> WidgetPlacement::make(const QString& kind, QPoint position)
{
    const auto d = HorvexWidgetsBundle::widget(kind);
    if (!d)
        return std::nullopt;
    WidgetPlacement p;
    p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    p.kind = kind;
    p.position = position;
    if (d->isClock) {
        const auto face = FaceQuery{d->clockKind}.defaultResult();
        if (face)
            p.configuration.insert(QStringLiteral("face"), face->id);
        const std::optional<QString> faceID = face ? std::optional<QString>(face->id) : std::nullopt;
        if (const auto e = ThemeQuery{faceID}.defaultResult())
            p.configuration.insert(QStringLiteral("theme"), e->id);
        if (const auto e = LanguageQuery{faceID}.defaultResult())
            p.configuration.insert(QStringLiteral("language"), e->id);
        if (const auto e = VariantQuery{faceID}.defaultResult())
            p.configuration.insert(QStringLiteral("variant"), e->id);
    } else if (const auto utility = UtilityQuery::forTier(d->tier).defaultResult()) {
        p.configuration.insert(QStringLiteral("utility"), utility->id);
    }
    return p;
}

namespace WidgetPlacements {

QString filePath()
{
    return DefaultsStore::directoryPath() + QStringLiteral("/widgets.json");
}

QList<WidgetPlacement> load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    QList<WidgetPlacement> list;
    for (const QJsonValue& v : root.value(QStringLiteral("widgets")).toArray()) {
        const QJsonObject o = v.toObject();
        WidgetPlacement p;
        p.id = o.value(QStringLiteral("id")).toString();
        p.kind = o.value(QStringLiteral("kind")).toString();
        if (p.id.isEmpty() || !HorvexWidgetsBundle::widget(p.kind))
            continue;
        const double x = o.value(QStringLiteral("x")).toDouble();
        const double y = o.value(QStringLiteral("y")).toDouble();
        // Anything beyond any screen is brought back to the origin.
        p.position = QPoint(std::abs(x) < 1e6 ? int(x) : 0, std::abs(y) < 1e6 ? int(y) : 0);
        const QJsonObject c = o.value(QStringLiteral("configuration")).toObject();
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it.value().isString())
                p.configuration.insert(it.key(), it.value().toString());
        list.append(p);
    }
    return list;
}

bool save(const QList<WidgetPlacement>& placements, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A file that is there but cannot be read may hold every widget the user placed: it is
    // never replaced by what this host happens to know.
    if (WholeFile::read(path, std::numeric_limits<qint64>::max()).state == WholeFile::ReadState::unreadable) {
        qWarning("Rarirad Erud: %s cannot be read; it is left as it is and the widgets are not saved",
                 qPrintable(path));
        return false;
    }
    if (fileIsDamaged(path)) {
        QString aside = path + QStringLiteral(".corrupt");
        for (int n = 1; QFile::exists(aside); ++n)
            aside = path + QStringLiteral(".corrupt.%1").arg(n);
        QFile::copy(path, aside);
    }
    QJsonArray array;
    for (const WidgetPlacement& p : placements) {
        QJsonObject c;
        for (auto it = p.configuration.begin(); it != p.configuration.end(); ++it)
            c.insert(it.key(), it.value());
        array.append(QJsonObject{{QStringLiteral("id"), p.id},
                                 {QStringLiteral("kind"), p.kind},
                                 {QStringLiteral("x"), p.position.x()},
                                 {QStringLiteral("y"), p.position.y()},
                                 {QStringLiteral("configuration"), c}});
    }
    return WholeFile::write(path, QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("widgets"), array}})
                                      .toJson(QJsonDocument::Indented));
}

} // namespace WidgetPlacements

} // namespace horvex
