#pragma once

#include "WidgetPlacements.h"

#include <QDialog>
#include <QMap>
#include <QString>

class QComboBox;
class QFormLayout;

namespace horvex {

// Edits one widget's choices with the lists its queries give: a clock's face,
// theme, language and style, or a utility widget's utility. The theme, language
// and style lists are asked for again whenever the face changes.
class WidgetConfigurationDialog : public QDialog {
    Q_OBJECT
public:
    explicit WidgetConfigurationDialog(const WidgetPlacement& placement, QWidget* parent = nullptr);

    // The choices as entity ids, keyed "face", "theme", "language", "variant" or "utility".
    QMap<QString, QString> configuration() const;

private:
    QComboBox* addCombo(QFormLayout* form, const QString& key, const QString& title);
    void fillDependentLists(const QMap<QString, QString>& wanted);
    QString currentID(const QString& key) const;

    WidgetPlacement m_placement;
    QMap<QString, QComboBox*> m_combos;
};

} // namespace horvex
