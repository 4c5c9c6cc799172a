/*
 * Puts into words what went wrong with the settings files and with changes not yet written, and
 * shows it in two dismissable lines. The static functions turn the store's records into sentences
 * and touch no widget. The constructor looks at the files once and keeps what it found in
 * m_startLines. After that, notifications and the grace timer run showFileLine and showWaiting,
 * which ask the store for its state anew. Each compares its text with what it said last, so a
 * dismissed line does not come back unchanged, and fitToLines hides the whole widget when neither
 * line is shown.
 */
#include "ControlCenter/SettingsFileNotice.h"

#include "ControlCenter/AppLookAndFeel.h"
#include "Display/DisplayConfigurationSync.h"
#include "Display/QuellorModeConfiguration.h"
#include "Model/HorvexSettings.h"
#include "Platform/Storage/CloudKeyValueStore.h"
#include "Platform/NotificationCenter.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>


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
    // The stretch of 1 gives the text all the spare width, which keeps the dismiss button at the
    // right edge.
    row->addWidget(*text, 1);
    auto* dismiss = new QToolButton(line);
    dismiss->setObjectName(name + QStringLiteral("-dismiss"));
    dismiss->setText(QStringLiteral("✕"));
    dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    dismiss->setAutoRaise(true);
    row->addWidget(dismiss, 0, Qt::AlignTop);
    // This hides the line only. The constructor connects the same click again to fitToLines, and
    // since Qt runs slots in the order they were connected, the line is already hidden when the
    // widget is fitted.
    QObject::connect(dismiss, &QToolButton::clicked, line, &QWidget::hide);
    // Hidden explicitly: fitToLines asks isVisibleTo, which would count a line that nobody has
    // hidden as shown, and an empty notice would appear.
    line->hide();
    return line;
}

// "a", "a and b", "a, b and c".
QString listed(const QStringList& names)
{
    // value(0) gives an empty string for an empty list, so no names and one name share this case.
    if (names.size() < 2)
        return names.value(0);
    return QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + names.last();
}

} // namespace

QString SettingsFileNotice::described(const QList<DefaultsStore::WaitingChange>& waiting)
{
    // A list and not a map, so groups keep the order in which their problems first appear. Changes
    // A (disk full), B (locked) and C (disk full) become "A and C — disk full; B — locked".
    QList<QPair<QString, QStringList>> groups;
    for (const DefaultsStore::WaitingChange& change : waiting) {
        const QString name = SettingsFileNotice::changeName(change.key);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == change.problem; });
        if (group == groups.end()) {
            groups.append({change.problem, {}});
            // Appending may move the list's storage, so the iterator from the search is no longer
            // valid and a new one is taken for the group just added.
            group = groups.end() - 1;
        }
        // Several keys can share one name in changeName, so a name is added once per group. It can
        // still appear in two groups when its changes wait for different problems.
        if (!group->second.contains(name))
            group->second.append(name);
    }
    QStringList parts;
    for (const auto& [problem, names] : groups)
        parts.append(problem.isEmpty() ? listed(names) : QStringLiteral("%1 \u2014 %2").arg(listed(names), problem));
    return parts.join(QStringLiteral("; "));
}

QString SettingsFileNotice::message(const DefaultsStore::Inspection& inspection, const QString& path,
                                    const QString& subject)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Every state returns from inside the switch. An empty string means there is nothing to tell,
    // and the constructor removes such lines.
    switch (inspection.state) {
    case DefaultsStore::FileState::absent:
    case DefaultsStore::FileState::readable:
        return {};
    case DefaultsStore::FileState::damaged:
        // keptAs is set once the damaged file has been put aside, so this text can name where it
        // went; without it the text below speaks of what will happen at the next save.
        if (inspection.keptAs)
            return QStringLiteral("%3 could not be read (%1), so Rarirad Erud starts from the defaults. "
                                  "The damaged file was kept as %2.")
                .arg(inspection.problem, QDir::toNativeSeparators(*inspection.keptAs), subject);
        // Both marks %2 are filled with the same path. One arg call fills in all the texts
        // together, so a percent sign inside a path or a problem is not taken for another mark.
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

QString SettingsFileNotice::replacedMessage(const DefaultsStore::ReplacedFile& replaced, const QString& subject)
{
    // The optional parts bring their own leading space, so leaving one out leaves no double space
    // in the sentence.
    const QString kept = replaced.keptAs.isEmpty()
        ? QString()
        : QStringLiteral(" The damaged file was kept as %1.").arg(QDir::toNativeSeparators(replaced.keptAs));
    const QString problem = replaced.problem.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(replaced.problem);
    if (replaced.keptWhatWasHeld)
        return QStringLiteral("%1 could not be read%2 after it was changed outside Rarirad Erud, so the settings it "
                              "was using were saved in its place.%3")
            .arg(subject, problem, kept);
    return QStringLiteral("%1 could not be read%2, so it was started afresh from the defaults.%3")
        .arg(subject, problem, kept);
}

QString SettingsFileNotice::unreadMessage(const UnreadSettings& unread)
{
    // An empty keptAs means that no copy was made, and the text says so instead of naming a file.
    const QString kept = unread.keptAs.isEmpty()
        ? QStringLiteral("They could not be copied aside.")
        : QStringLiteral("Your settings as they were are kept in %1.").arg(QDir::toNativeSeparators(unread.keptAs));
    if (unread.unreadable)
        return QStringLiteral("Your settings are not in a form this version of Rarirad Erud reads, so it starts "
                              "from the defaults. %1")
            .arg(kept);
    // The verb follows the count: one member gives "that one starts", two or more give "those
    // start".
    return QStringLiteral("Some of your settings could not be read (%1), so %2 from the defaults; the rest are "
                          "as you left them. %3")
        .arg(listed(unread.members), unread.members.size() == 1 ? QStringLiteral("that one starts")
                                                                 : QStringLiteral("those start"),
             kept);
}

QString SettingsFileNotice::changeName(const QString& key)
{
    // Two keys lead to the same words here, so described names the settings once even when changes
    // to both wait.
    if (key == HorvexSettings::storageKey() || key == HorvexSettings::undecodableKey())
        return QStringLiteral("your settings");
    if (key == QuellorModeConfiguration::storageKey())
        return QStringLiteral("your Quellor Mode choice");
    if (key == DisplayConfigurationSyncController::storageKey())
        return QStringLiteral("your display settings for the TV");
    if (key == CloudKeyValueStore::chosenFolderKey())
        return QStringLiteral("your choice of synced folder");
    // Matched by its beginning, so every key under this prefix gets the same name.
    if (key.startsWith(QLatin1String("horvex.screendata")))
        return QStringLiteral("the saved weather and tide data");
    // A key without words of its own is shown as it is, so a new key is still reported, only less
    // readably.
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
    // A child widget does not paint its own background by default; without this the dark amber set
    // below would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    // A factor of 260 divides the colour's brightness by 2.6, which leaves it dark enough for
    // white text.
    pal.setColor(QPalette::Window, AppTheme::amber().darker(260));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_fileLine = noticeLine(QStringLiteral("settings-file-notice"), &m_fileText, this);
    m_saveLine = noticeLine(QStringLiteral("settings-save-notice"), &m_saveText, this);
    column->addWidget(m_fileLine);
    column->addWidget(m_saveLine);
    for (QWidget* line : {m_fileLine, m_saveLine})
        if (auto* dismiss = line->findChild<QToolButton*>())
            connect(dismiss, &QToolButton::clicked, this, [this] { fitToLines(); });

    // Each store the window reads is looked at once; what was set aside is said here, once.
    m_stores.append({store, QStringLiteral("Your settings")});
    m_startLines.append(message(store.setDamagedFileAside(), store.filePath()));
    const DefaultsStore standard = DefaultsStore::standard();
    // When both stores use the same file, looking at it again would say the same thing twice.
    if (standard.filePath() != store.filePath()) {
        const QString subject = QStringLiteral("Your synced-folder choice and service addresses");
        m_stores.append({standard, subject});
        m_startLines.append(message(standard.setDamagedFileAside(), standard.filePath(), subject));
    }
    if (const auto unread = HorvexSettings::keepUnreadAside(store))
        m_startLines.append(unreadMessage(*unread));
    // Empty lines have to go before joining: two of them joined give a lone line break, which is
    // not empty and would show a blank notice.
    m_startLines.removeAll(QString());
    showFileLine();
    // Told until the user has read it, here or in a later window.
    if (auto* dismiss = m_fileLine->findChild<QToolButton*>())
        connect(dismiss, &QToolButton::clicked, this, [this] {
            // Forgetting the start lines and the replaced files leaves showFileLine with nothing
            // to say. Clearing the label as well lets a later notice with the very same words
            // count as new.
            m_startLines.clear();
            m_fileText->clear();
            for (const auto& [shown, subject] : m_stores)
                shown.forgetDamagedFileReplaced();
        });

    m_grace.setSingleShot(true);
    connect(&m_grace, &QTimer::timeout, this, [this] { showWaiting(); });
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this, [this](const QString& name) {
        if (name == DefaultsStore::waitingChangesNotification())
            showWaiting();
        else if (name == DefaultsStore::damagedFileReplacedNotification())
            showFileLine();
    });
    // Changes may already be waiting when the window opens, so the first look does not depend on a
    // notification.
    showWaiting();
}

void SettingsFileNotice::showFileLine()
{
    // Put together afresh each time from the start lines and from what the stores report now, so a
    // later replacement changes the text and brings the line back.
    QStringList lines = m_startLines;
    for (const auto& [store, subject] : m_stores)
        if (const auto replaced = store.damagedFileReplaced())
            lines.append(replacedMessage(*replaced, subject));
    const QString text = lines.join(QLatin1Char('\n'));
    if (text.isEmpty() || text == m_fileText->text())
        return; // nothing new: a line dismissed stays dismissed
    m_fileText->setText(text);
    m_fileLine->setAccessibleName(text);
    m_fileLine->show();
    fitToLines();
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
    // Only refused changes are left, so the wait is over. Resetting the clock gives a later wait
    // its full grace.
    if (waiting.isEmpty()) {
        m_waitingSince.invalidate();
        m_grace.stop();
    } else if (!m_waitingSince.isValid()) {
        // Started at the first sight of a wait and not restarted by later notifications, so
        // repeated retries cannot push the grace further away.
        m_waitingSince.start();
    }
    // A refused change is final: it is told at once, whatever waits beside it.
    const bool onlyBusy = std::all_of(waiting.begin(), waiting.end(),
                                      [](const DefaultsStore::WaitingChange& c) { return c.lockBusy; });
    // The grace covers only a wait for a lock, and only while nothing has been told yet; otherwise
    // the text is brought up to date at once. Testing refused first also keeps elapsed from being
    // asked of a clock that was just invalidated.
    if (refused.isEmpty() && onlyBusy && m_toldWaiting.isEmpty() && m_waitingSince.elapsed() < busyGraceMs) {
        // Waits for what is left of the grace: after 1200 ms the timer is set to 1801. The extra
        // millisecond helps it land past the limit, so that showWaiting does not have to wait once
        // more.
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

// isVisible would be false for both lines while this widget itself is hidden, and it could never
// show itself again. isVisibleTo asks whether a line would show if this widget did.
void SettingsFileNotice::fitToLines() { setVisible(m_fileLine->isVisibleTo(this) || m_saveLine->isVisibleTo(this)); }

} // namespace horvex
