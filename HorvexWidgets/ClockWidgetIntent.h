#pragma once

#include "Model/ClockWidgetKind.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace horvex {

// One choice offered in a widget's configuration: the identity stored for the
// widget and the name the configuration dialog shows.
struct WidgetEntity {
    QString id;
    QString name;
    friend bool operator==(const WidgetEntity&, const WidgetEntity&) = default;
};

namespace ClockWidgetSentinels {
// "No choice of the widget's own" for the theme and the language.
const WidgetEntity& follow();   // ("__follow__", "Follow App")
// "No style of the widget's own".
const WidgetEntity& byDefault(); // ("__default__", "Default")
// The face id older configurations may hold; resolved, never offered.
const WidgetEntity& minimalist(); // ("minimalist", "Minimalist")
} // namespace ClockWidgetSentinels

// The lists behind every clock widget query. Each call reads the catalogues
// (and, for defaults, the shared settings) afresh and shares nothing mutable,
// so any thread may call them at once.
namespace ClockWidgetOptions {
// The registered faces of a collection, in collection order; only those among
// `identifiers` when given. An unknown collection gives an empty list and a
// warning in the log.
QList<WidgetEntity> faceEntities(const QString& collectionID,
                                 const std::optional<QStringList>& identifiers = std::nullopt);
// The user's default for the kind when the collection offers it, else the
// collection's first face, else "wordclock".
QString defaultFaceID(const QString& collectionID, ClockWidgetKind kind);
std::optional<WidgetEntity> defaultFaceEntity(const QString& collectionID, ClockWidgetKind kind);
QList<WidgetEntity> themeOptions(const std::optional<QString>& faceID);
QList<WidgetEntity> themeEntities(const std::optional<QString>& faceID, const QStringList& identifiers);
QList<WidgetEntity> languageOptions(const std::optional<QString>& faceID);
QList<WidgetEntity> variantOptions(const std::optional<QString>& faceID);
// The current locale's name for a language identifier, or the identifier itself.
QString languageName(const QString& identifier);
} // namespace ClockWidgetOptions

// The face choices of one clock widget size ("lockScreen" lists the lock-screen faces).
struct FaceQuery {
    ClockWidgetKind kind = ClockWidgetKind::lockScreen;

    // "compact", "standard", "showcase", "extra-large"; empty for the lock screen.
    QString collectionID() const;
    QString typeDisplayName() const; // "Face", "Compact Face", ...
    QList<WidgetEntity> suggestedEntities() const;
    QList<WidgetEntity> results() const { return suggestedEntities(); }
    QList<WidgetEntity> entities(const QStringList& identifiers) const;
    std::optional<WidgetEntity> defaultResult() const;
};

// The theme, language and style choices; each depends on the face chosen in
// the configuration being edited (absent when none is chosen).
struct ThemeQuery {
    std::optional<QString> faceID;
    static QString typeDisplayName() { return QStringLiteral("Theme"); }
    QList<WidgetEntity> suggestedEntities() const;
    QList<WidgetEntity> results() const { return suggestedEntities(); }
    QList<WidgetEntity> entities(const QStringList& identifiers) const;
    std::optional<WidgetEntity> defaultResult() const;
};

struct LanguageQuery {
    std::optional<QString> faceID;
    static QString typeDisplayName() { return QStringLiteral("Language"); }
    QList<WidgetEntity> suggestedEntities() const;
    QList<WidgetEntity> results() const { return suggestedEntities(); }
    QList<WidgetEntity> entities(const QStringList& identifiers) const;
    std::optional<WidgetEntity> defaultResult() const;
};

struct VariantQuery {
    std::optional<QString> faceID;
    static QString typeDisplayName() { return QStringLiteral("Style"); }
    QList<WidgetEntity> suggestedEntities() const;
    QList<WidgetEntity> results() const { return suggestedEntities(); }
    QList<WidgetEntity> entities(const QStringList& identifiers) const;
    std::optional<WidgetEntity> defaultResult() const;
};

// The configuration of one clock widget: the four choices as the dialog set
// them, read back as plain ids a provider can draw.
struct ClockWidgetIntent {
    ClockWidgetKind kind = ClockWidgetKind::lockScreen;
    std::optional<WidgetEntity> face;
    std::optional<WidgetEntity> theme;
    std::optional<WidgetEntity> language;
    std::optional<WidgetEntity> variant;

    QString title() const; // "Clock", "Small Clock", ...

    // A face the kind allows (or its fallback face), normalised with the style and
    // palette. A legacy "minimalist" face becomes the Classic face's Minimalist
    // style first, so a size that offers the Classic face keeps showing it.
    QString faceID() const;
    std::optional<QString> themeID() const;
    std::optional<QString> languageID() const;
    std::optional<QString> variantID() const;

    // Rebuilds a configuration from stored entity ids, resolving each through
    // its query as the configuration host does; ids that resolve to nothing are
    // left without a value.
    static ClockWidgetIntent fromIdentifiers(ClockWidgetKind kind, const std::optional<QString>& faceID,
                                             const std::optional<QString>& themeID,
                                             const std::optional<QString>& languageID,
                                             const std::optional<QString>& variantID);

    struct Selection {
        QString faceID;
        std::optional<QString> variantID;
        std::optional<QString> paletteID;
    };
    Selection selection() const;
};

} // namespace horvex
