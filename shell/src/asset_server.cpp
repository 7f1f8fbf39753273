/*
 * Maps request paths to entries of the embedded asset table and picks their content type.
 * key_from_request_path decodes a path and rejects any that could leave the table, resolve_asset
 * adds the fallback order on top of it, and content_type_for looks only at the extension of the
 * key.
 */
#include "asset_server.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace velmora {
namespace {

// The value of one hexadecimal digit in either case, or -1 for any other character.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_dot_segment(std::string_view segment) { return segment == "." || segment == ".."; }

bool has_dot_segment(std::string_view path) {
    std::size_t start = 0;
    // The test is <= so the segment after the last slash is checked too: for "a/.." the segments
    // are "a" and "..", giving true.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (is_dot_segment(path.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

std::string lower_extension(std::string_view key) {
    auto slash = key.rfind('/');
    auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    auto dot = name.rfind('.');
    // A name without a dot has no extension; "/A.PNG" gives "png".
    if (dot == std::string_view::npos) return {};
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

std::optional<std::string> key_from_request_path(std::string_view encoded_path) {
    std::string key;
    key.reserve(encoded_path.size() + 1);
    for (std::size_t i = 0; i < encoded_path.size(); ++i) {
        char c = encoded_path[i];
        if (c == '%') {
            // An escape needs two more characters: "%4" at the end is rejected, and "%4G" fails
            // the digit check below.
            if (i + 2 >= encoded_path.size()) return std::nullopt;
            int high = hex_value(encoded_path[i + 1]);
            int low = hex_value(encoded_path[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            // For example "%20" gives 2*16+0 = 32, a space.
            char decoded = static_cast<char>(high * 16 + low);
            // An encoded separator would let a single segment hide a path step.
            if (decoded == '/' || decoded == '\\' || decoded == '\0') return std::nullopt;
            key.push_back(decoded);
            i += 2;
        } else {
            if (c == '\\' || c == '\0') return std::nullopt;
            key.push_back(c);
        }
    }
    // Keys always start with "/": "app.js" becomes "/app.js" and the empty path becomes "/".
    if (key.empty() || key.front() != '/') key.insert(key.begin(), '/');
    // The check runs after decoding, so "%2e%2e" is caught as "..".
    if (has_dot_segment(std::string_view(key).substr(1))) return std::nullopt;
    if (key == "/") return std::string(entry_document_key);
    return key;
}

const AssetEntry* resolve_asset(const AssetTable& table, std::string_view encoded_path) {
    auto key = key_from_request_path(encoded_path);
    // A rejected path is no error to the caller: it gets the entry document like any unknown
    // route.
    if (!key) return table.find(entry_document_key);

    // For "/about" the lookups are "/about", "/about.html", "/about/index.html" and then
    // "/index.html"; for "/docs/" the trailing slash is dropped before "/index.html" is added.
    if (auto* entry = table.find(*key)) return entry;
    if (auto* entry = table.find(*key + ".html")) return entry;
    std::string_view directory = *key;
    if (directory.ends_with('/')) directory.remove_suffix(1);
    if (auto* entry = table.find(std::string(directory) + "/index.html")) return entry;
    // Any other path is a route of the front end, which the entry document handles.
    return table.find(entry_document_key);
}

std::string_view content_type_for(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 34> types{{
        {"html", "text/html"},
        {"htm", "text/html"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"css", "text/css"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"webmanifest", "application/manifest+json"},
        {"xml", "application/xml"},
        {"txt", "text/plain"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"avif", "image/avif"},
        {"ico", "image/x-icon"},
        {"bmp", "image/bmp"},
        {"webm", "video/webm"},
        {"mp4", "video/mp4"},
        {"ogv", "video/ogg"},
        {"mp3", "audio/mpeg"},
        {"ogg", "audio/ogg"},
        {"oga", "audio/ogg"},
        {"wav", "audio/wav"},
        {"m4a", "audio/mp4"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"wasm", "application/wasm"},
        {"pdf", "application/pdf"},
        {"csv", "text/csv"},
    }};
    auto extension = lower_extension(key);
    // A linear search; the extension is already lower-cased, so "JS" matches "js", and a key with
    // no extension falls through to the default.
    for (const auto& [known, type] : types)
        if (known == extension) return type;
    return "application/octet-stream";
}

}  // namespace velmora
