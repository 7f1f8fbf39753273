#include "app_page.hpp"

#include <QDesktopServices>
#include <QWebEngineSettings>
#include <QtDebug>

#include "origin_policy.hpp"

namespace velmora {
namespace {

Origin origin_of(const QUrl& url, QByteArray& scheme, QByteArray& host) {
    scheme = url.scheme().toUtf8();
    host = url.host().toUtf8();
    return {std::string_view(scheme.constData(), std::size_t(scheme.size())),
            std::string_view(host.constData(), std::size_t(host.size())), url.port()};
}

DeviceRequest device_request_for(QWebEnginePage::Feature feature) {
    switch (feature) {
        case QWebEnginePage::MediaAudioCapture: return DeviceRequest::microphone;
        case QWebEnginePage::MediaVideoCapture: return DeviceRequest::camera;
        case QWebEnginePage::MediaAudioVideoCapture: return DeviceRequest::camera_and_microphone;
        case QWebEnginePage::DesktopVideoCapture: return DeviceRequest::screen;
        case QWebEnginePage::DesktopAudioVideoCapture: return DeviceRequest::screen_and_audio;
        default: return DeviceRequest::other;
    }
}

// Stands in for a window the page asked for (window.open, target="_blank"): it never shows,
// it only takes the first address and hands it on.
class PopupRedirect : public QWebEnginePage {
public:
    PopupRedirect(QWebEngineProfile* profile, QWebEnginePage* opener)
        : QWebEnginePage(profile, opener), opener_(opener) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (AppPage::is_app_url(url))
            opener_->setUrl(url);
        else
            AppPage::open_outside(url);
        deleteLater();
        return false;
    }

private:
    QWebEnginePage* opener_;
};

}  // namespace

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    // Off by default in the engine; whether a page may capture is decided per request below.
    settings()->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, true);
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &AppPage::handle_feature_request);
}

bool AppPage::is_app_url(const QUrl& url) {
    QByteArray scheme, host;
    return is_app_origin(origin_of(url, scheme, host));
}

void AppPage::open_outside(const QUrl& url) {
    const QString scheme = url.scheme();
    if (scheme != u"https" && scheme != u"http" && scheme != u"mailto") {
        qWarning("velmora: not opening an address with scheme \"%s\"", qPrintable(scheme));
        return;
    }
    QDesktopServices::openUrl(url);
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
    // Frames inside the page (a payment form, a video) may show other origins; the page itself may not.
    if (!is_main_frame || is_app_url(url)) return true;
    open_outside(url);
    return false;
}

QWebEnginePage* AppPage::createWindow(WebWindowType) { return new PopupRedirect(profile(), this); }

void AppPage::handle_feature_request(const QUrl& security_origin, Feature feature) {
    QByteArray scheme, host;
    const bool granted = grants_device_request(device_request_for(feature), origin_of(security_origin, scheme, host));
    setFeaturePermission(security_origin, feature, granted ? PermissionGrantedByUser : PermissionDeniedByUser);
}

}  // namespace velmora
