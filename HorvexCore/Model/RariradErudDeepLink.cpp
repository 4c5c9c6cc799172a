#include "Model/RariradErudDeepLink.h"

#include <QUrlQuery>

namespace horvex {

namespace {
const QString scheme = QStringLiteral("rariraderud");
const QString host = QStringLiteral("face");
const QString sourceItem = QStringLiteral("source");
} // namespace

std::optional<QUrl> RariradErudDeepLink::url() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    // Decoded mode: the id is taken literally and whatever needs escaping is escaped.
    url.setPath(QLatin1Char('/') + faceID, QUrl::DecodedMode);
    if (source) {
        QUrlQuery query;
        query.addQueryItem(sourceItem, rawValue(*source));
        url.setQuery(query);
    }
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<RariradErudDeepLink> RariradErudDeepLink::fromURL(const QUrl& url)
{
    if (!url.isValid() || url.scheme().toLower() != scheme)
        return std::nullopt;
    const QString urlHost = url.host(QUrl::FullyDecoded);
    if (urlHost.isEmpty() || urlHost.toLower() != host)
        return std::nullopt;

    // Components are split on the raw path and decoded one by one, so an escaped
    // slash stays inside its component; empty components (a doubled slash) do not count.
    const QStringList components =
        url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty())
        return std::nullopt;
    const QString id = QUrl::fromPercentEncoding(components.first().toUtf8());
    if (id.isEmpty())
        return std::nullopt;

    RariradErudDeepLink link{id, std::nullopt};
    if (url.hasQuery()) {
        const QUrlQuery query(url);
        for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
            if (item.first != sourceItem)
                continue;
            link.source = fromRawValueClockDetailSource(item.second);
            break;  // only the first "source" item counts
        }
    }
    return link;
}

std::optional<RariradErudDeepLink> RariradErudDeepLink::fromString(const QString& text)
{
    return fromURL(QUrl(text, QUrl::StrictMode));
}

} // namespace horvex
