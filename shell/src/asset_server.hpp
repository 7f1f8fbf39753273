// Which table entry answers a request path, and with which content type.
// Plain C++: the Qt scheme handler only moves bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "asset_table.hpp"

namespace velmora {

inline constexpr std::string_view entry_document_key = "/index.html";

// Percent-decodes a request path as it appears in the URL and returns the table key it names,
// or nothing when the path could step out of the table: "." or ".." segments, encoded "/" or
// "\", backslashes, NUL bytes, malformed escapes. The empty path and "/" name the entry document.
std::optional<std::string> key_from_request_path(std::string_view encoded_path);

// The entry that answers the path, trying in turn the path, the path + ".html", the path +
// "/index.html" and the entry document; an unsafe path answers the entry document. Null only
// when the table has no entry document.
const AssetEntry* resolve_asset(const AssetTable& table, std::string_view encoded_path);

// The MIME type for a key, from its extension; application/octet-stream when unknown.
std::string_view content_type_for(std::string_view key);

}  // namespace velmora
