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
    // The id is one path segment: a slash in it is escaped too, or the link
    // would read back as the id's first part alone.
    url.setPath(QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(faceID)), QUrl::StrictMode);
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
