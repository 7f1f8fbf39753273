// The application's configuration, fixed at build time.
#pragma once

#include <array>
#include <string_view>

namespace velmora {

struct WindowConfig {
    std::string_view label;
    std::string_view entry_document;
    std::string_view title;
    int inner_width;
    int inner_height;
    bool resizable;
    bool minimizable;
    bool closable;
    bool decorated;
    bool always_on_top;
};

struct AppConfig {
    std::string_view product_name;
    std::string_view version;
    std::string_view bundle_identifier;
    std::string_view description;
    std::string_view authors;
    // Where the packed files came from, relative to the shell's sources; the build reads it.
    std::string_view frontend_dist;
    // Served by `vite` during front-end development; the shell itself always uses the table.
    std::string_view development_url;
    std::array<std::string_view, 5> bundle_icons;
    WindowConfig main_window;
};

inline constexpr AppConfig app_config{
    .product_name = "velmora",
    .version = "2.2.17",
    .bundle_identifier = "app.velmora.desktop",
    .description = "A Qt WebEngine desktop application",
    .authors = "you",
    .frontend_dist = "../dist",
    .development_url = "http://localhost:8080",
    .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                     "icons/icon.ico"},
    .main_window =
        {
            .label = "main",
            .entry_document = "index.html",
            .title = "velmora",
            .inner_width = 415,
            .inner_height = 900,
            .resizable = false,
            .minimizable = true,
            .closable = true,
            .decorated = true,
            .always_on_top = false,
        },
};

// The web view's own origin: velmora://localhost (no port).
inline constexpr std::string_view app_scheme = "velmora";
inline constexpr std::string_view app_host = "localhost";

}  // namespace velmora
