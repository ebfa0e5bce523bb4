#pragma once
// The request the app's own web clients (the update feed, usage statistics) send: never redirected
// to a less safe address, given up after 30 seconds of silence, trusting the extra certificates
// (PEM) a build or a test names beside the system's.

#include <QNetworkRequest>
#include <QUrl>
#include <string>
#include <vector>

namespace app {

QNetworkRequest httpsRequest(const QUrl& url, const std::vector<std::string>& extraCertificates);

}  // namespace app
