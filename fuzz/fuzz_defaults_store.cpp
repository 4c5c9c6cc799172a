// A damaged suite file: whatever bytes the shared suite's file holds, every
// reader of it (the store itself, the settings and the screen-data cache) gets
// a value or nothing, and the store can still be written afterwards.

#include "FuzzSupport.h"

#include "Data/ScreenDataCache.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace horvex;

namespace {

QTemporaryDir* configHome = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The store lives under a private XDG_CONFIG_HOME, never the user's own.
    configHome = new QTemporaryDir;
    if (!configHome->isValid())
        std::abort();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome->path()));
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The suite the settings and the screen-data cache share.
    const auto suite = DefaultsStore::suite(HorvexSettings::appGroupID());
    if (!suite)
        std::abort();
    const DefaultsStore& store = *suite;
    // A fresh folder each time: a damaged file is set aside beside it, and
    // those copies would pile up.
    QDir(DefaultsStore::directoryPath()).removeRecursively();
    QDir().mkpath(DefaultsStore::directoryPath());
    {
        QFile file(store.filePath());
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    for (const QString& key : store.keys()) {
        (void)store.data(key);
        (void)store.string(key);
        (void)store.number(key);
        (void)store.boolValue(key);
    }
    (void)store.dictionaryRepresentation();
    (void)HorvexSettings::load(store);
    (void)ScreenDataCache::load();
    (void)ScreenDataCache::loadWeather();
    (void)ScreenDataCache::loadTide();
    (void)ScreenDataCache::cacheAge();
    // Still writable, and what is written reads back.
    if (!store.set(QStringLiteral("kept"), QStringLiteral("fuzz.check")))
        std::abort();
    if (store.string(QStringLiteral("fuzz.check")) != QStringLiteral("kept"))
        std::abort();
    return 0;
}
