/*
 * Checks how request paths map to entries of the fixture table and which content type each key
 * gets. The parameterized cases pin down the fallback order: the exact key, then the path plus
 * ".html", then the path plus "/index.html", then the entry document "/index.html". Unsafe paths
 * go straight to the entry document. Separate tests cover raw NUL bytes, an empty file, the entry
 * document's bytes and a table without an entry document.
 */
#include "asset_server.hpp"

#include <string>

#include <gtest/gtest.h>

#include "fixture_assets.hpp"

using velmora::content_type_for;
using velmora::fixture_assets;
using velmora::key_from_request_path;
using velmora::resolve_asset;

namespace {

// Turns a missing answer into a marker string, so EXPECT_EQ can compare and print both outcomes as
// text.
std::string answered_key(std::string_view request_path) {
    const auto* entry = resolve_asset(fixture_assets(), request_path);
    return entry ? std::string(entry->key) : std::string("<no answer>");
}

struct LookupCase {
    const char* request_path;
    const char* answered_by;
};

// Names each case by its request path in the test output.
std::ostream& operator<<(std::ostream& out, const LookupCase& c) { return out << '"' << c.request_path << '"'; }

class AssetLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(AssetLookup, AnswersWithTheFirstEntryInFallbackOrder) {
    EXPECT_EQ(answered_key(GetParam().request_path), GetParam().answered_by);
}

// For example "/docs": there is no "/docs" key and no "/docs.html", so "/docs/index.html" answers;
// "/about.html/" matches none of the three forms and falls to the entry document.
INSTANTIATE_TEST_SUITE_P(
    FallbackOrder, AssetLookup,
    testing::Values(
        // exact keys
        LookupCase{"/index.html", "/index.html"}, LookupCase{"/about.html", "/about.html"},
        LookupCase{"/assets/index-Ab12Cd34.js", "/assets/index-Ab12Cd34.js"},
        LookupCase{"/docs/index.html", "/docs/index.html"},
        // then path + ".html"
        LookupCase{"/about", "/about.html"},
        // then path + "/index.html"
        LookupCase{"/docs", "/docs/index.html"}, LookupCase{"/docs/", "/docs/index.html"},
        // then the entry document: the empty path, the root and the front end's routes
        LookupCase{"", "/index.html"}, LookupCase{"/", "/index.html"}, LookupCase{"/chats", "/index.html"},
        LookupCase{"/chats/chat/5", "/index.html"}, LookupCase{"/assets/missing.js", "/index.html"},
        LookupCase{"/about.html/", "/index.html"},
        // escapes that name a key are decoded
        LookupCase{"/name%20with%20blank.txt", "/name with blank.txt"},
        LookupCase{"/%61bout.html", "/about.html"}));

// Dot steps, encoded slashes and backslashes, NUL bytes and broken escapes are never looked up,
// even when decoding would name an existing key such as "/about.html".
INSTANTIATE_TEST_SUITE_P(
    UnsafePathsAnswerTheEntryDocument, AssetLookup,
    testing::Values(LookupCase{"/../outside.txt", "/index.html"}, LookupCase{"/..", "/index.html"},
                    LookupCase{"/docs/../about.html", "/index.html"}, LookupCase{"/./about.html", "/index.html"},
                    LookupCase{"/%2e%2e/outside.txt", "/index.html"}, LookupCase{"/.%2E/outside.txt", "/index.html"},
                    LookupCase{"/docs%2Findex.html", "/index.html"}, LookupCase{"/docs%2findex.html", "/index.html"},
                    LookupCase{"/..%2Foutside.txt", "/index.html"}, LookupCase{"/..%2foutside.txt", "/index.html"},
                    LookupCase{"/docs%5Cindex.html", "/index.html"}, LookupCase{"/..\\outside.txt", "/index.html"},
                    LookupCase{"/about.html%00", "/index.html"}, LookupCase{"/about%00.html", "/index.html"},
                    LookupCase{"/about.html%", "/index.html"}, LookupCase{"/about.html%2", "/index.html"},
                    LookupCase{"/about.html%zz", "/index.html"},
                    LookupCase{"/../../../../etc/passwd", "/index.html"}));

// The std::string literal keeps the embedded NUL, which a plain char literal would cut off at that
// byte.
TEST(AssetLookup, TreatsARawNulByteAsUnsafe) {
    using namespace std::string_literals;
    EXPECT_EQ(answered_key("/about.html\0.png"s), "/index.html");
    // key_from_request_path reports such a path as having no key at all.
    EXPECT_FALSE(key_from_request_path("/about.html\0"s).has_value());
}

TEST(AssetLookup, NamesTheEntryDocumentForTheEmptyPathAndTheRoot) {
    EXPECT_EQ(key_from_request_path(""), "/index.html");
    EXPECT_EQ(key_from_request_path("/"), "/index.html");
    // A path without a leading slash still gets one.
    EXPECT_EQ(key_from_request_path("about.html"), "/about.html");
}

// A zero-byte file is still an entry and reads back as an empty string.
TEST(AssetLookup, AnswersTheEmptyStyleSheetAsAnEmptyStyleSheet) {
    const auto* entry = resolve_asset(fixture_assets(), "/styles/dark-theme.css");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key, "/styles/dark-theme.css");
    EXPECT_EQ(entry->raw_size, 0u);
    EXPECT_EQ(fixture_assets().read(*entry), "");
    EXPECT_EQ(content_type_for(entry->key), "text/css");
}

TEST(AssetLookup, FallbackAnswersCarryTheEntryDocumentsBytes) {
    const auto& table = fixture_assets();
    const auto* entry = resolve_asset(table, "/chats/chat/5");
    ASSERT_NE(entry, nullptr);
    auto body = table.read(*entry);
    // The fallback answer is the entry document itself, recognized by text in its body.
    EXPECT_NE(body.find("entry document"), std::string::npos);
    EXPECT_EQ(content_type_for(entry->key), "text/html");
}

TEST(AssetLookup, GivesNoAnswerWhenTheTableHasNoEntryDocument) {
    // A one-byte blob and zero sizes give a valid table with a single entry and no "/index.html".
    const unsigned char blob[] = {0};
    const velmora::AssetEntry entries[] = {{"/about.html", 0, 0, 0}};
    velmora::AssetTable table(entries, blob);
    // The ".html" fallback still works and returns the address inside the caller's array.
    EXPECT_EQ(resolve_asset(table, "/about"), &entries[0]);
    // With no entry document, routes and unsafe paths get no answer.
    EXPECT_EQ(resolve_asset(table, "/chats"), nullptr);
    EXPECT_EQ(resolve_asset(table, "/../about.html"), nullptr);
}

struct TypeCase {
    const char* key;
    const char* content_type;
};

std::ostream& operator<<(std::ostream& out, const TypeCase& c) { return out << '"' << c.key << '"'; }

class ContentType : public testing::TestWithParam<TypeCase> {};

TEST_P(ContentType, FollowsTheExtension) { EXPECT_EQ(content_type_for(GetParam().key), GetParam().content_type); }

// The extension decides, case-insensitively, as "photo.JPG" shows. Only the last extension counts,
// so ".js.map" is JSON. An extension on a folder ("/dir.js/file") or an unknown extension gives
// application/octet-stream.
INSTANTIATE_TEST_SUITE_P(
    ByExtension, ContentType,
    testing::Values(TypeCase{"/index.html", "text/html"}, TypeCase{"/assets/index-Ab12Cd34.js", "text/javascript"},
                    TypeCase{"/assets/index-Ef56Gh78.css", "text/css"},
                    TypeCase{"/favicon/site.webmanifest", "application/manifest+json"},
                    TypeCase{"/favicon/browserconfig.xml", "application/xml"},
                    TypeCase{"/favicon/favicon.ico", "image/x-icon"}, TypeCase{"/images/logo-pic.svg", "image/svg+xml"},
                    TypeCase{"/images/pixel.png", "image/png"}, TypeCase{"/images/photo.JPG", "image/jpeg"},
                    TypeCase{"/images/photo.webp", "image/webp"},
                    TypeCase{"/images/onboarding/chats.webm", "video/webm"}, TypeCase{"/v.txt", "text/plain"},
                    TypeCase{"/data.json", "application/json"}, TypeCase{"/fonts/icons.woff2", "font/woff2"},
                    TypeCase{"/assets/index.js.map", "application/json"},
                    TypeCase{"/no-extension", "application/octet-stream"},
                    TypeCase{"/dir.js/file", "application/octet-stream"},
                    TypeCase{"/archive.unknown", "application/octet-stream"}));

}  // namespace
