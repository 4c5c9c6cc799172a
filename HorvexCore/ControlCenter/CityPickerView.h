#pragma once

#include "Model/CityTable.h"
#include "Model/HorvexSettings.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace horvex {

// A searchable list of the built-in cities; choosing one stores it as the settings'
// location in manual mode and closes the picker.
class CityPickerView : public QWidget {
    Q_OBJECT
public:
    // `read` gives the presenter's settings; `write` hands it each change the user makes.
    CityPickerView(std::function<HorvexSettings()> read, std::function<void(const HorvexSettings::Change&)> write,
                   QWidget* parent = nullptr);

    QString query() const;
    void setQuery(const QString& query);
    // The cities listed now, in order.
    QList<City> shownCities() const { return m_cities; }
    // Whether a row shows the checkmark.
    bool isChecked(const City& city) const;
    void choose(const City& city);

signals:
    void dismissed();

protected:
    // The search field's keys: Down moves into the list, Enter chooses.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    std::function<HorvexSettings()> m_read;
    std::function<void(const HorvexSettings::Change&)> m_write;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QList<City> m_cities;
};

} // namespace horvex
