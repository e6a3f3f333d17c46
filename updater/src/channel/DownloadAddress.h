#pragma once

#include <QString>
#include <QUrl>

namespace OrvelAppUpdater {

// The one way a manifest's download address is parsed, so that the decoder, the policy
// and the download all see the same host.
inline QUrl parseDownloadAddress(const QString& text)
{
    return QUrl(text, QUrl::StrictMode);
}

}  // namespace OrvelAppUpdater
