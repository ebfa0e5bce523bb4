#include "app/core/HttpsRequest.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace app {

QNetworkRequest httpsRequest(const QUrl& url, const std::vector<std::string>& extraCertificates) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30'000);
    if (!extraCertificates.empty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        for (const auto& pem : extraCertificates)
            ssl.addCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(pem), QSsl::Pem));
        request.setSslConfiguration(ssl);
    }
    return request;
}

}  // namespace app
