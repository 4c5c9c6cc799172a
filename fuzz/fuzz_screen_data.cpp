// The screen-data records as JSON text: any bytes decode or fail cleanly, and a
// decoded record encodes again.

#include "FuzzSupport.h"

#include "Model/ScreenDataJSON.h"

using namespace horvex;

namespace {

template <class T> void roundTrip(const QJsonValue& value)
{
    T record;
    try {
        record = fromJSON<T>(value);
    } catch (const Failure<DecodingError>&) {
        return;
    }
    try {
        const QByteArray text = encodeJSON(record);
        (void)decodeJSON<T>(text);
    } catch (const Failure<EncodingError>&) {
    } catch (const Failure<DecodingError>&) {
        std::abort();  // what was written cannot be read back
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QJsonValue value;
    try {
        value = parseJSONData(fuzz::bytes(data, size));
    } catch (const Failure<DecodingError>&) {
        return 0;
    }
    roundTrip<ScreenData>(value);
    roundTrip<WeatherData>(value);
    roundTrip<TideData>(value);
    roundTrip<GeoLocation>(value);
    return 0;
}
