#pragma once

#include "Platform/DefaultsStore.h"

#include <QWidget>

class QLabel;

namespace horvex {

// One line at the top of the window, shown at start when the settings file could not be used:
// a damaged one was set aside (and where it went is named), or one that cannot be read is left
// alone. Hidden when there is nothing to say, and once dismissed.
class SettingsFileNotice : public QWidget {
public:
    // Looks at the suite's file now, setting a damaged one aside.
    explicit SettingsFileNotice(const DefaultsStore& store, QWidget* parent = nullptr);

    // The line for what was found at `path`; empty when the file is fine.
    static QString message(const DefaultsStore::Inspection& inspection, const QString& path);

private:
    QLabel* m_text = nullptr;
};

} // namespace horvex
