#pragma once

#include "Host/SurfaceShowcase.h"
#include "Model/ClockFace.h"
#include "Model/ClockGrouping.h"
#include "Model/HorvexSettings.h"
#include "Platform/Frames/FrameSchedule.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace horvex {

class FaceGridView;

// A live, reduced-motion preview of one face with its name and blurb. Its picture is
// drawn only while it is on screen, one tile per turn of the event loop.
class FaceTile : public QAbstractButton {
    Q_OBJECT
public:
    FaceTile(const FaceDescriptor& descriptor, bool selected, FaceGridView* grid, QWidget* parent);
    const FaceDescriptor& descriptor() const { return m_descriptor; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Size of the preview for a tile width.
    QSizeF previewSize(double width) const;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    // Starts drawing the preview for the grid's current tick on a worker; returns false
    // when nothing was due or it is already being drawn.
    bool renderPreview();
    bool previewIsCurrent() const;
    bool isOnScreen() const;
    // A finished picture for the grid's tick `tick`, on the GUI thread.
    void takePreview(qint64 tick, const QImage& image);
    // The picture shown (null until the first one arrives).
    const QImage& preview() const { return m_preview; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    FaceDescriptor m_descriptor;
    bool m_selected;
    FaceGridView* m_grid;
    QImage m_preview;
    qint64 m_previewTick = -1;
    qint64 m_pendingTick = -1;
};

// One card of the surfaces section.
class SurfaceShowcaseTile : public QWidget {
    Q_OBJECT
public:
    SurfaceShowcaseTile(SurfaceShowcaseModel model, FaceGridView* grid, QWidget* parent);
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    // Starts making the card for the grid's current minute on a worker; returns false
    // when nothing was due or it is already being made.
    bool renderCard();
    bool cardIsCurrent() const;
    // A finished card for the grid's minute stamp `tick`, on the GUI thread.
    void takeCard(qint64 tick, const QImage& image);
    bool isOnScreen() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SurfaceShowcaseModel m_model;
    FaceGridView* m_grid;
    QImage m_card;
    qint64 m_cardTick = -1;
    qint64 m_pendingTick = -1;
};

// A collapsible section: a header button and content built only while open.
class LandingAccordionSection : public QWidget {
    Q_OBJECT
public:
    LandingAccordionSection(const QString& title, const QString& subtitle, const QString& countText,
                            const QString& accessibilityIdentifier, bool expanded,
                            std::function<QList<QWidget*>(QWidget* parent)> content, int minColumn, int maxColumn,
                            int spacing, QWidget* parent);
    bool isExpanded() const { return m_expanded; }
    // Opens or closes; a change while shown eases out over `revealSeconds` with a fade,
    // unless motion is reduced (here, or by the desktop).
    void setExpanded(bool expanded);
    void setReduceMotion(bool on) { m_reduceMotion = on; }
    static constexpr double revealSeconds = 0.18;
    // How far open the body is drawn, 0 to 1 (1 once opened, 0 once closed).
    double revealFraction() const { return m_revealFraction; }
    QWidget* body() const { return m_body; }
    QAbstractButton* headerButton() const { return m_header; }
    const QList<QWidget*>& items() const { return m_items; }

signals:
    void toggled();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutItems();
    // Shows the finished state of an opening or closing.
    void settle();

    QAbstractButton* m_header = nullptr;
    QWidget* m_body = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QVariantAnimation* m_reveal = nullptr;
    double m_revealFraction = 0;
    bool m_reduceMotion = false;
    bool m_expanded = false;
    std::function<QList<QWidget*>(QWidget*)> m_content;
    QList<QWidget*> m_items;
    int m_minColumn, m_maxColumn, m_spacing;
};

// The face gallery: a title with a settings button, one collapsible section per clock
// group with a tile per face, and the surfaces section. Reports a chosen face and a
// request for the settings; changes no settings itself.
class FaceGridView : public QScrollArea {
    Q_OBJECT
public:
    FaceGridView(const HorvexSettings& settings, const QString& selectedFaceID,
                 std::function<void(const QString&)> onSelect, std::function<void()> onOpenSettings,
                 QWidget* parent = nullptr);

    const HorvexSettings& settings() const { return m_settings; }
    void setSettings(const HorvexSettings& settings);
    // The screen data the previews are drawn beside: the same as every other page's, so
    // that a tile shows the weather that was measured or none, never a sample.
    const ScreenData& screenData() const { return m_screenData; }
    void setScreenData(const ScreenData& data);
    const QString& selectedFaceID() const { return m_selectedFaceID; }
    // Moves the "current" outline to another face (the face now shown elsewhere).
    void setSelectedFaceID(const QString& faceID);
    const QSet<QString>& expandedSectionIDs() const { return m_expanded; }
    void toggleSection(const QString& sectionID);
    bool isWide() const;

    // Groups with at least one registered face, in order.
    static QList<ClockGroup> visibleGroups();
    static std::optional<ClockGroup> groupContaining(const QString& faceID);

    // The instants the tiles (every second) and the cards (every minute) draw, and a stamp
    // that changes whenever they or the settings change.
    Date tileDate() const { return m_tileDate; }
    qint64 tileTick() const { return m_tileTick; }
    Date cardDate() const { return m_cardDate; }
    qint64 cardTick() const { return m_cardTick; }
    // Asks for the on-screen pictures that are due to be started on a later turn of the
    // event loop.
    void requestRender();
    // Face pictures delivered so far (for measurements).
    quint64 previewsDrawn() const { return m_previewsDrawn; }
    void notePreviewStarted() { ++m_previewsInFlight; }
    void notePreviewDrawn();

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void rebuild();
    void renderNext();
    void tick();

    HorvexSettings m_settings;
    ScreenData m_screenData;
    QString m_selectedFaceID;
    std::function<void(const QString&)> m_onSelect;
    std::function<void()> m_onOpenSettings;
    QSet<QString> m_expanded;
    QWidget* m_content = nullptr;
    bool m_wide = true;
    bool m_scrolledToSelection = false;
    // Tiles turn with the wall clock's second, cards with its minute.
    FrameSchedule m_tileSchedule;
    FrameSchedule m_cardSchedule;
    QTimer m_renderTimer;
    Date m_tileDate;
    qint64 m_tileTick = 1;
    Date m_cardDate;
    qint64 m_cardTick = 1;
    quint64 m_previewsDrawn = 0;
    int m_previewsInFlight = 0;
};

} // namespace horvex
