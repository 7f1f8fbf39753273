/*
 * Registers the app's URL scheme with the web engine and answers its requests from the asset
 * table. requestStarted refuses anything but a GET to the app host without a port, resolves the
 * encoded path to an entry, decompresses it and replies with a buffer typed by the entry's key.
 */
#include "scheme_handler.hpp"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QtDebug>

#include "app_config.hpp"
#include "asset_server.hpp"

namespace velmora {

void register_app_scheme() {
    QWebEngineUrlScheme scheme(QByteArray(app_scheme.data(), qsizetype(app_scheme.size())));
    // Host syntax gives the page a real origin (velmora://localhost), hence a secure context
    // with IndexedDB and location.hostname === "localhost".
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

AssetSchemeHandler::AssetSchemeHandler(const AssetTable& assets, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET" || url.host() != QLatin1String(app_host.data(), qsizetype(app_host.size())) ||
        url.port() != -1) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // The still-encoded path: the lookup decodes it itself so that "%2F" or "%2E%2E" cannot hide a path step.
    const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    const AssetEntry* entry = resolve_asset(assets_, std::string_view(path.constData(), std::size_t(path.size())));
    if (!entry) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Uninitialized is fine: read_into either fills all raw_size bytes or throws before the body
    // is used.
    QByteArray body(qsizetype(entry->raw_size), Qt::Uninitialized);
    try {
        assets_.read_into(*entry, std::span<char>(body.data(), std::size_t(body.size())));
    } catch (const AssetDecodeError& error) {
        // A decode failure is logged with the entry's key and answered as a failed request rather
        // than a bad body.
        qWarning("velmora: %s", error.what());
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // The buffer is parented to the job, so it is deleted with it.
    auto* device = new QBuffer(job);
    device->setData(body);
    device->open(QIODevice::ReadOnly);
    // The type follows the resolved key, so a fallback to the entry document is served as HTML.
    const auto type = content_type_for(entry->key);
    job->reply(QByteArray(type.data(), qsizetype(type.size())), device);
}

}  // namespace velmora
