// Stored display configuration records, as read from this computer's store or
// from the synced folder: any bytes are read without a crash; whatever is read
// is normalised, writes back and reads again as the same record.

#include "FuzzSupport.h"

#include "Display/DisplayConfiguration.h"
#include "Model/FacePalette.h"
#include "Model/ScreenDataJSON.h"
#include "Platform/Failure.h"

#include <cstdlib>

using namespace horvex;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    (void)DisplayConfiguration::declaredSchemaVersion(input);
    std::optional<DisplayConfiguration> read;
    try {
        read = DisplayConfiguration::decode(input);
    } catch (const Failure<DecodingError>&) {
        return 0;
    } catch (const Failure<DisplayConfigurationError>& failure) {
        if (failure.error.schemaVersion >= 1 && failure.error.schemaVersion <= DisplayConfiguration::currentSchemaVersion)
            std::abort();  // a version that is supported was refused
        return 0;
    }
    // What decoding gives is always normalised.
    if (read->schemaVersion != DisplayConfiguration::currentSchemaVersion
        || !DashboardPresetCatalog::preset(read->presetID)
        || read->workspaceID.has_value() != read->sceneID.has_value() || !read->modifiedAt.isFinite())
        std::abort();
    bool knownPalette = false;
    for (const FacePalette& p : FacePalette::all())
        knownPalette = knownPalette || p.id == read->paletteID;
    if (!knownPalette || read->normalized(std::nullopt) != *read)
        std::abort();
    try {
        if (DisplayConfiguration::decode(read->encode()) != *read)
            std::abort();  // a record that does not survive its own round trip
    } catch (...) {
        std::abort();  // what was written cannot be read back
    }
    return 0;
}
