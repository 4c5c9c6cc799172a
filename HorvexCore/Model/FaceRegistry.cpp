/*
 * Turns the two face tables, catalogue and implemented candidates, into lists that are built once
 * and then searched by id for descriptors, faces, variants and palettes. A face is always created
 * through its row's factory, while its description comes from a descriptor read when the list was
 * built. On top of these lookups sit the rules for stepping variants and palettes and for turning
 * stored selections into ones a face can use. Unknown ids are answered with an absent value, null
 * or a default. The lists and id sets do not change after they are built.
 */
#include "Model/FaceRegistry.h"


#include <array>

namespace horvex {

namespace {

// -----------------------------------------------------------------------------

template <size_t N>
QList<FaceRegistry::FaceType> buildTypes(const std::array<FaceTableRow, N>& rows)
{
    QList<FaceRegistry::FaceType> types;
    // Rows without a factory are skipped but still count for the position. With rows 0 and 2
    // built, the list has two entries and the second has position 2, so a list index must not be
    // used as a catalogue position.
    for (size_t i = 0; i < N; ++i) {
        if (!rows[i].factory)
            continue;
        // Descriptors are type-level statics, so the address outlives the instance.
        const FaceDescriptor* descriptor = &rows[i].factory()->faceDescriptor();
        types.append(FaceRegistry::FaceType{int(i), rows[i].factory, descriptor});
    }
    return types;
}

// Copies the descriptors in list order, so entry i belongs to types[i], which need not be
// catalogue position i.
QList<FaceDescriptor> descriptorsOf(const QList<FaceRegistry::FaceType>& types)
{
    QList<FaceDescriptor> list;
    list.reserve(types.size());
    for (const auto& type : types)
        list.append(type.descriptor());
    return list;
}

// The pointer refers into the list passed in, so that list must outlive it; the callers here pass
// function-local statics. Ids are compared exactly, and the first match wins.
const FaceRegistry::FaceType* find(const QList<FaceRegistry::FaceType>& types, const QString& id)
{
    for (const auto& type : types)
        if (type.id() == id)
            return &type;
    return nullptr;
}

// Remainder in 0 ..< n, also for negative values.
int wrapped(long long value, int n)
{
    // C++ remainders take the sign of the dividend: -1 % 5 is -1, which becomes 4 here. n must be
    // above zero. The wide type lets callers add a step to an index without overflowing int.
    const long long r = value % n;
    return int(r < 0 ? r + n : r);
}

// An id listed here gets a square tile. The sets are plain strings that nothing checks against the
// catalogue, so a renamed face must be renamed here too or it falls back to the landscape shape.
const QSet<QString>& squareTileIDs()
{
    static const QSet<QString> ids{
        QStringLiteral("binary"),          QStringLiteral("braun"),       QStringLiteral("circular-calendar"),
        QStringLiteral("concentric"),      QStringLiteral("dial"),        QStringLiteral("fibonacci"),
        QStringLiteral("hex-color"),       QStringLiteral("ishihara"),    QStringLiteral("lorenz"),
        QStringLiteral("mandaza"),         QStringLiteral("manifold"),    QStringLiteral("moon-track"),
        QStringLiteral("planetary-hours"), QStringLiteral("polyrhythm"),  QStringLiteral("orbital"),
        QStringLiteral("rotor"),           QStringLiteral("crystal"),     QStringLiteral("kaktovik"),
        QStringLiteral("maya"),            QStringLiteral("skagen"),      QStringLiteral("station-master"),
        QStringLiteral("daisy-clock"),     QStringLiteral("tide"),        QStringLiteral("vernier"),
        QStringLiteral("warp"),            QStringLiteral("year"),        QStringLiteral("about-time"),
        QStringLiteral("wordclock"),
    };
    return ids;
}

const QSet<QString>& horizontalTileIDs()
{
    static const QSet<QString> ids{
        QStringLiteral("quellor-sky"),       QStringLiteral("ascii-globe"),       QStringLiteral("aurora"),
        QStringLiteral("cipher"),            QStringLiteral("day-arc"),           QStringLiteral("digit-cascade"),
        QStringLiteral("elements"),          QStringLiteral("flipboard"),         QStringLiteral("meteor-warp"),
        QStringLiteral("meteor-bounce"),     QStringLiteral("space-rage-sortie"), QStringLiteral("space-rage-convoy"),
        QStringLiteral("plainlanguage"),     QStringLiteral("reflow"),            QStringLiteral("spoken"),
        QStringLiteral("syntax-tree"),       QStringLiteral("inkwell-ledger"),    QStringLiteral("wordWeather"),
    };
    return ids;
}

// The ids of the Classic face's own palettes, which decide its widget variant.
const QStringList& braunPaletteIDs()
{
    static const QStringList ids{QStringLiteral("braun-white"), QStringLiteral("corvane"), QStringLiteral("mono"),
                                 QStringLiteral("paper"), QStringLiteral("glass")};
    return ids;
}

// Braun and minimalist serve both as face ids and as variant ids: a selection of the face
// minimalist is rewritten to the face braun with the variant minimalist.
const QString braunID = QStringLiteral("braun");
const QString minimalistID = QStringLiteral("minimalist");
const QString syntaxTreeID = QStringLiteral("syntax-tree");

// An absent id and an unknown one give the same empty result. Callers either take index 0 in its
// place or test it to learn whether the variant exists.
std::optional<int> positionOf(const QList<FaceVariant>& variants, const std::optional<QString>& id)
{
    if (!id)
        return std::nullopt;
    for (int i = 0; i < variants.size(); ++i)
        if (variants[i].id == *id)
            return i;
    return std::nullopt;
}

} // namespace

// ---- Catalogue ----------------------------------------------------------------

const QList<FaceRegistry::FaceType>& FaceRegistry::all()
{
    // Building the list creates one instance of each face that has a factory, to reach its
    // descriptor, and drops it again. This happens once, on the first call. A face's constructor
    // must not call back into this function, since entering a static's initialisation again from
    // within it is undefined.
    static const QList<FaceType> types = buildTypes(faceCatalogueTable());
    return types;
}

const QList<FaceRegistry::FaceType>& FaceRegistry::implementedCandidates()
{
    static const QList<FaceType> types = buildTypes(faceImplementedTable());
    return types;
}

const QList<FaceDescriptor>& FaceRegistry::descriptors()
{
    static const QList<FaceDescriptor> list = descriptorsOf(all());
    return list;
}

const QList<FaceDescriptor>& FaceRegistry::implementedCandidateDescriptors()
{
    static const QList<FaceDescriptor> list = descriptorsOf(implementedCandidates());
    return list;
}

std::optional<FaceDescriptor> FaceRegistry::descriptor(const QString& id)
{
    if (const FaceType* type = find(all(), id))
        return type->descriptor();
    return std::nullopt;
}

std::optional<FaceDescriptor> FaceRegistry::implementedDescriptor(const QString& id)
{
    if (const FaceType* type = find(implementedCandidates(), id))
        return type->descriptor();
    return std::nullopt;
}

// The catalogue is asked first, so its descriptor wins when both tables know the id.
// makeDisplayFace asks in the same order, which keeps a face and its description from the same
// table.
std::optional<FaceDescriptor> FaceRegistry::displayDescriptor(const QString& id)
{
    if (auto d = descriptor(id))
        return d;
    return implementedDescriptor(id);
}

std::optional<int> FaceRegistry::index(const QString& id)
{
    // Gives the position in the full table, gaps included, not the index in all(). It is the
    // number that face() expects.
    if (const FaceType* type = find(all(), id))
        return type->position;
    return std::nullopt;
}

// The caller owns the new face; an id the catalogue list does not hold gives null. A face found
// only among the implemented candidates needs makeImplementedFace or makeDisplayFace.
std::unique_ptr<ClockFace> FaceRegistry::makeFace(const QString& id)
{
    if (const FaceType* type = find(all(), id))
        return type->make();
    return nullptr;
}

std::unique_ptr<ClockFace> FaceRegistry::makeImplementedFace(const QString& id)
{
    if (const FaceType* type = find(implementedCandidates(), id))
        return type->make();
    return nullptr;
}

std::unique_ptr<ClockFace> FaceRegistry::makeDisplayFace(const QString& id)
{
    if (auto face = makeFace(id))
        return face;
    return makeImplementedFace(id);
}

// Positions are those of the full catalogue, so that face(at:) and index() stay
// inverse to each other while faces are still missing: a position whose face is
// not built yet yields null rather than silently substituting a neighbour (which
// would make stepping backwards over a gap return the face one came from).
std::unique_ptr<ClockFace> FaceRegistry::face(int index)
{
    // Wraps over the whole catalogue, not over the built faces: -1 is the last position and
    // catalogueSize is position 0 again.
    const int position = wrapped(index, catalogueSize);
    const auto factory = faceCatalogueTable()[size_t(position)].factory;
    return factory ? factory() : nullptr;
}

// The square set is asked first and would win if an id stood in both sets. Any other id, unknown
// ones included, gets the landscape shape.
IndexTileShape FaceRegistry::indexTileShape(const QString& id)
{
    if (squareTileIDs().contains(id))
        return IndexTileShape::square;
    if (horizontalTileIDs().contains(id))
        return IndexTileShape::horizontal;
    return IndexTileShape::landscape;
}

const QSet<QString>& FaceRegistry::widgetIneligibleIDs()
{
    static const QSet<QString> ids{
        QStringLiteral("dial"),           QStringLiteral("fibonacci"),         QStringLiteral("hex-color"),
        QStringLiteral("lorenz"),         QStringLiteral("manifold"),          QStringLiteral("neon"),
        QStringLiteral("quellor-sky"),    QStringLiteral("aurora"),            QStringLiteral("bloom"),
        QStringLiteral("carousel"),       QStringLiteral("digit-cascade"),     QStringLiteral("flipboard"),
        QStringLiteral("flow-field"),     QStringLiteral("mycelium"),          QStringLiteral("planetary-hours"),
        QStringLiteral("polyrhythm"),     QStringLiteral("lumina"),            QStringLiteral("reflow"),
        QStringLiteral("warp"),           QStringLiteral("crystal"),           QStringLiteral("kaktovik"),
        QStringLiteral("maya"),           QStringLiteral("station-master"),    QStringLiteral("meteor-warp"),
        QStringLiteral("meteor-bounce"),  QStringLiteral("space-rage-sortie"), QStringLiteral("space-rage-convoy"),
    };
    return ids;
}

// This tests against a list of exclusions, so an id that no face has counts as eligible.
// widgetEligibleDescriptors starts from the registered descriptors and so returns registered faces
// only.
bool FaceRegistry::isWidgetEligible(const QString& id)
{
    return !widgetIneligibleIDs().contains(id);
}

QList<FaceDescriptor> FaceRegistry::widgetEligibleDescriptors()
{
    QList<FaceDescriptor> list;
    for (const FaceDescriptor& d : descriptors())
        if (isWidgetEligible(d.id))
            list.append(d);
    return list;
}

// ---- Variants -----------------------------------------------------------------

std::optional<FaceVariant> FaceRegistry::resolveVariant(const QString& faceID,
                                                        const std::optional<QString>& variantID)
{
    const FaceType* type = find(all(), faceID);
    if (!type || type->descriptor().variants.isEmpty())
        return std::nullopt;
    const auto& variants = type->descriptor().variants;
    // The list was found non-empty above, so index 0 exists. An absent or unknown variant id
    // resolves to the first variant; nothing is returned only for an unknown face or one without
    // variants.
    return variants[positionOf(variants, variantID).value_or(0)];
}

std::optional<FaceVariant> FaceRegistry::steppedVariant(const QString& faceID,
                                                        const std::optional<QString>& currentID, int delta)
{
    const FaceType* type = find(all(), faceID);
    if (!type || type->descriptor().variants.isEmpty())
        return std::nullopt;
    const auto& variants = type->descriptor().variants;
    // With no known current variant the step starts from the first. For three variants, a delta of
    // 1 then gives index 1, and a delta of -1 gives -1, which wraps to 2.
    const int i = positionOf(variants, currentID).value_or(0);
    return variants[wrapped(static_cast<long long>(i) + delta, int(variants.size()))];
}

std::optional<FaceVariant> FaceRegistry::variantForThemeStep(const QString& faceID,
                                                             const std::optional<QString>& currentID, int delta)
{
    const FaceType* type = find(all(), faceID);
    if (!type || type->descriptor().variants.isEmpty())
        return std::nullopt;
    // With two or more palettes of its own, a face's theme step moves the palette, so the variant
    // is only resolved, not stepped. themeStep tests the same limit from the other side (<= 1);
    // the two must change together.
    if (type->descriptor().customPalettes.size() > 1)
        return resolveVariant(faceID, currentID);
    return steppedVariant(faceID, currentID, delta);
}

FaceRegistry::ThemeStep FaceRegistry::themeStep(const QString& faceID,
                                                const std::optional<QString>& currentVariantID,
                                                const std::optional<QString>& currentFacePaletteID,
                                                const QString& paletteID, int delta)
{
    const FaceType* type = find(all(), faceID);
    if (!type)
        return {};
    const FaceDescriptor& d = type->descriptor();

    // Asked before the fixed behaviour below, so a fixed face with variants and at most one
    // palette still steps through its variants.
    if (d.customPalettes.size() <= 1 && !d.variants.isEmpty()) {
        const auto next = steppedVariant(faceID, currentVariantID, delta);
        // Reading next without a test relies on the checks above: the face is registered and has
        // variants, which is when steppedVariant returns a value.
        return {ThemeStep::Field::faceVariant, next->id};
    }
    if (d.themeBehavior == FaceThemeBehavior::fixed)
        return {};
    // Reached by faces with several palettes, with or without variants, and by those with one
    // palette and no variants. A single palette steps onto itself: 0 + 1 wraps to 0. An unknown or
    // absent id starts from the first.
    if (!d.customPalettes.isEmpty()) {
        int i = 0;
        if (currentFacePaletteID) {
            for (int k = 0; k < d.customPalettes.size(); ++k)
                if (d.customPalettes[k].id == *currentFacePaletteID) {
                    i = k;
                    break;
                }
        }
        const int n = int(d.customPalettes.size());
        return {ThemeStep::Field::facePalette, d.customPalettes[wrapped(static_cast<long long>(i) + delta, n)].id};
    }
    // A face with neither variants nor palettes of its own steps through the shared list of five.
    // From sky, index 4, a delta of 1 wraps to bio. An id outside the list, such as neon, counts
    // as index 0, so the same step gives mono.
    const auto& shared = FacePalette::all();
    int i = 0;
    for (int k = 0; k < shared.size(); ++k)
        if (shared[k].id == paletteID) {
            i = k;
            break;
        }
    return {ThemeStep::Field::paletteID, shared[wrapped(static_cast<long long>(i) + delta, int(shared.size()))].id};
}

// ---- Palettes -----------------------------------------------------------------

const QList<FacePalette>& FaceRegistry::braunWebPalettes()
{
    return faceTableBraunPalettes();
}

QList<FacePalette> FaceRegistry::selectablePalettes(const std::optional<QString>& faceID)
{
    if (!faceID)
        return FacePalette::all();
    // Tested before the registry is asked, so it holds whether or not the face is registered. This
    // face's palette ids are turned into variants by normalizedWidgetSelection and are not offered
    // as a choice here.
    if (*faceID == braunID)
        return {};
    const FaceType* type = find(all(), *faceID);
    // An unregistered face is offered the shared list, the same as when no face is given.
    if (!type)
        return FacePalette::all();
    switch (type->descriptor().themeBehavior) {
    case FaceThemeBehavior::global:
        return FacePalette::all();
    case FaceThemeBehavior::custom:
        return type->descriptor().customPalettes;
    case FaceThemeBehavior::fixed:
        return {};
    }
    return {};
}

std::optional<QString> FaceRegistry::normalizedPaletteID(const QString& faceID,
                                                         const std::optional<QString>& paletteID)
{
    // Only the syntax-tree face has ids to translate; for other faces the id comes back as given,
    // and an absent id stays absent. The translated ids are not themselves translated, so applying
    // this twice gives the same result as once.
    if (faceID != syntaxTreeID || !paletteID)
        return paletteID;
    if (*paletteID == QLatin1String("paper"))
        return QStringLiteral("whiteboard");
    if (*paletteID == QLatin1String("blue") || *paletteID == QLatin1String("amber") ||
        *paletteID == QLatin1String("magenta") || *paletteID == QLatin1String("phosphor"))
        return QStringLiteral("blackboard");
    return paletteID;
}

QList<FaceRegistry::PaletteRehydration> FaceRegistry::rehydratedPalettes(const QString& faceID,
                                                                         const QStringList& requestedIDs)
{
    // Braun's palettes come from their own table, because selectablePalettes returns none for that
    // face.
    const QList<FacePalette> candidates = faceID == braunID ? braunWebPalettes() : selectablePalettes(faceID);
    QList<PaletteRehydration> result;
    for (const QString& requested : requestedIDs) {
        // The wanted id is used for the search, while the requested one is kept in the result so a
        // caller can match the answer to its request. For the syntax-tree face, "paper" searches
        // for "whiteboard" but is returned beside "paper".
        const QString wanted = normalizedPaletteID(faceID, requested).value_or(requested);
        // A request without a matching palette adds nothing, so the result can be shorter than the
        // request and must not be paired with it by index. A repeated request is answered again.
        for (const FacePalette& p : candidates)
            if (p.id == wanted) {
                result.append({requested, p});
                break;
            }
    }
    return result;
}

// ---- Selections ---------------------------------------------------------------

FaceRegistry::Selection FaceRegistry::normalizedSelection(const QString& faceID,
                                                          const std::optional<QString>& variantID)
{
    // The variant passed in is dropped here, since the face id itself says which variant is meant.
    if (faceID == minimalistID)
        return {braunID, minimalistID};
    return {faceID, variantID};
}

FaceRegistry::WidgetSelection FaceRegistry::normalizedWidgetSelection(const QString& faceIDIn,
                                                                      const std::optional<QString>& variantIDIn,
                                                                      const std::optional<QString>& paletteIDIn)
{
    QString faceID = faceIDIn;
    std::optional<QString> variantID = variantIDIn;
    // Done before the lookup and the braun branch below, so that both see the rewritten face and
    // variant.
    if (faceID == minimalistID) {
        faceID = braunID;
        variantID = minimalistID;
    }
    std::optional<QString> paletteID = normalizedPaletteID(faceID, paletteIDIn);
    const FaceType* type = find(all(), faceID);

    if (faceID == braunID) {
        // A variant the face knows wins. Otherwise one of the five palette ids decides: "glass"
        // gives the glass variant and the other four give braun, so an unknown variant with
        // "paper" becomes braun. With neither, the variant stays absent.
        std::optional<QString> variant;
        // The optional is tested, not the index in it, so the first variant, at index 0, counts as
        // found. An unregistered face goes on to the palette test.
        if (type && positionOf(type->descriptor().variants, variantID))
            variant = variantID;
        else if (paletteID && braunPaletteIDs().contains(*paletteID))
            variant = *paletteID == QLatin1String("glass") ? QStringLiteral("glass") : braunID;
        // The palette is always left out for this face, as its meaning has by now gone into the
        // variant.
        return {braunID, variant, std::nullopt};
    }

    // A fixed face keeps no palette. For other faces, unregistered ones included, the translated
    // id passes through without a check that such a palette exists.
    if (type && type->descriptor().themeBehavior == FaceThemeBehavior::fixed)
        paletteID.reset();
    // An absent variant stays absent rather than becoming the first one, which resolveVariant
    // would return. A given but unknown id does become the first variant, and for a face that is
    // unregistered or has no variants it is cleared.
    if (variantID) {
        if (type && !type->descriptor().variants.isEmpty())
            variantID = resolveVariant(faceID, variantID)->id;
        else
            variantID.reset();
    }
    return {faceID, variantID, paletteID};
}

} // namespace horvex
