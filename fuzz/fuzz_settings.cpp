// Stored settings records: any bytes are read, and whatever is read writes back
// and reads again as the same record.

#include "FuzzSupport.h"

#include "Model/HorvexSettings.h"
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
    HorvexSettings settings;
    try {
        settings = HorvexSettings::decode(fuzz::bytes(data, size));
    } catch (const Failure<SettingsDecodingError>&) {
        return 0;
    }
    const auto encoded = settings.encode();
    if (!encoded)
        return 0;
    try {
        if (!(HorvexSettings::decode(*encoded) == settings))
            std::abort();  // a record that does not survive its own round trip
    } catch (const Failure<SettingsDecodingError>&) {
        std::abort();  // what was written cannot be read back
    }
    return 0;
}
