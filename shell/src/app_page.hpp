// The page of the main window: keeps the window on our own origin, sends every other address
// to the system browser, and answers device requests by origin.
#pragma once

#include <QWebEnginePage>

namespace velmora {

class AppPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit AppPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    static bool is_app_url(const QUrl& url);
    // Opens an address that must not load in the window in the system browser; schemes other
    // than http(s) and mailto are dropped, so the page cannot make the desktop run local files.
    static void open_outside(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void handle_feature_request(const QUrl& security_origin, Feature feature);
};

}  // namespace velmora
