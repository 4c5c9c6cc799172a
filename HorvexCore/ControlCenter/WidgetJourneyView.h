#pragma once

#include "Catalogs/UtilityWidgetCatalog.h"
#include "Catalogs/WidgetCatalog.h"
#include "ControlCenter/JourneyKit.h"
#include "Model/ClockWidgetKind.h"
#include "Model/HorvexSettings.h"
#include "Model/ScreenData.h"
#include "Model/WidgetTier.h"
#include "Platform/Desktop/WidgetGallery.h"

#include <QAbstractButton>
#include <functional>
#include <optional>

class QLabel;

namespace horvex {

// Where a widget is placed.
enum class WidgetPlacement { home, lock };
QString rawValue(WidgetPlacement placement);
std::optional<WidgetPlacement> fromRawValueWidgetPlacement(const QString& raw);
QString title(WidgetPlacement placement);

// A change to the settings, handed up to whoever stores them.
using SettingsMutation = std::function<void(HorvexSettings&)>;

// What the widget journey derives from the catalogues.
namespace WidgetJourney {
// The clock widget kind whose default a size sets.
ClockWidgetKind clockWidgetKind(WidgetTier tier);
// Width over height of a size's previews.
double previewAspect(WidgetTier tier);
// The narrowest column of a size's grids; the widest is half as wide again.
int minimumColumnWidth(WidgetTier tier);
// The face collection a size shows, if any.
std::optional<WidgetCollection> clockCollection(WidgetTier tier);
// The instruments a size shows, the focused one first.
QList<UtilityWidgetDescriptor> orderedUtilities(WidgetTier tier, const std::optional<QString>& focusedUtilityID);
// The size a focused instrument brings forward, if any lists it.
std::optional<int> focusTierIndex(const std::optional<QString>& focusedUtilityID);
// The desktop widget kind of a size: its clock widget, or its instrument widget.
QString desktopWidgetKind(WidgetTier tier, bool utility);
// What the page says after asking for a widget of a kind (its name, e.g. "Small Clock").
QString addStatus(WidgetGallery::Result result, const QString& widgetName);
// The mutations behind "Use for new widgets".
SettingsMutation setDefaultFace(WidgetTier tier, const QString& faceID);
SettingsMutation setDefaultUtility(WidgetTier tier, const QString& utilityID);
} // namespace WidgetJourney

// One clock or instrument card of the journey: the preview at the size's proportions,
// the name and whether it is the default for new widgets; a tap makes it the default.
class WidgetDefaultCard : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { clock, utility };
    WidgetDefaultCard(Kind kind, const QString& id, const QString& name, WidgetTier tier, PreviewClock* clock,
                      PreviewCanvas::Renderer renderer, QWidget* parent);
    const QString& id() const { return m_id; }
    bool isDefault() const { return m_default; }
    void setDefault(bool isDefault);
    QLabel* status() const { return m_status; }
    PreviewCanvas* preview() const { return m_preview; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {240, heightForWidth(240)}; }
    static int heightFor(WidgetTier tier, int width);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    Kind m_kind;
    QString m_id;
    QString m_name;
    WidgetTier m_tier;
    PreviewCanvas* m_preview;
    QLabel* m_status;
    bool m_default = false;
};

// Sizes, the clocks and instruments each offers, the defaults for new widgets and how
// to add a widget. Never stores the settings: every change goes out as a mutation.
class WidgetJourneyView : public JourneyPage {
    Q_OBJECT
public:
    WidgetJourneyView(const HorvexSettings& settings, const ScreenData& screenData,
                      std::optional<QString> focusedUtilityID, std::function<void(SettingsMutation)> onMutateSettings,
                      QWidget* parent = nullptr);

    const HorvexSettings& settings() const { return m_settings; }
    void setSettings(const HorvexSettings& settings);
    void setScreenData(const ScreenData& data);
    WidgetPlacement placement() const { return m_placement; }
    void setPlacement(WidgetPlacement placement);
    int tierIndex() const { return m_tierIndex; }
    void setTierIndex(int index);
    WidgetTier tier() const { return allWidgetTiers.at(std::size_t(m_tierIndex)); }
    PreviewClock* previewClock() const { return m_clock; }
    LazyGrid* clockGrid() const { return m_clockGrid; }
    LazyGrid* utilityGrid() const { return m_utilityGrid; }
    SetupGuide* setupGuide() const { return m_guide; }
    // How "Add to Desktop" places a widget; the desktop's own unless replaced (tests).
    void setDesktopAdder(WidgetGallery::Adder adder) { m_adder = std::move(adder); }

private:
    QWidget* addToDesktopRow(bool utility, QWidget* parent);
    void buildSizeFirstContent();
    void buildCatalogs();
    void refreshCards();

    HorvexSettings m_settings;
    ScreenData m_screenData;
    std::optional<QString> m_focusedUtilityID;
    std::function<void(SettingsMutation)> m_onMutateSettings;
    WidgetPlacement m_placement = WidgetPlacement::home;
    int m_tierIndex = 0;
    PreviewClock* m_clock;
    QWidget* m_sizeFirst = nullptr;
    QWidget* m_catalogs = nullptr;
    SegmentedControl* m_sizePicker = nullptr;
    LazyGrid* m_clockGrid = nullptr;
    LazyGrid* m_utilityGrid = nullptr;
    SetupGuide* m_guide = nullptr;
    WidgetGallery::Adder m_adder = WidgetGallery::systemAdder();
};

} // namespace horvex
