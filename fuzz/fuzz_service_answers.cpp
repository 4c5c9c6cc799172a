// Answers of the weather, air-quality and tide services: any JSON object is read
// into a record or into nothing, never into a crash.

#include "FuzzSupport.h"

#include "Data/EphemerisService.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace horvex;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = fuzz::bytes(data, size);
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (doc.isObject()) {
        const QJsonObject root = doc.object();
        // An answer that is not usable is reported by a thrown ServiceError.
        const auto attempt = [](auto&& parse) {
            try {
                (void)parse();
            } catch (const Failure<EphemerisService::ServiceError>&) {
            }
        };
        attempt([&] { return EphemerisService::parseForecast(root); });
        attempt([&] { return EphemerisService::parseAirQuality(root); });
        attempt([&] { return EphemerisService::parseTide(root, QStringLiteral("Station")); });
    }
    // The time stamps the answers carry, read on their own.
    const QString s = QString::fromUtf8(text.left(64));
    (void)EphemerisService::parseLocalTime(s, qint64(size) * 977 - 50400);
    (void)EphemerisService::parseLocalDate(s);
    (void)EphemerisService::parseTideTime(s);
    return 0;
}
