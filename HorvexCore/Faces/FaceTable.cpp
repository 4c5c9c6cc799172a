#include "Model/FaceRegistry.h"

#include "Faces/AboutTimeFace.h"
#include "Faces/AntiGridFace.h"
#include "Faces/AsciiGlobeFace.h"
#include "Faces/AuroraFace.h"
#include "Faces/BinaryFace.h"
#include "Faces/BloomFace.h"
#include "Faces/BraunFace.h"
#include "Faces/CarouselFace.h"
#include "Faces/CipherClockFace.h"
#include "Faces/CircularCalendarFace.h"
#include "Faces/ConcentricFace.h"
#include "Faces/CosmicFace.h"
#include "Faces/DaisyClockFace.h"
#include "Faces/CrystalFace.h"
#include "Faces/DayArcFace.h"
#include "Faces/DialFace.h"
#include "Faces/DigitCascadeFace.h"
#include "Faces/ElementsFace.h"
#include "Faces/FibonacciFace.h"
#include "Faces/HexColorFace.h"
#include "Faces/KaktovikFace.h"
#include "Faces/LuminaFace.h"
#include "Faces/MayaFace.h"
#include "Faces/MeteorBounceFace.h"
#include "Faces/MeteorWarpFace.h"
#include "Faces/NeonFace.h"
#include "Faces/InkwellLedgerFace.h"
#include "Faces/MoonTrackFace.h"
#include "Faces/MyceliumFace.h"
#include "Faces/OrbitalFace.h"
#include "Faces/PlainLanguageFace.h"
#include "Faces/FlowFieldFace.h"
#include "Faces/IshiharaFace.h"
#include "Faces/LorenzFace.h"
#include "Faces/ManifoldFace.h"
#include "Faces/MarbleRunFace.h"
#include "Faces/PlanetaryHoursFace.h"
#include "Faces/PolyrhythmFace.h"
#include "Faces/QuellorSkyFace.h"
#include "Faces/ReflowFace.h"
#include "Faces/RotorFace.h"
#include "Faces/SkagenFace.h"
#include "Faces/SpaceRageConvoyFace.h"
#include "Faces/SpokenFace.h"
#include "Faces/StationMasterFace.h"
#include "Faces/SyntaxTreeFace.h"
#include "Faces/SpaceRageSortieFace.h"
#include "Faces/TideFace.h"
#include "Faces/VernierFace.h"
#include "Faces/WarpFace.h"
#include "Faces/WordClockFace.h"
#include "Faces/YearFace.h"
#include "Faces/WordWeatherFace.h"

#include <array>

namespace horvex {

namespace {

// ---- Registration ------------------------------------------------------------
//
// The table of every face, kept beside the faces so the registry's logic in
// Model/ needs no face header. One row per face at its catalogue position. A
// face joins the registry by including its header above and replacing `nullptr` in its row with
// `&makeFace<ItsFace>`: that single pointer is all the registry needs, since the
// descriptor is read from a first instance. Rows still holding `nullptr` are faces
// not built yet; they are left out of the lists, and every position (index(),
// face(at:), the groups' navigation order) keeps counting the full table, so the
// numbers do not shift as faces arrive.

constexpr std::array<FaceTableRow, FaceRegistry::catalogueSize> catalogueRows{{
    {"wordclock", &makeFace<WordClockFace>},
    {"dial", &makeFace<DialFace>},
    {"reflow", &makeFace<ReflowFace>},
    {"tide", &makeFace<TideFace>},
    {"polyrhythm", &makeFace<PolyrhythmFace>},
    {"binary", &makeFace<BinaryFace>},
    {"year", &makeFace<YearFace>},
    {"ascii-globe", &makeFace<AsciiGlobeFace>},
    {"cipher", &makeFace<CipherClockFace>},
    {"fibonacci", &makeFace<FibonacciFace>},
    {"hex-color", &makeFace<HexColorFace>},
    {"digit-cascade", &makeFace<DigitCascadeFace>},
    {"neon", &makeFace<NeonFace>},
    {"braun", &makeFace<BraunFace>},
    {"vernier", &makeFace<VernierFace>},
    {"concentric", &makeFace<ConcentricFace>},
    {"anti-grid", &makeFace<AntiGridFace>},
    {"rotor", &makeFace<RotorFace>},
    {"carousel", &makeFace<CarouselFace>},
    {"cosmic", &makeFace<CosmicFace>},
    {"circular-calendar", &makeFace<CircularCalendarFace>},
    {"lorenz", &makeFace<LorenzFace>},
    {"manifold", &makeFace<ManifoldFace>},
    {"bloom", &makeFace<BloomFace>},
    {"flow-field", &makeFace<FlowFieldFace>},
    {"spoken", &makeFace<SpokenFace>},
    {"about-time", &makeFace<AboutTimeFace>},
    {"inkwell-ledger", &makeFace<InkwellLedgerFace>},
    {"aurora", &makeFace<AuroraFace>},
    {"warp", &makeFace<WarpFace>},
    {"quellor-sky", &makeFace<QuellorSkyFace>},
    {"moon-track", &makeFace<MoonTrackFace>},
    {"planetary-hours", &makeFace<PlanetaryHoursFace>},
    {"syntax-tree", &makeFace<SyntaxTreeFace>},
    {"lumina", &makeFace<LuminaFace>},
    {"ishihara", &makeFace<IshiharaFace>},
    {"plainlanguage", &makeFace<PlainLanguageFace>},
    {"wordWeather", &makeFace<WordWeatherFace>},
    {"elements", &makeFace<ElementsFace>},
    {"day-arc", &makeFace<DayArcFace>},
    {"orbital", &makeFace<OrbitalFace>},
    {"kaktovik", &makeFace<KaktovikFace>},
    {"maya", &makeFace<MayaFace>},
    {"crystal", &makeFace<CrystalFace>},
}};

constexpr std::array<FaceTableRow, FaceRegistry::implementedCandidateCount> implementedRows{{
    {"skagen", &makeFace<SkagenFace>},
    {"station-master", &makeFace<StationMasterFace>},
    {"daisy-clock", &makeFace<DaisyClockFace>},
    {"meteor-warp", &makeFace<MeteorWarpFace>},
    {"meteor-bounce", &makeFace<MeteorBounceFace>},
    {"space-rage-sortie", &makeFace<SpaceRageSortieFace>},
    {"space-rage-convoy", &makeFace<SpaceRageConvoyFace>},
    // Finished faces that no catalogue list names: reachable by id for the
    // tools, the benchmarks and any host that asks for them, never offered.
    {"mycelium", &makeFace<MyceliumFace>},
    {"marblerun", &makeFace<MarbleRunFace>},
}};

} // namespace

// The Classic face's own palette table, which the registry reads for that face's
// widget selections.
const QList<FacePalette>& faceTableBraunPalettes()
{
    return BraunFace::webPalettes();
}

const std::array<FaceTableRow, FaceRegistry::catalogueSize>& faceCatalogueTable()
{
    return catalogueRows;
}

const std::array<FaceTableRow, FaceRegistry::implementedCandidateCount>& faceImplementedTable()
{
    return implementedRows;
}

} // namespace horvex
