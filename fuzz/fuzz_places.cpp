// Places: the city search over whatever is typed, and a stored place read back.

#include "FuzzSupport.h"

#include "Model/CityTable.h"
#include "Model/ScreenDataJSON.h"

#include <cstdlib>

using namespace horvex;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int limit = in.ConsumeIntegralInRange<int>(0, 40);
    const QByteArray rest = QByteArray::fromStdString(in.ConsumeRemainingBytesAsString());
    const QString text = QString::fromUtf8(rest);
    (void)CityTable::normalizedForSearch(text);
    const QList<City> found = CityTable::search(text, limit);
    if (found.size() > limit)
        std::abort();  // more places than asked for
    try {
        (void)fromJSON<GeoLocation>(parseJSONData(rest));
    } catch (const Failure<DecodingError>&) {
    }
    return 0;
}
