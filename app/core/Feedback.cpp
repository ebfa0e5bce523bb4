/*
 * Collects facts about the application's bundle and the computer, turns them into translated text,
 * and builds two links from the bundle's data: a mailto link and a documentation page. Facts::from
 * fills the plain values, subject and mailBody render them, and feedbackMailURL percent-encodes
 * both into one link. The site address takes a shorter path, where helpPageURL serves both as the
 * builder of the page and as the test for the address. Unusable addresses give none instead of a
 * broken link.
 */
#include "app/core/Feedback.h"

#include <QSysInfo>
#include <QUrl>

#include "app/core/AppAppearance.h"
#include "platform/machine/MachineFacts.h"
#include "support/Translation.h"

namespace app {

namespace {

// `keep` lists characters left as they are besides letters, digits and "-._~". The text is encoded
// as UTF-8, so the em dash of the body becomes "%E2%80%94".
std::string encoded(const std::string& text, const char* keep = "") {
    return QUrl::toPercentEncoding(QString::fromStdString(text), QByteArray(keep)).toStdString();
}

}  // namespace

std::string Feedback::supportAddress(const platform::BundleInfo& bundle) {
    return bundle.string("SupportEmail").value_or("");
}

std::optional<std::string> Feedback::siteAddress(const platform::BundleInfo& bundle) {
    const auto site = bundle.string("SiteURL");
    // The page is built here just to test the address; the caller gets the bundle's own text.
    if (!site || !helpPageURL(*site)) return std::nullopt;
    return site;
}

Feedback::Facts Feedback::Facts::from(const platform::BundleInfo& bundle, std::string os,
                                      std::optional<std::string> model, std::optional<std::string> processor,
                                      FullDiskAccessStatus access) {
    Facts facts;
    facts.app = appDisplayName(bundle);
    facts.version = bundle.string("CFBundleShortVersionString").value_or("");
    facts.build = bundle.string("CFBundleVersion").value_or("");
    // A bundle without the key gives no value, which compares unequal to "beta".
    facts.isBeta = bundle.string("UpdateChannel") == "beta";
    facts.os = std::move(os);
    facts.model = model.value_or("");
    // An unknown processor name falls back to the architecture, such as "x86_64".
    facts.processor = processor.value_or(QSysInfo::currentCpuArchitecture().toStdString());
    facts.fullDiskAccess = access;
    return facts;
}

Feedback::Facts Feedback::Facts::current(FullDiskAccessStatus access, const platform::BundleInfo& bundle) {
    return from(bundle, QSysInfo::prettyProductName().toStdString(), platform::MachineFacts::hardwareModel(),
                platform::MachineFacts::processorName(), access);
}

std::string Feedback::Facts::mailBody() const {
    std::string body = "\n\n\n\u2014\n";
    body += isBeta ? support::trFormat("Core", "{0} {1} ({2}), beta")(app, version, build)
                   : support::trFormat("Core", "{0} {1} ({2})")(app, version, build);
    body += '\n';
    body += support::trFormat("Core", "System: {0}")(os);
    body += '\n';
    body += support::trFormat("Core", "Computer: {0}, {1}")(model, processor);
    body += '\n';
    switch (fullDiskAccess) {
        case FullDiskAccessStatus::granted:
            body += support::trText("Core", "Disk access: on");
            break;
        case FullDiskAccessStatus::denied:
            body += support::trText("Core", "Disk access: off");
            break;
        case FullDiskAccessStatus::unknown:
            body += support::trText("Core", "Disk access: unknown");
            break;
    }
    return body;
}

std::string Feedback::Facts::subject() const {
    return support::trFormat("Core", "{0} feedback ({1})")(app, version);
}

std::optional<std::string> feedbackMailURL(const std::string& address, const Feedback::Facts& facts) {
    if (address.find('@') == std::string::npos) return std::nullopt;
    // The "@" stays literal in the address, while line feeds in the body become "%0A".
    return "mailto:" + encoded(address, "@") + "?subject=" + encoded(facts.subject()) +
           "&body=" + encoded(facts.mailBody());
}

std::optional<std::string> helpPageURL(const std::string& siteAddress) {
    // Strict parsing makes a malformed address invalid, where the tolerant mode would try to
    // repair it.
    QUrl url(QString::fromStdString(siteAddress), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
    QString path = url.path();
    // The slash is added first so that "/app" becomes "/app/docs", and an empty path becomes
    // "/docs".
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    url.setPath(path + QLatin1String("docs"));
    return url.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace app
