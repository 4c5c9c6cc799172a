#pragma once

#include "Model/ClockFace.h"
#include "Model/HorvexSettings.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace horvex {

class CityPickerView;

// The settings form, shown as a window-modal sheet over the window that presents it.
// Every control hands its change to the presenter at once, through `write`, as the change
// itself (this field, this entry), never as a whole record; the sheet itself stores nothing. It closes by Done, by Esc, by the window's close
// button and by its command buttons; `finished` is emitted on each of them.
class SettingsSheet : public QDialog {
    Q_OBJECT
public:
    SettingsSheet(std::function<HorvexSettings()> read, std::function<void(const HorvexSettings::Change&)> write,
                  const FaceDescriptor& descriptor, std::function<void()> onRestartTour, QWidget* parent);

    // The name shown for a language code.
    static QString languageDisplayName(const QString& code);
    // What a per-face picker shows as selected: the stored entry, else the first option, else "".
    static QString selection(const QMap<QString, QString>& map, const QString& faceID, const QStringList& options);

    void showCityPicker();
    void showForm();
    bool cityPickerShown() const;
    CityPickerView* cityPicker() const { return m_cityPicker; }
    QString currentLocationText() const;
    // Opens the README built into the program at a section (by the start of its title).
    void showHelp(const QString& heading);
    QDialog* helpViewer() const { return m_help; }
    // The folder Save for TV writes to: chosen here unless the environment names one.
    void chooseSyncedFolder();
    void setSyncedFolder(const QString& folder);

private:
    void hand(const HorvexSettings::Change& change);
    void refreshDerived();
    QWidget* buildForm(const FaceDescriptor& descriptor);
    void refreshSyncedFolder();

    std::function<HorvexSettings()> m_read;
    std::function<void(const HorvexSettings::Change&)> m_write;
    std::function<void()> m_onRestartTour;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_form = nullptr;
    CityPickerView* m_cityPicker = nullptr;
    QLabel* m_autoCaption = nullptr;
    QLabel* m_currentLocation = nullptr;
    QLabel* m_syncedFolder = nullptr;
    QPushButton* m_chooseFolder = nullptr;
    QPushButton* m_forgetFolder = nullptr;
    QPointer<QDialog> m_help;
    QList<std::function<void()>> m_refreshers;
};

} // namespace horvex
