#pragma once

#include <QDialog>

class QTextBrowser;

namespace horvex {

// The README that ships inside the program, in a window of its own, opened at one of its
// sections: the help the settings sheet links to, readable without a network.
class HelpViewer : public QDialog {
    Q_OBJECT
public:
    // `heading`: the start of the title of the section to show first; empty for the top.
    explicit HelpViewer(const QString& heading, QWidget* parent = nullptr);
    QTextBrowser* browser() const { return m_browser; }
    // The title of the section shown at the top, as opened.
    QString shownHeading() const { return m_shownHeading; }
    // The README's text as built into the program.
    static QString readme();
    // What the help shows of it: all but its set-up section, which is for the reader who has not
    // installed the program yet; a person reading the help is already running it.
    static QString helpText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTextBrowser* m_browser;
    QString m_heading;
    QString m_shownHeading;
};

} // namespace horvex
