/*
 * Works out how each tile of a layout variant is drawn, and loads the built-in workspace and
 * manifest. Loading reads two JSON documents from a bundle, holds them to the importer's byte
 * limit and passes them to its `decode`; the outcome for the compiled-in bundle is kept for the
 * process. Planning looks a tile's type up in the imported manifest, then tests it against the
 * native widget list, the declared renderers and, for clocks, the face registry.
 */
#include "Display/QuellorHome/QuellorHomeNativeBridge.h"

#include "Catalogs/GeneratedSurfaceCatalog.h"
#include "Model/FaceRegistry.h"
#include "Model/ResourceBundle.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <exception>
#include <variant>

namespace horvex {

const QMap<QString, QString>& QuellorHomeNativeBridge::nativeClockAliases()
{
    static const QMap<QString, QString> aliases{
        {QStringLiteral("runefell"), QStringLiteral("wordclock")},
        {QStringLiteral("runefell-ephemeris"), QStringLiteral("cosmic")},
        {QStringLiteral("runefell-almanac"), QStringLiteral("moon-track")},
    };
    return aliases;
}

std::optional<QString> QuellorHomeNativeBridge::nativeFaceID(const QuellorHomeWidgetInstance& tile)
{
    if (tile.type != QLatin1String("clock"))
        return std::nullopt;
    const auto entry = tile.config.constFind(QStringLiteral("clock"));
    if (entry == tile.config.constEnd())
        return std::nullopt;
    const std::optional<QString> name = entry->stringValue();
    if (!name)
        return std::nullopt;
    // A real face id wins over an alias of the same spelling, because the registry is asked about
    // the written name first.
    if (FaceRegistry::descriptor(*name))
        return *name;
    const auto alias = nativeClockAliases().constFind(*name);
    // An alias counts only while the registry knows its target: "runefell" gives "wordclock" or,
    // if that face is absent, nothing.
    if (alias != nativeClockAliases().constEnd() && FaceRegistry::descriptor(*alias))
        return *alias;
    return std::nullopt;
}

QList<QuellorHomeTilePlan> QuellorHomeNativeBridge::plans(const QuellorHomeLayoutVariant& variant) const
{
    // The map holds pointers into the imported manifest, which this function does not change, so
    // they stay valid throughout. The first capability of an id is kept; a later duplicate is
    // ignored.
    QHash<QString, const QuellorHomeWidgetCapability*> index;
    for (const QuellorHomeWidgetCapability& capability : imported.manifest.widgets)
        if (!index.contains(capability.id))
            index.insert(capability.id, &capability);
    const QStringList& nativeList = GeneratedSurfaceCatalog::quellorHomeNativeWidgetIDs();
    const QSet<QString> nativeIDs(nativeList.begin(), nativeList.end());

    QList<QuellorHomeTilePlan> result;
    result.reserve(variant.tiles.size());
    for (const QuellorHomeWidgetInstance& tile : variant.tiles) {
        // An unknown type yields a null pointer and the tile gets no plan, so the result can be
        // shorter than the variant's tile list.
        const QuellorHomeWidgetCapability* capability = index.value(tile.type);
        if (!capability)
            continue;
        const bool native = nativeIDs.contains(tile.type) && capability->hasRenderer(QuellorHomeRenderer::swift) &&
                            (tile.type != QLatin1String("clock") || nativeFaceID(tile));
        result.append({tile, *capability,
                       native ? QuellorHomeRenderDisposition::native(tile.type)
                              : QuellorHomeRenderDisposition::fallbackTo(capability->fallback)});
    }
    return result;
}

namespace QuellorHomeDefaultCatalog {

QByteArray resourceData(const QString& name, const QDir& bundle)
{
    const QString fileName = name + QStringLiteral(".json");
    QString path = bundle.filePath(QStringLiteral("QuellorHome/") + fileName);
    if (!QFileInfo(path).isFile())
        path = bundle.filePath(fileName);
    if (!QFileInfo(path).isFile())
        throw Failure<QuellorHomeImportError>(QuellorHomeImportError::missingResource(fileName));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure<QuellorHomeReadError>(file.error());
    // The size is known before reading: an oversized file is refused unread.
    // Reading stops one byte past the limit should the file grow meanwhile.
    const qint64 limit = QuellorHomeImporter::maximumDocumentBytes;
    if (file.size() > limit)
        throw Failure<QuellorHomeImportError>(QuellorHomeImportError::documentTooLarge(file.size(), limit));
    QByteArray data = file.read(limit + 1);
    // An empty or short array alone does not tell a read failure from the end of the file, so the
    // error state is asked.
    if (file.error() != QFileDevice::NoError)
        throw Failure<QuellorHomeReadError>(file.error());
    // Getting 524289 bytes proves that the file now exceeds the 524288 allowed; a file of exactly
    // the limit passes.
    if (data.size() > limit)
        throw Failure<QuellorHomeImportError>(QuellorHomeImportError::documentTooLarge(data.size(), limit));
    return data;
}

QByteArray resourceData(const QString& name)
{
    return resourceData(name, ResourceBundle::module());
}

QuellorHomeImport load(const QDir& bundle)
{
    const QByteArray workspace = resourceData(QString::fromLatin1(workspaceDocumentName), bundle);
    const QByteArray manifest = resourceData(QString::fromLatin1(manifestDocumentName), bundle);
    return QuellorHomeImporter::decode(workspace, manifest);
}

QuellorHomeImport load()
{
    // Saved presentations, display configurations and the idle check all ask
    // for the built-in workspace, some every few seconds; the compiled-in
    // documents cannot change, so one import serves the whole process.
    static const std::variant<QuellorHomeImport, std::exception_ptr> cached =
        []() -> std::variant<QuellorHomeImport, std::exception_ptr> {
        try {
            return load(ResourceBundle::module());
        } catch (...) {
            // Letting the exception out would leave the static uninitialised and make the next
            // call read everything again. Storing it completes the initialisation, which the
            // language runs once even with concurrent first callers.
            return std::current_exception();
        }
    }();
    if (const auto* failure = std::get_if<std::exception_ptr>(&cached))
        std::rethrow_exception(*failure);
    return std::get<QuellorHomeImport>(cached);
}

} // namespace QuellorHomeDefaultCatalog

} // namespace horvex
