#include "ControlCenter/SavingAtQuit.h"

#include "ControlCenter/SettingsFileNotice.h"
#include "Platform/Storage/DefaultsStore.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>


namespace horvex {

namespace {

// The changes given up by "Quit Now", named on stderr on the way out with those that are lost.
QList<DefaultsStore::WaitingChange>& givenUp()
{
    static QList<DefaultsStore::WaitingChange> changes;
    return changes;
}

// Watches the application for its request to quit, which comes before its windows close, and for
// the close of the last window, which ends the program as a quit does (the request to quit comes
// only once that window is gone, too late to say anything in it).
class UnsavedAtQuit : public QObject {
public:
    UnsavedAtQuit(std::function<bool()> quiet, std::function<void()> quitBegins, QObject* parent)
        : QObject(parent), m_quiet(std::move(quiet)), m_quitBegins(std::move(quitBegins))
    {
        m_poll.setInterval(pollMs);
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool quit = event->type() == QEvent::Quit && watched == QCoreApplication::instance();
        QWidget* closing = event->type() == QEvent::Close ? endsTheProgram(watched) : nullptr;
        if ((!quit && !closing) || m_passing)
            return false;
        if (m_quitBegins)
            m_quitBegins();
        if (m_quiet && m_quiet())
            return false;
        if (m_box) {
            // Already on its way out, saving or telling: the quit goes on from there.
            event->ignore();
            return true;
        }
        if (m_told || !DefaultsStore::hasPendingChanges())
            return false;
        QWidget* shown = closing ? closing : shownWindow();
        if (!shown)
            return false;
        // One try at once, without waiting for another program's lock: the window is not held up.
        const QList<DefaultsStore::WaitingChange> waiting = DefaultsStore::tryPendingChangesNow();
        if (waiting.isEmpty())
            return false;
        m_told = true;
        m_window = shown;
        tell(waiting);
        // Tried again and again while the window goes on, whatever it says: the program ends as
        // soon as the changes are written.
        m_poll.start();
        event->ignore();
        return true;
    }

    static constexpr int pollMs = 100;

private:
    static bool onlyBusy(const QList<DefaultsStore::WaitingChange>& waiting)
    {
        return std::all_of(waiting.begin(), waiting.end(), [](const DefaultsStore::WaitingChange& c) { return c.lockBusy; });
    }

    static bool counts(const QWidget* top)
    {
        return top->isVisible() && top->isWindow() && top->windowType() != Qt::Popup
            && top->windowType() != Qt::ToolTip && top->windowType() != Qt::Desktop;
    }

    // The window a close of which ends the program: the only one shown that stands on its own
    // (a dialog of another window does not keep the program going).
    static QWidget* endsTheProgram(QObject* watched)
    {
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow() || !counts(window) || !QGuiApplication::quitOnLastWindowClosed())
            return nullptr;
        const QWidgetList tops = QApplication::topLevelWidgets();
        const bool another = std::any_of(tops.begin(), tops.end(), [window](const QWidget* top) {
            return top != window && counts(top) && !top->parentWidget();
        });
        return another ? nullptr : window;
    }

    static QWidget* shownWindow()
    {
        QWidget* shown = QApplication::activeWindow();
        if (shown && shown->isVisible())
            return shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (counts(top))
                return top;
        return nullptr;
    }

    void showBox(const QString& name, QMessageBox::Icon icon, const QString& text, const QString& button)
    {
        auto* box = new QMessageBox(icon, QApplication::applicationDisplayName(), text, QMessageBox::NoButton, m_window);
        box->setObjectName(name);
        box->setAttribute(Qt::WA_DeleteOnClose);
        if (button.isEmpty())
            box->setDefaultButton(box->addButton(QMessageBox::Close));
        else
            box->setDefaultButton(box->addButton(button, QMessageBox::AcceptRole));
        m_box = box;
        // However it closes (its button, Escape, a window manager), the quit goes on.
        const bool saving = m_saying;
        connect(box, &QDialog::finished, this, [this, box, saving] {
            if (m_box != box)
                return;
            m_box = nullptr;
            quitNow(saving);
        });
        box->open();
    }

    // Says what waits: still saving while only another program's lock holds it back (its
    // button gives the change up), not saved when anything else does.
    void tell(const QList<DefaultsStore::WaitingChange>& waiting)
    {
        const bool busy = onlyBusy(waiting);
        if (m_box && m_saying == busy)
            return;
        if (QMessageBox* old = m_box) {
            m_box = nullptr;
            old->close();
        }
        m_saying = busy;
        const QString what = SettingsFileNotice::described(waiting);
        if (busy)
            showBox(QStringLiteral("saving-at-exit"), QMessageBox::Information,
                    QStringLiteral("Still saving: %1. Rarirad Erud quits as soon as it is saved. Quit Now gives the "
                                   "change up: it is not saved.")
                        .arg(what),
                    QStringLiteral("Quit Now"));
        else
            showBox(QStringLiteral("unsaved-at-exit"), QMessageBox::Warning,
                    QStringLiteral("Not saved: %1. One more try is made as the program ends; if that fails too, "
                                   "the change is lost.")
                        .arg(what),
                    QString());
    }

    void poll()
    {
        const QList<DefaultsStore::WaitingChange> waiting = DefaultsStore::tryPendingChangesNow();
        if (waiting.isEmpty()) {
            // Saved: the box goes, and with it the program.
            m_poll.stop();
            if (QMessageBox* box = m_box) {
                m_box = nullptr;
                box->close();
            }
            quitNow(false);
            return;
        }
        if (m_window)
            tell(waiting);
        else
            quitNow(false);
    }

    // `giveUp`: the person chose not to wait for another program's lock; what waits is dropped,
    // so nothing waits for it on the way out either.
    void quitNow(bool giveUp)
    {
        m_poll.stop();
        if (giveUp)
            givenUp().append(DefaultsStore::giveUpWaitingChanges());
        m_passing = true;
        QCoreApplication::quit();
    }

    std::function<bool()> m_quiet;
    std::function<void()> m_quitBegins;
    bool m_told = false;
    bool m_passing = false;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_box;
    bool m_saying = false; // the box shown says "still saving"
    QTimer m_poll;
};

} // namespace

void tellUnsavedBeforeQuitting(std::function<bool()> quiet, std::function<void()> quitBegins)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app)
        app->installEventFilter(new UnsavedAtQuit(std::move(quiet), std::move(quitBegins), app));
}

int finishWithoutSilentLoss(int status, const QLoggingCategory& program)
{
    for (const DefaultsStore::WaitingChange& change : givenUp() + DefaultsStore::writePendingChanges())
        qCWarning(program, "%s could not be saved and is lost (%s in %s): %s",
                     qPrintable(SettingsFileNotice::changeName(change.key)), qPrintable(change.key),
                     qPrintable(change.filePath), qPrintable(change.problem));
    return status;
}

} // namespace horvex
