/*
 * Shows a search field over a list of cities and turns a pick into a settings change. Each change
 * of the text runs refresh(), which searches the city table again and rebuilds m_cities and the
 * list rows in the same order; the row number is the only link between a row and its city. Clicks,
 * activation and Enter all end in choose(), which hands a change to the write callback and then
 * emits dismissed(). The checkmarks come from the read callback at the time the rows are built.
 */
#include "ControlCenter/CityPickerView.h"

#include "Platform/Surface/Symbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace horvex {

// The refresh() at the end already asks m_read about each city it lists, so `read` must be
// callable while the constructor runs.
CityPickerView::CityPickerView(std::function<HorvexSettings()> read, std::function<void(const HorvexSettings::Change&)> write,
                               QWidget* parent)
    : QWidget(parent), m_read(std::move(read)), m_write(std::move(write))
{
    setObjectName(QStringLiteral("city-picker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("Settings"), this);
    back->setObjectName(QStringLiteral("city-picker-back"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setFlat(true);
    connect(back, &QPushButton::clicked, this, &CityPickerView::dismissed);
    top->addWidget(back);
    top->addStretch(1);
    auto* title = new QLabel(QStringLiteral("City"), this);
    QFont tf = title->font();
    tf.setPixelSize(17);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    top->addWidget(title);
    top->addStretch(1);
    // As wide as the back button, so the title stands centred between two equal ends.
    top->addSpacing(back->sizeHint().width());
    column->addLayout(top);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("city-picker-search"));
    m_search->setPlaceholderText(QStringLiteral("City"));
    m_search->setAccessibleName(QStringLiteral("City"));
    m_search->setClearButtonEnabled(true);
    // Lets eventFilter() see Down and Enter before the field handles them itself.
    m_search->installEventFilter(this);
    column->addWidget(m_search);

    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("city-picker-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    QPalette ep = m_empty->palette();
    ep.setColor(QPalette::WindowText, QColor(235, 235, 245, 150));
    m_empty->setPalette(ep);
    m_empty->hide();
    // While it stands in for the list it takes the list's room and keeps to the top of it, so
    // the title and the search field stay where they were.
    column->addWidget(m_empty, 1, Qt::AlignTop);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("city-picker-list"));
    m_list->setAccessibleName(QStringLiteral("Cities"));
    m_list->setUniformItemSizes(true);
    column->addWidget(m_list, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    // Activation covers Enter pressed on a row; itemClicked below covers a single mouse click,
    // which not every style counts as activation.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int row = m_list->row(item);
        if (row >= 0 && row < m_cities.size())
            choose(m_cities.at(row));
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = m_list->row(item);
        if (row >= 0 && row < m_cities.size())
            choose(m_cities.at(row));
    });
    refresh();
}

QString CityPickerView::query() const { return m_search->text(); }

bool CityPickerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_search || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Down && m_list->count() > 0) {
        m_list->setFocus(Qt::TabFocusReason);
        // currentRow() is -1 while no row is current, and max() turns that into the first row;
        // otherwise the earlier row is kept.
        m_list->setCurrentRow(std::max(0, m_list->currentRow()));
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_cities.isEmpty()) {
        // The row moved to, else the best match at the top.
        const int row = m_list->currentRow();
        choose(m_cities.at(row >= 0 && row < m_cities.size() ? row : 0));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CityPickerView::setQuery(const QString& query) { m_search->setText(query); }

bool CityPickerView::isChecked(const City& city) const
{
    // Without a stored location no city is checked. The match is the stored label against the
    // city's name, so country and coordinates play no part.
    const HorvexSettings settings = m_read();
    return settings.location && settings.location->label == city.name;
}

void CityPickerView::refresh()
{
    m_cities = CityTable::search(m_search->text(), 40);
    // Clearing also drops the current row, so after each change of the text Enter takes the top
    // match again.
    m_list->clear();
    // An empty list says why, rather than leave a blank area.
    m_empty->setText(QStringLiteral("No cities match “%1”").arg(m_search->text().trimmed()));
    m_empty->setVisible(m_cities.isEmpty());
    m_list->setVisible(!m_cities.isEmpty());
    const QString check = Symbols::glyph(QStringLiteral("checkmark"));
    for (const City& city : m_cities) {
        auto* item = new QListWidgetItem(m_list);
        auto* row = new QWidget;
        // Lets mouse events through to the list beneath, which needs them to report a click on the
        // item.
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 4, 8, 4);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* name = new QLabel(city.name, row);
        auto* country = new QLabel(city.country, row);
        QFont cf = country->font();
        cf.setPixelSize(11);
        country->setFont(cf);
        QPalette cp = country->palette();
        cp.setColor(QPalette::WindowText, QColor(235, 235, 245, 150));
        country->setPalette(cp);
        texts->addWidget(name);
        texts->addWidget(country);
        layout->addLayout(texts);
        layout->addStretch(1);
        if (isChecked(city)) {
            auto* mark = new QLabel(check, row);
            mark->setFont(Symbols::font(20));
            mark->setObjectName(QStringLiteral("city-picker-checkmark"));
            layout->addWidget(mark);
        }
        // An item does not take its size from the widget set on it, so the size is given here. It
        // is the same for every row, as setUniformItemSizes() requires.
        item->setSizeHint(QSize(100, 46));
        // The visible text sits in child labels and the item itself has none, so a screen reader
        // gets it here as "name, country".
        item->setData(Qt::AccessibleTextRole, city.name + QStringLiteral(", ") + city.country);
        m_list->setItemWidget(item, row);
    }
}

void CityPickerView::choose(const City& city)
{
    // The location is copied into the change. `city` can be a reference into m_cities, which the
    // next refresh() replaces.
    m_write([location = city.geoLocation()](HorvexSettings& s) {
        s.location = location;
        s.locationMode = LocationMode::manual;
    });
    emit dismissed();
}

} // namespace horvex
