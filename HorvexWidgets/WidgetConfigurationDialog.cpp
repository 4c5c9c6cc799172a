/*
 * Builds a form of combo boxes from a widget's placement and reads the picked entity ids back out
 * of them. Each box is registered in one map by its key, which serves both the refilling and the
 * final result. For a clock, the face must be selected before the other three lists are filled,
 * because their queries take the chosen face. Nothing is applied to the widget here; the caller
 * reads the result once the dialog is accepted.
 */
#include "WidgetConfigurationDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace horvex {

namespace {

// Selects by id in three steps: the wanted id, else the fallback, else the first row. If "b" is
// wanted but not listed and the fallback "c" sits in row 2, row 2 is selected. Signals are blocked
// because clearing and adding items also change the current index, which must not pass for a
// user's choice.
void fill(QComboBox* combo, const QList<WidgetEntity>& entities, const std::optional<QString>& wanted,
          const std::optional<WidgetEntity>& fallback)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const WidgetEntity& e : entities)
        combo->addItem(e.name, e.id);
    int index = wanted ? combo->findData(*wanted) : -1;
    if (index < 0 && fallback)
        index = combo->findData(fallback->id);
    // On an empty list row 0 does not exist, so the box keeps no current item and its id reads as
    // empty.
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

// Tells a missing key from a stored empty value, which QMap::value alone would both return as an
// empty string.
std::optional<QString> stored(const QMap<QString, QString>& map, const QString& key)
{
    if (!map.contains(key))
        return std::nullopt;
    return map.value(key);
}

} // namespace

WidgetConfigurationDialog::WidgetConfigurationDialog(const WidgetPlacement& placement, QWidget* parent)
    : QDialog(parent), m_placement(placement)
{
    setObjectName(QStringLiteral("widget-configuration"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const auto descriptor = placement.descriptor();
    // A kind without a descriptor is edited as a clock, in line with WidgetContent, which falls
    // back to the first clock.
    const bool isClock = !descriptor || descriptor->isClock;

    if (isClock) {
        const ClockWidgetIntent intent = placement.clockIntent();
        setWindowTitle(intent.title());
        // All four boxes must be registered before fillDependentLists runs, since it fetches three
        // of them from the map and fills them unchecked.
        QComboBox* face = addCombo(form, QStringLiteral("face"), QStringLiteral("Face"));
        addCombo(form, QStringLiteral("theme"), QStringLiteral("Theme"));
        addCombo(form, QStringLiteral("language"), QStringLiteral("Language"));
        addCombo(form, QStringLiteral("variant"), QStringLiteral("Style"));

        const FaceQuery query{intent.kind};
        QList<WidgetEntity> faces = query.suggestedEntities();
        // A stored face the list no longer offers (an older configuration's) stays
        // selectable, so opening the dialog changes nothing by itself.
        if (intent.face && !faces.contains(*intent.face))
            faces.append(*intent.face);
        fill(face, faces, intent.face ? std::optional<QString>(intent.face->id) : std::nullopt, query.defaultResult());
        fillDependentLists(placement.configuration);
        connect(face, &QComboBox::currentIndexChanged, this, [this] {
            // The current picks are collected before any list is replaced. A theme the new face
            // also offers therefore stays selected, and one it lacks gives way to the new default.
            fillDependentLists({{QStringLiteral("theme"), currentID(QStringLiteral("theme"))},
                                {QStringLiteral("language"), currentID(QStringLiteral("language"))},
                                {QStringLiteral("variant"), currentID(QStringLiteral("variant"))}});
        });
    } else {
        const UtilityWidgetIntent intent = placement.utilityIntent();
        setWindowTitle(intent.title());
        QComboBox* utility = addCombo(form, QStringLiteral("utility"), QStringLiteral("Utility"));
        const UtilityQuery query{intent.collectionID};
        fill(utility, query.suggestedEntities(), stored(placement.configuration, QStringLiteral("utility")),
             query.defaultResult());
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("config-buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QComboBox* WidgetConfigurationDialog::addCombo(QFormLayout* form, const QString& key, const QString& title)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("config-") + key);
    combo->setAccessibleName(title);
    combo->setMinimumContentsLength(18);
    form->addRow(title, combo);
    // The map does not own the boxes; they are children of the dialog and live as long as it does.
    m_combos.insert(key, combo);
    return combo;
}

QString WidgetConfigurationDialog::currentID(const QString& key) const
{
    const QComboBox* combo = m_combos.value(key);
    return combo ? combo->currentData().toString() : QString();
}

void WidgetConfigurationDialog::fillDependentLists(const QMap<QString, QString>& wanted)
{
    const QString faceID = currentID(QStringLiteral("face"));
    // An empty id becomes "no face", so the queries are not asked about a face with an empty name.
    const std::optional<QString> face = faceID.isEmpty() ? std::nullopt : std::optional<QString>(faceID);
    const ThemeQuery themes{face};
    const LanguageQuery languages{face};
    const VariantQuery variants{face};
    fill(m_combos.value(QStringLiteral("theme")), themes.suggestedEntities(), stored(wanted, QStringLiteral("theme")),
         themes.defaultResult());
    fill(m_combos.value(QStringLiteral("language")), languages.suggestedEntities(),
         stored(wanted, QStringLiteral("language")), languages.defaultResult());
    fill(m_combos.value(QStringLiteral("variant")), variants.suggestedEntities(),
         stored(wanted, QStringLiteral("variant")), variants.defaultResult());
}

QMap<QString, QString> WidgetConfigurationDialog::configuration() const
{
    QMap<QString, QString> result;
    for (auto it = m_combos.begin(); it != m_combos.end(); ++it) {
        const QString id = it.value()->currentData().toString();
        // A box with nothing selected leaves its key out, which stored() later reads as no choice
        // made.
        if (!id.isEmpty())
            result.insert(it.key(), id);
    }
    return result;
}

} // namespace horvex
