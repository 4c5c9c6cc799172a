// Quellor Home documents: any bytes as a workspace, a widget manifest or a
// pair of both are imported without a crash; what is accepted writes back and
// imports again as the same pair, and its boards draw.
//
// Input: the first byte chooses the form. 0: the rest is a workspace, paired
// with the built-in manifest. 1: the rest is a manifest, paired with the
// built-in workspace. 2: two bytes (little-endian) give the workspace's
// length, the workspace follows, then the manifest.

#include "FuzzSupport.h"

#include "Display/QuellorHome/QuellorHomeBoardView.h"
#include "Display/QuellorHome/QuellorHomeNativeBridge.h"
#include "Platform/Failure.h"

#include <QJsonDocument>

#include <cstdlib>

using namespace horvex;

namespace {

QByteArray builtInWorkspace, builtInManifest;

void drawBoards(const QuellorHomeImport& imported)
{
    QImage image(96, 64, QImage::Format_ARGB32_Premultiplied);
    HorvexSettings settings;
    settings.burnInShift = true;
    const ScreenData data = ScreenData::mock();
    for (QuellorHomeSurface surface : allQuellorHomeSurfaces()) {
        image.fill(Qt::black);
        GraphicsContext context(image);
        QuellorHomeBoardView board{imported, std::nullopt, surface, settings, data};
        board.render(context, QSizeF(96, 64), Date::fromUnix(1.7e9));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    builtInWorkspace = QuellorHomeDefaultCatalog::resourceData(QStringLiteral("default-workspace"));
    builtInManifest = QuellorHomeDefaultCatalog::resourceData(QStringLiteral("widget-manifests"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray input = fuzz::bytes(data + 1, size - 1);
    QByteArray workspace = builtInWorkspace, manifest = builtInManifest;
    switch (data[0] % 3) {
    case 0:
        workspace = input;
        break;
    case 1:
        manifest = input;
        break;
    default: {
        if (input.size() < 2)
            return 0;
        const qsizetype split = std::min<qsizetype>(quint8(input[0]) | (quint8(input[1]) << 8), input.size() - 2);
        workspace = input.mid(2, split);
        manifest = input.mid(2 + split);
    }
    }

    QuellorHomeImport imported;
    try {
        imported = QuellorHomeImporter::decode(workspace, manifest);
    } catch (const Failure<QuellorHomeImportError>&) {
        return 0;
    } catch (const Failure<DecodingError>&) {
        return 0;
    }

    // What was accepted writes back and is accepted again, unchanged.
    try {
        const QuellorHomeImport again =
            QuellorHomeImporter::decode(QJsonDocument(imported.workspace.toJSON()).toJson(QJsonDocument::Compact),
                                        QJsonDocument(imported.manifest.toJSON()).toJson(QJsonDocument::Compact));
        if (!(again == imported))
            std::abort();
    } catch (...) {
        std::abort();
    }

    // Every variant of every scene plans one tile per tile instance.
    const QuellorHomeNativeBridge bridge(imported);
    for (const QuellorHomeScene& scene : imported.workspace.scenes)
        for (const QuellorHomeLayoutVariant& variant : scene.variants)
            if (bridge.plans(variant).size() != variant.tiles.size())
                std::abort();
    drawBoards(imported);
    return 0;
}
