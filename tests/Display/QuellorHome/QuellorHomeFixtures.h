#pragma once

// Small valid Quellor Home documents that tests bend into exactly the shape
// they need.

#include "Display/QuellorHome/QuellorHomeImporter.h"

#include <QJsonDocument>

namespace horvex::test {

inline QuellorHomeWidgetCapability capability(const QString& id, QList<QuellorHomeSurface> surfaces,
                                              QList<QuellorHomeRenderer> renderers, bool burnInSafe,
                                              QuellorHomeFallback fallback = QuellorHomeFallback::poster)
{
    QuellorHomeWidgetCapability c;
    c.id = id;
    c.surfaces = surfaces;
    c.renderers = renderers;
    c.burnInSafe = burnInSafe;
    c.fallback = fallback;
    return c;
}

// The four native types on every surface with both renderers, plus
//   "ticker": web only, home only, poster fallback, not burn-in safe;
//   "glow":   swift, every surface, burn-in safe, but not a native type;
//   "feed":   web only, home and display, omitted when not native.
inline QuellorHomeWidgetManifest smallManifest()
{
    using S = QuellorHomeSurface;
    using R = QuellorHomeRenderer;
    const QList<S> all{S::home, S::display, S::screensaver};
    QuellorHomeWidgetManifest m;
    m.widgets = {
        capability("master-digital", all, {R::swift, R::web}, true),
        capability("clock", all, {R::swift}, true),
        capability("weather", all, {R::web, R::swift}, true, QuellorHomeFallback::cached),
        capability("timezone", all, {R::swift}, true),
        capability("ticker", {S::home}, {R::web}, false),
        capability("glow", all, {R::swift}, true),
        capability("feed", {S::home, S::display}, {R::web}, false, QuellorHomeFallback::omit),
    };
    return m;
}

inline QuellorHomeWidgetInstance tile(const QString& id, const QString& type,
                                      QuellorHomeRect rect = {0, 0, 0.5, 0.5}, QuellorHomeJSONObject config = {})
{
    QuellorHomeWidgetInstance t;
    t.id = id;
    t.type = type;
    t.rect = rect;
    t.config = config;
    return t;
}

inline QuellorHomeLayoutVariant variant(const QString& id, QuellorHomeSurface surface, QuellorHomeAspect aspect,
                                        QList<QuellorHomeWidgetInstance> tiles)
{
    QuellorHomeLayoutVariant v;
    v.id = id;
    v.name = id;
    v.surface = surface;
    v.aspect = aspect;
    v.background = {QStringLiteral("quellor"), QStringLiteral("ambient"), 1, 0.2, 0, 1};
    v.behavior = {5, true, 0};
    v.layout = {QStringLiteral("free"), 16.0 / 9.0};
    v.tiles = tiles;
    return v;
}

// One scene "s1" with one home/wide variant "v1" holding one digital clock "t1".
inline QuellorHomeWorkspace smallWorkspace()
{
    QuellorHomeWorkspace w;
    w.id = QStringLiteral("ws");
    w.name = QStringLiteral("Small");
    w.theme = {QStringLiteral("bio"), QStringLiteral("#102030"), QStringLiteral("#5CD9FF"), QStringLiteral("#F5B441")};
    QuellorHomeScene scene;
    scene.id = QStringLiteral("s1");
    scene.name = QStringLiteral("Scene one");
    scene.variants = {variant(QStringLiteral("v1"), QuellorHomeSurface::home, QuellorHomeAspect::wide,
                              {tile(QStringLiteral("t1"), QStringLiteral("master-digital"))})};
    w.scenes = {scene};
    return w;
}

inline QByteArray bytes(const QuellorHomeWorkspace& w) { return QJsonDocument(w.toJSON()).toJson(); }
inline QByteArray bytes(const QuellorHomeWidgetManifest& m) { return QJsonDocument(m.toJSON()).toJson(); }

} // namespace horvex::test
