#pragma once

// Shared pieces of the fuzz targets: one Qt application per process (offscreen,
// so fonts and painting work without a display) and the byte reader.

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace horvex::fuzz {

inline void startApplication()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own warnings about odd input would drown the fuzzer's report.
    qputenv("QT_LOGGING_RULES", "*=false");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static auto* app = new QGuiApplication(argc, argv);
    (void)app;
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Any double at all, NaN and the infinities included, from eight bytes.
inline double anyDouble(FuzzedDataProvider& in)
{
    const uint64_t bits = in.ConsumeIntegral<uint64_t>();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace horvex::fuzz
