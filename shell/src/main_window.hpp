// The one window "main": a fixed-size web view under the standard menus.
#pragma once

#include <QMainWindow>

#include "app_config.hpp"

class QWebEngineProfile;
class QWebEngineView;

namespace velmora {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(QWebEngineProfile* profile, const WindowConfig& config, QWidget* parent = nullptr);

    void load(const QUrl& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_menus();
    void show_about();
    bool is_zoom_input(QObject* watched, QEvent* event) const;

    QWebEngineView* view_;
};

}  // namespace velmora
