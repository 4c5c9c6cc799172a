#include "ControlCenter/SettingsFileNotice.h"

#include "ControlCenter/ControlCenterHub.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace horvex {

QString SettingsFileNotice::message(const DefaultsStore::Inspection& inspection, const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (inspection.state) {
    case DefaultsStore::FileState::absent:
    case DefaultsStore::FileState::readable:
        return {};
    case DefaultsStore::FileState::damaged:
        if (inspection.keptAs)
            return QStringLiteral("Your settings could not be read (%1), so Rarirad Erud starts from the defaults. "
                                  "The damaged file was kept as %2.")
                .arg(inspection.problem, QDir::toNativeSeparators(*inspection.keptAs));
        return QStringLiteral("Your settings could not be read (%1), so Rarirad Erud starts from the defaults. "
                              "%2 will be kept aside as %2.corrupt before anything is saved.")
            .arg(inspection.problem, shown);
    case DefaultsStore::FileState::unreadable:
        return QStringLiteral("Your settings file %1 cannot be read (%2), so Rarirad Erud starts from the defaults. "
                              "It will not be overwritten: changes are kept until it can be read.")
            .arg(shown, inspection.problem);
    }
    return {};
}

SettingsFileNotice::SettingsFileNotice(const DefaultsStore& store, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings-file-notice"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppTheme::amber().darker(260));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 8, 8);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("settings-file-notice-text"));
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1);
    auto* dismiss = new QToolButton(this);
    dismiss->setObjectName(QStringLiteral("settings-file-notice-dismiss"));
    dismiss->setText(QStringLiteral("✕"));
    dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    dismiss->setAutoRaise(true);
    row->addWidget(dismiss, 0, Qt::AlignTop);
    connect(dismiss, &QToolButton::clicked, this, &QWidget::hide);

    const QString text = message(store.setDamagedFileAside(), store.filePath());
    m_text->setText(text);
    setAccessibleName(text);
    setVisible(!text.isEmpty());
}

} // namespace horvex
