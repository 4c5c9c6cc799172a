#pragma once

#include "Model/ClockDetailSource.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace horvex {

// The link that opens the application on one face:
// "rariraderud://face/<id>" with an optional "source" query item. Whether the id
// names a registered face is for the opener to decide.
struct RariradErudDeepLink {
    QString faceID;
    std::optional<ClockDetailSource> source;

    static RariradErudDeepLink face(const QString& faceID, std::optional<ClockDetailSource> source = std::nullopt)
    {
        return {faceID, source};
    }

    // The link's URL; absent when the parts cannot form a valid URL.
    std::optional<QUrl> url() const;

    // Parses a URL; absent unless the scheme is "rariraderud" and the host "face"
    // (either in any case) and the path names a non-empty face id. A missing or
    // unknown source only drops the source.
    static std::optional<RariradErudDeepLink> fromURL(const QUrl& url);
    // The same for text, which may be anything at all.
    static std::optional<RariradErudDeepLink> fromString(const QString& text);

    friend bool operator==(const RariradErudDeepLink&, const RariradErudDeepLink&) = default;
};

} // namespace horvex
