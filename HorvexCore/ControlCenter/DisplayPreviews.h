#pragma once

#include "Display/DashboardPreset.h"
#include "Model/HorvexSettings.h"
#include "Model/ScreenData.h"
#include "Platform/Date.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace horvex {

class GraphicsContext;

// The pictures of the TV & Displays journey's cards.

// An After Dark scene on black: the global palette only, no style or language of its own,
// moving unless reduce motion is on. Any face the registry can make for a display draws;
// an unknown one draws the word clock.
void drawAfterDarkPreview(GraphicsContext& context, QSizeF size, const QString& faceID, const HorvexSettings& settings,
                          const ScreenData& data, bool reduceMotion, Date date);
QImage renderAfterDarkPreview(const QString& faceID, const HorvexSettings& settings, const ScreenData& data,
                              bool reduceMotion, Date date, QSize pixels, double devicePixelRatio);

// A dashboard preset's board for a date: the board as a display shows it, laid out at
// `naturalBoardWidth` points wide (or the thumbnail's own width when wider) and drawn at
// the thumbnail's size.
inline constexpr double naturalBoardWidth = 1280;
QImage renderDashboardPreview(const DashboardPreset& preset, const HorvexSettings& settings, const ScreenData& data,
                              Date date, QSize pixels, double devicePixelRatio);

// The first scene of the built-in Quellor Home workspace, read-only.
struct QuellorHomePreview {
    QString workspaceID;
    QString workspaceName;
    QString sceneID;
    QString sceneName;
    // Nothing when the built-in workspace cannot be loaded or has no scene.
    static std::optional<QuellorHomePreview> load();
    QImage render(const HorvexSettings& settings, const ScreenData& data, Date date, QSize pixels,
                  double devicePixelRatio) const;
};

} // namespace horvex
