#pragma once

#include <QUrl>

namespace OrvelAppUpdater {

// Release notes come from the update server; only web pages may open from them, never a
// local file or whatever handler another scheme would start.
inline bool isWebLink(const QUrl& url)
{
    return url.isValid() && (url.scheme().compare(u"http", Qt::CaseInsensitive) == 0 ||
                             url.scheme().compare(u"https", Qt::CaseInsensitive) == 0);
}

}  // namespace OrvelAppUpdater
