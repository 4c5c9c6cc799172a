// Links handed to the application from outside: any text is read as a link or
// as nothing, and a link that is read forms a URL that reads back the same.

#include "FuzzSupport.h"

#include "Model/RariradErudDeepLink.h"

#include <cstdlib>

using namespace horvex;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto link = RariradErudDeepLink::fromString(QString::fromUtf8(fuzz::bytes(data, size)));
    if (!link)
        return 0;
    if (const auto url = link->url()) {
        const auto again = RariradErudDeepLink::fromURL(*url);
        if (!again || again->faceID != link->faceID)
            std::abort();  // a link's own URL names another face
    }
    return 0;
}
