#pragma once

// Straight questions to an X server about what it shows, so interface tests of the real
// programs check the pixels on screen rather than the program's own word or its own copy.

#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

namespace horvex::test {

// What one screen of the X server at `display` shows, read from its root window; only `area`
// of it when one is given. Null when the server cannot be asked.
QImage grabXScreen(const QString& display, int screen = 0, QRect area = {});

// A plain window of another client laid over part of the first screen while it lives, all of it
// `colour` (a 24-bit true-colour screen taken): taken away, it leaves the windows beneath to be
// exposed and painted again, and shows through until they are.
class XCoverWindow {
public:
    static constexpr QRgb colour = 0xffff00ff; // magenta, which no face here paints a ground with

    XCoverWindow(const QString& display, QRect area);
    ~XCoverWindow();
    XCoverWindow(const XCoverWindow&) = delete;
    XCoverWindow& operator=(const XCoverWindow&) = delete;
    bool isShown() const { return m_window != 0; }

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
    unsigned long m_window = 0;
};

} // namespace horvex::test
