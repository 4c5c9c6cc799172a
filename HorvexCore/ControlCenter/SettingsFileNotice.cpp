#include "ControlCenter/SettingsFileNotice.h"

#include "ControlCenter/ControlCenterHub.h"
#include "Display/DisplayConfigurationSync.h"
#include "Display/QuellorModeConfiguration.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/CloudKeyValueStore.h"
#include "Platform/NotificationCenter.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace horvex {

namespace {

// One line of text with a button that hides it.
QWidget* noticeLine(const QString& name, QLabel** text, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(name);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(14, 8, 8, 8);
    *text = new QLabel(line);
    (*text)->setObjectName(name + QStringLiteral("-text"));
    (*text)->setWordWrap(true);
    (*text)->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(*text, 1);
    auto* dismiss = new QToolButton(line);
    dismiss->setObjectName(name + QStringLiteral("-dismiss"));
    dismiss->setText(QStringLiteral("✕"));
    dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    dismiss->setAutoRaise(true);
    row->addWidget(dismiss, 0, Qt::AlignTop);
    QObject::connect(dismiss, &QToolButton::clicked, line, &QWidget::hide);
    line->hide();
    return line;
}

// "a", "a and b", "a, b and c".
QString listed(const QStringList& names)
{
    if (names.size() < 2)
        return names.value(0);
    return QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + names.last();
}

// Each waiting change named once, grouped by why it waits: "your settings — the disk is full".
QString described(const QList<DefaultsStore::WaitingChange>& waiting)
{
    QList<QPair<QString, QStringList>> groups;
    for (const DefaultsStore::WaitingChange& change : waiting) {
        const QString name = SettingsFileNotice::changeName(change.key);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == change.problem; });
        if (group == groups.end()) {
            groups.append({change.problem, {}});
            group = groups.end() - 1;
        }
        if (!group->second.contains(name))
            group->second.append(name);
    }
    QStringList parts;
    for (const auto& [problem, names] : groups)
        parts.append(problem.isEmpty() ? listed(names) : QStringLiteral("%1 \u2014 %2").arg(listed(names), problem));
    return parts.join(QStringLiteral("; "));
}

} // namespace

QString SettingsFileNotice::message(const DefaultsStore::Inspection& inspection, const QString& path,
                                    const QString& subject)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (inspection.state) {
    case DefaultsStore::FileState::absent:
    case DefaultsStore::FileState::readable:
        return {};
    case DefaultsStore::FileState::damaged:
        if (inspection.keptAs)
            return QStringLiteral("%3 could not be read (%1), so Rarirad Erud starts from the defaults. "
                                  "The damaged file was kept as %2.")
                .arg(inspection.problem, QDir::toNativeSeparators(*inspection.keptAs), subject);
        return QStringLiteral("%3 could not be read (%1), so Rarirad Erud starts from the defaults. "
                              "%2 will be kept aside as %2.corrupt before anything is saved.")
            .arg(inspection.problem, shown, subject);
    case DefaultsStore::FileState::unreadable:
        return QStringLiteral("%3 (%1) cannot be read (%2), so Rarirad Erud starts from the defaults. "
                              "It is not written over: changes made now are kept only while Rarirad Erud runs, "
                              "and are lost when it ends unless the file can be read again before then.")
            .arg(shown, inspection.problem, subject);
    }
    return {};
}

QString SettingsFileNotice::unreadMessage(const UnreadSettings& unread)
{
    const QString kept = unread.keptAs.isEmpty()
        ? QStringLiteral("They could not be copied aside.")
        : QStringLiteral("Your settings as they were are kept in %1.").arg(QDir::toNativeSeparators(unread.keptAs));
    if (unread.unreadable)
        return QStringLiteral("Your settings are not in a form this version of Rarirad Erud reads, so it starts "
                              "from the defaults. %1")
            .arg(kept);
    return QStringLiteral("Some of your settings could not be read (%1), so %2 from the defaults; the rest are "
                          "as you left them. %3")
        .arg(listed(unread.members), unread.members.size() == 1 ? QStringLiteral("that one starts")
                                                                 : QStringLiteral("those start"),
             kept);
}

QString SettingsFileNotice::changeName(const QString& key)
{
    if (key == HorvexSettings::storageKey() || key == HorvexSettings::undecodableKey())
        return QStringLiteral("your settings");
    if (key == QuellorModeConfiguration::storageKey())
        return QStringLiteral("your Quellor Mode choice");
    if (key == DisplayConfigurationSyncController::storageKey())
        return QStringLiteral("your display settings for the TV");
    if (key == CloudKeyValueStore::chosenFolderKey())
        return QStringLiteral("your choice of synced folder");
    if (key.startsWith(QLatin1String("horvex.screendata")))
        return QStringLiteral("the saved weather and tide data");
    return QStringLiteral("the setting \u201c%1\u201d").arg(key);
}

QString SettingsFileNotice::waitingMessage(const QList<DefaultsStore::WaitingChange>& waiting)
{
    if (waiting.isEmpty())
        return {};
    return QStringLiteral("Not saved yet: %1. The change is kept while Rarirad Erud runs and saved as soon as "
                          "that works; if Rarirad Erud ends before then, it is lost.")
        .arg(described(waiting));
}

QString SettingsFileNotice::refusedMessage(const QList<DefaultsStore::WaitingChange>& refused)
{
    if (refused.isEmpty())
        return {};
    return QStringLiteral("Not saved: %1.").arg(described(refused));
}

SettingsFileNotice::SettingsFileNotice(const DefaultsStore& store, QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppTheme::amber().darker(260));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* fileText = nullptr;
    m_fileLine = noticeLine(QStringLiteral("settings-file-notice"), &fileText, this);
    m_saveLine = noticeLine(QStringLiteral("settings-save-notice"), &m_saveText, this);
    column->addWidget(m_fileLine);
    column->addWidget(m_saveLine);
    for (QWidget* line : {m_fileLine, m_saveLine})
        if (auto* dismiss = line->findChild<QToolButton*>())
            connect(dismiss, &QToolButton::clicked, this, [this] { fitToLines(); });

    // Each store the window reads is looked at once; what was set aside is said here, once.
    QStringList lines{message(store.setDamagedFileAside(), store.filePath())};
    const DefaultsStore standard = DefaultsStore::standard();
    if (standard.filePath() != store.filePath())
        lines.append(message(standard.setDamagedFileAside(), standard.filePath(),
                             QStringLiteral("Your synced-folder choice and service addresses")));
    if (const auto unread = HorvexSettings::keepUnreadAside(store))
        lines.append(unreadMessage(*unread));
    lines.removeAll(QString());
    const QString text = lines.join(QLatin1Char('\n'));
    fileText->setText(text);
    m_fileLine->setAccessibleName(text);
    m_fileLine->setVisible(!text.isEmpty());

    m_grace.setSingleShot(true);
    connect(&m_grace, &QTimer::timeout, this, [this] { showWaiting(); });
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this, [this](const QString& name) {
        if (name == DefaultsStore::waitingChangesNotification())
            showWaiting();
    });
    showWaiting();
}

void SettingsFileNotice::showWaiting()
{
    const QList<DefaultsStore::WaitingChange> waiting = DefaultsStore::waitingChanges();
    const QList<DefaultsStore::WaitingChange> refused = DefaultsStore::refusedChanges();
    if (waiting.isEmpty() && refused.isEmpty()) {
        // Written: the line goes, and a later failure is a new one, told again.
        m_waitingSince.invalidate();
        m_grace.stop();
        m_toldWaiting.clear();
        m_saveLine->hide();
        fitToLines();
        return;
    }
    if (waiting.isEmpty()) {
        m_waitingSince.invalidate();
        m_grace.stop();
    } else if (!m_waitingSince.isValid()) {
        m_waitingSince.start();
    }
    // A refused change is final: it is told at once, whatever waits beside it.
    const bool onlyBusy = std::all_of(waiting.begin(), waiting.end(),
                                      [](const DefaultsStore::WaitingChange& c) { return c.lockBusy; });
    if (refused.isEmpty() && onlyBusy && m_toldWaiting.isEmpty() && m_waitingSince.elapsed() < busyGraceMs) {
        m_grace.start(int(busyGraceMs - m_waitingSince.elapsed()) + 1);
        return;
    }
    QStringList lines{refusedMessage(refused), waitingMessage(waiting)};
    lines.removeAll(QString());
    const QString text = lines.join(QLatin1Char(' '));
    if (text == m_toldWaiting)
        return; // said already (and perhaps dismissed): a retry that failed alike says nothing new
    m_toldWaiting = text;
    m_saveText->setText(text);
    m_saveLine->setAccessibleName(text);
    m_saveLine->show();
    fitToLines();
}

void SettingsFileNotice::fitToLines() { setVisible(m_fileLine->isVisibleTo(this) || m_saveLine->isVisibleTo(this)); }

namespace {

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
        if (onlyBusy(waiting)) {
            // Another program has the file for a moment: said at once, and tried again and again
            // while the window goes on; the program ends as soon as the change is written.
            m_saving.start();
            showBox(QStringLiteral("saving-at-exit"), QMessageBox::Information,
                    QStringLiteral("Still saving: %1. Rarirad Erud quits as soon as it is saved.")
                        .arg(described(waiting)),
                    QStringLiteral("Quit Now"));
            m_poll.start();
        } else {
            tellUnsaved(waiting);
        }
        event->ignore();
        return true;
    }

    // How long the window keeps trying before it tells the change as not saved, and how often.
    static constexpr int savingMs = 5000;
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
        connect(box, &QDialog::finished, this, [this, box] {
            if (m_box != box)
                return;
            m_box = nullptr;
            m_poll.stop();
            quitNow();
        });
        box->open();
    }

    void tellUnsaved(const QList<DefaultsStore::WaitingChange>& waiting)
    {
        showBox(QStringLiteral("unsaved-at-exit"), QMessageBox::Warning,
                QStringLiteral("Not saved: %1. One more try is made as the program ends; if that fails too, the "
                               "change is lost.")
                    .arg(described(waiting)),
                QString());
    }

    void poll()
    {
        const QList<DefaultsStore::WaitingChange> waiting = DefaultsStore::tryPendingChangesNow();
        if (waiting.isEmpty()) {
            // Saved: the box goes, and with it the program.
            if (m_box)
                m_box->done(QDialog::Accepted);
            return;
        }
        if (onlyBusy(waiting) && m_saving.elapsed() < savingMs)
            return;
        m_poll.stop();
        QMessageBox* saving = m_box;
        m_box = nullptr;
        if (saving)
            saving->close();
        if (m_window)
            tellUnsaved(waiting);
        else
            quitNow();
    }

    void quitNow()
    {
        m_passing = true;
        QCoreApplication::quit();
    }

    std::function<bool()> m_quiet;
    std::function<void()> m_quitBegins;
    bool m_told = false;
    bool m_passing = false;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_box;
    QTimer m_poll;
    QElapsedTimer m_saving;
};

} // namespace

void tellUnsavedBeforeQuitting(std::function<bool()> quiet, std::function<void()> quitBegins)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app)
        app->installEventFilter(new UnsavedAtQuit(std::move(quiet), std::move(quitBegins), app));
}

int finishWithoutSilentLoss(int status, const char* program)
{
    for (const DefaultsStore::WaitingChange& change : DefaultsStore::writePendingChanges())
        std::fprintf(stderr, "%s: %s could not be saved and is lost (%s in %s): %s\n", program,
                     qPrintable(SettingsFileNotice::changeName(change.key)), qPrintable(change.key),
                     qPrintable(change.filePath), qPrintable(change.problem));
    return status;
}

} // namespace horvex
