#pragma once

#include "Catalogs/HomeUtilityModels.h"
#include "Catalogs/UtilityWidgetModels.h"
#include "Model/WidgetTier.h"
#include "Model/ScreenData.h"
#include "Model/HorvexSettings.h"
#include "Platform/Date.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

namespace horvex {

// What a card drew, for hosts and tests that need to know where things are:
// every text with its box, every symbol, chart, ring and divider.
struct CardLayout {
    struct Item {
        QString role;  // "title", "value", "detail", "label", "row-label", "row-value", "symbol",
                       // "placeholder-symbol", "placeholder-title", "placeholder-caption",
                       // "attribution", "line-chart", "bar-chart", "ring", "divider", "disc", "hour"
        QString text;  // the text drawn (after fitting), or the symbol name
        RectF rect;
        Color color;
    };
    QList<Item> items;
    RectF contentRect;  // inside the padding

    QList<Item> withRole(const QString& role) const;
    std::optional<Item> first(const QString& role) const;
    QStringList texts(const QString& role) const;
};

// One environmental instrument as a self-contained card for a widget tier,
// drawn into a graphics context like a face. A pure function of its six
// fields: it keeps no state and fetches nothing.
struct HomeUtilityWidgetView {
    QString utilityID;
    WidgetTier tier = WidgetTier::small;
    Date date;
    HorvexSettings settings;
    ScreenData data;
    SurfacePreviewRenderingMode renderingMode = SurfacePreviewRenderingMode::fullColor;

    // Draws the card filling `size`; records what it drew when asked.
    void render(GraphicsContext& context, QSizeF size, CardLayout* layout = nullptr) const;

    // The size a widget of the tier offers (points).
    static QSizeF defaultSize(WidgetTier tier);

    // The source line drawn in the bottom-trailing corner, when the utility has one.
    std::optional<QString> attributionText() const;
    // What a screen reader speaks for the whole card.
    QString accessibilityLabel() const;
    QString accessibilitySummary() const;
    QString accessibilityAttribution() const;

    // A clock time as the utilities show it: UTC or the system zone by the
    // settings, "HH:mm" unless the settings ask for a 12-hour clock.
    QString utilityTimeText(Date time) const;

    Color accentColor() const;
    // The golden-hour instrument's colour: amber, or white when accented.
    Color goldenColor() const;

    // T(x): the whole degrees of a Celsius value in the settings' unit with a
    // degree sign; "—" when the value has no sensible reading.
    QString temperatureText(double celsius) const;
    bool fahrenheit() const;
};

// The symbol of a moon phase 0...1 ("moonphase.waxing.crescent", ...).
QString moonPhaseSymbolName(double phase);

} // namespace horvex
