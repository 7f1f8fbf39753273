// Serves velmora://localhost/ from the asset table. Knows nothing of windows.
#pragma once

#include <QWebEngineUrlSchemeHandler>

#include "asset_table.hpp"

namespace velmora {

// Registers the scheme with the web engine; must run before the application object exists.
void register_app_scheme();

class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    explicit AssetSchemeHandler(const AssetTable& assets, QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    const AssetTable& assets_;
};

}  // namespace velmora
