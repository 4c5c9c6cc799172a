#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace horvex {

enum class InformationCategory { weather, sunMoonAndTides, wordsAndWorld };

QString rawValue(InformationCategory category);
// Exact raw values only ("sun-moon-tides", not "sunMoonAndTides").
std::optional<InformationCategory> fromRawValueInformationCategory(const QString& raw);
// Display name ("Sun, Moon & Tides").
QString name(InformationCategory category);
const QList<InformationCategory>& allInformationCategories();

// One non-clock instrument and where else it exists.
struct InformationDescriptor {
    QString id;
    QString name;
    InformationCategory category = InformationCategory::weather;
    std::optional<QString> utilityID;
    std::optional<QString> watchWidgetKind;
    friend bool operator==(const InformationDescriptor&, const InformationDescriptor&) = default;
};

namespace InformationCatalog {

const QList<InformationDescriptor>& descriptors();
QList<InformationDescriptor> descriptors(InformationCategory category);
std::optional<InformationDescriptor> descriptor(const QString& id);
std::optional<InformationDescriptor> descriptorForUtilityID(const QString& utilityID);
std::optional<InformationDescriptor> descriptorForWatchWidgetKind(const QString& watchWidgetKind);

} // namespace InformationCatalog

} // namespace horvex
