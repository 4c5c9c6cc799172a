#pragma once

#include "Model/ClockFace.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace horvex {

// Creates a new instance of one face type.
using FaceFactory = std::unique_ptr<ClockFace> (*)();

template <class Face>
std::unique_ptr<ClockFace> makeFace()
{
    return std::make_unique<Face>();
}

// The face catalogue: the ordered catalogue faces, the further faces that can be
// shown but are not catalogued, and every operation that turns a stored face,
// variant or palette id into something a host can draw. It holds no mutable
// state; every table is built once on first use.
//
// Lookups never invent a face: an unknown id gives an absent result and the
// caller chooses its own fallback (usually "wordclock").
//
// Faces are registered in one table in Faces/FaceTable.cpp, one row per face at its
// catalogue position. A row whose face type is not built yet holds no factory and
// is left out of `all()` / `implementedCandidates()`; positions still count every
// row.
class FaceRegistry {
public:
    FaceRegistry() = delete;

    // Number of rows of the full catalogue; positions run 0 ..< catalogueSize even
    // while some rows are not built yet.
    static constexpr int catalogueSize = 44;
    static constexpr int implementedCandidateCount = 9;

    // One registered face type.
    struct FaceType {
        int position = 0;  // row in its full reference list (0-based)
        FaceFactory factory = nullptr;
        const FaceDescriptor* descriptorPtr = nullptr;

        const FaceDescriptor& descriptor() const { return *descriptorPtr; }
        const QString& id() const { return descriptorPtr->id; }
        std::unique_ptr<ClockFace> make() const { return factory(); }
    };

    struct Selection {
        QString faceID;
        std::optional<QString> variantID;
        friend bool operator==(const Selection&, const Selection&) = default;
    };

    struct WidgetSelection {
        QString faceID;
        std::optional<QString> variantID;
        std::optional<QString> paletteID;
        friend bool operator==(const WidgetSelection&, const WidgetSelection&) = default;
    };

    struct PaletteRehydration {
        QString requestedID;  // the id as it was asked for
        FacePalette palette;
        friend bool operator==(const PaletteRehydration&, const PaletteRehydration&) = default;
    };

    // ---- Catalogue ----------------------------------------------------------

    // The registered catalogue faces in catalogue order (rows without a face left out).
    static const QList<FaceType>& all();
    // The registered further faces in their order.
    static const QList<FaceType>& implementedCandidates();

    static const QList<FaceDescriptor>& descriptors();
    static const QList<FaceDescriptor>& implementedCandidateDescriptors();

    // The descriptor of the catalogue face with this id (exact, case-sensitive).
    static std::optional<FaceDescriptor> descriptor(const QString& id);
    // The same over the further faces.
    static std::optional<FaceDescriptor> implementedDescriptor(const QString& id);
    // `descriptor`, else `implementedDescriptor`.
    static std::optional<FaceDescriptor> displayDescriptor(const QString& id);

    // Catalogue position (0-based, counted over the full catalogue) of a registered face.
    static std::optional<int> index(const QString& id);

    // New instances; null when the id is not registered in the respective list.
    static std::unique_ptr<ClockFace> makeFace(const QString& id);
    static std::unique_ptr<ClockFace> makeImplementedFace(const QString& id);
    static std::unique_ptr<ClockFace> makeDisplayFace(const QString& id);

    // The face at catalogue position index modulo catalogueSize (non-negative
    // remainder, so -1 is the last row). Null while that row's face is not built.
    static std::unique_ptr<ClockFace> face(int index);

    static IndexTileShape indexTileShape(const QString& id);

    static const QSet<QString>& widgetIneligibleIDs();
    // True unless the id is widget-ineligible (unknown ids are eligible).
    static bool isWidgetEligible(const QString& id);
    // The catalogue descriptors without the widget-ineligible ones, in order.
    static QList<FaceDescriptor> widgetEligibleDescriptors();

    // ---- Variants -----------------------------------------------------------

    // Absent when the face is not catalogued or has no variants; else the variant
    // with this id, or the first variant.
    static std::optional<FaceVariant> resolveVariant(const QString& faceID, const std::optional<QString>& variantID);
    // The variant `delta` steps from the current one (unknown current = first).
    static std::optional<FaceVariant> steppedVariant(const QString& faceID, const std::optional<QString>& currentID,
                                                     int delta);
    // What a theme step does to the variant: faces with several custom palettes
    // keep their variant; others step it.
    static std::optional<FaceVariant> variantForThemeStep(const QString& faceID,
                                                          const std::optional<QString>& currentID, int delta);

    // The one field a theme step changes, worked out from the current values.
    struct ThemeStep {
        enum class Field { none, faceVariant, facePalette, paletteID };
        Field field = Field::none;
        QString value;  // the new id for that field
        friend bool operator==(const ThemeStep&, const ThemeStep&) = default;
    };
    static ThemeStep themeStep(const QString& faceID, const std::optional<QString>& currentVariantID,
                               const std::optional<QString>& currentFacePaletteID, const QString& paletteID,
                               int delta);

    // The settings after one step to the next (+1) or previous (-1) theme on a
    // face. Only `faceVariants[faceID]`, `facePalettes[faceID]` and `paletteID`
    // can change. Works on any settings record with those members (QMap/QHash of
    // QString to QString, and a QString).
    template <class Settings>
    static Settings settingsBySteppingTheme(const QString& faceID, Settings settings, int delta)
    {
        const auto entry = [&faceID](const auto& map) -> std::optional<QString> {
            if (!map.contains(faceID))
                return std::nullopt;
            return map.value(faceID);
        };
        const ThemeStep step =
            themeStep(faceID, entry(settings.faceVariants), entry(settings.facePalettes), settings.paletteID, delta);
        switch (step.field) {
        case ThemeStep::Field::none:
            break;
        case ThemeStep::Field::faceVariant:
            settings.faceVariants.insert(faceID, step.value);
            break;
        case ThemeStep::Field::facePalette:
            settings.facePalettes.insert(faceID, step.value);
            break;
        case ThemeStep::Field::paletteID:
            settings.paletteID = step.value;
            break;
        }
        return settings;
    }

    // ---- Palettes -----------------------------------------------------------

    // The palettes a host offers for the face (absent id: the shared list).
    static QList<FacePalette> selectablePalettes(const std::optional<QString>& faceID);
    // Maps older palette ids of the syntax tree face onto its own palettes.
    static std::optional<QString> normalizedPaletteID(const QString& faceID, const std::optional<QString>& paletteID);
    // Palette ids back to palettes of the face's candidates, in request order,
    // unresolvable ids skipped.
    static QList<PaletteRehydration> rehydratedPalettes(const QString& faceID, const QStringList& requestedIDs);

    // The Classic face's own palettes ("braun-white", "corvane", "mono", "paper",
    // "glass"); empty until that face is registered.
    static const QList<FacePalette>& braunWebPalettes();

    // ---- Selections ---------------------------------------------------------

    static Selection normalizedSelection(const QString& faceID, const std::optional<QString>& variantID);
    static WidgetSelection normalizedWidgetSelection(const QString& faceID, const std::optional<QString>& variantID,
                                                     const std::optional<QString>& paletteID);
};

// One row of the face table: the face id at that position and its factory (null
// while the face is not built).
struct FaceTableRow {
    const char* id;
    FaceFactory factory;
};

// The face table, defined beside the faces (Faces/FaceTable.cpp) so that the
// registry's logic depends on no face.
const std::array<FaceTableRow, FaceRegistry::catalogueSize>& faceCatalogueTable();
const std::array<FaceTableRow, FaceRegistry::implementedCandidateCount>& faceImplementedTable();
// The Classic face's own palettes, read from that face.
const QList<FacePalette>& faceTableBraunPalettes();

} // namespace horvex
