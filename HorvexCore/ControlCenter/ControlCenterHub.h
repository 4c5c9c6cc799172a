#pragma once

#include "ControlCenter/AppLookAndFeel.h" // AppTheme, the colours the pages draw in
#include "ControlCenter/ControlCenterRoute.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QWidget>
#include <functional>

class QLabel;

namespace horvex {

// The title block of the hub.
class ControlCenterHeader : public QWidget {
    Q_OBJECT
public:
    explicit ControlCenterHeader(QWidget* parent = nullptr);
};

// The card shown while the welcome tour is on.
class WelcomeCard : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeCard(std::function<void()> onContinue, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// One large card that selects a route.
class ControlCenterRouteCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit ControlCenterRouteCard(ControlCenterRoute route, QWidget* parent = nullptr);
    ControlCenterRoute route() const { return m_route; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ControlCenterRoute m_route;
};

// The control center's start page: header, welcome card, route cards.
class ControlCenterHubPage : public QScrollArea {
    Q_OBJECT
public:
    ControlCenterHubPage(bool showWelcome, std::function<void()> onDismissWelcome,
                         std::function<void(ControlCenterRoute)> onSelectRoute, QWidget* parent = nullptr);
};

// What a route whose page is not built yet shows.
class RoutePlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit RoutePlaceholderPage(ControlCenterRoute route, QWidget* parent = nullptr);
};

} // namespace horvex
