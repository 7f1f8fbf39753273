/*
 * Tests the packed fixture table against the fixture folder on disk. The key set must equal the
 * folder's regular files minus the build stamp, each entry must decode to its file's bytes, values
 * must be stored compressed, lookups must be exact, and entries must be sorted. The last test
 * builds tables by hand from one Brotli stream to show that bad sizes, offsets or truncation throw
 * AssetDecodeError.
 */
#include "asset_table.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "fixture_assets.hpp"

namespace fs = std::filesystem;
using velmora::AssetDecodeError;
using velmora::AssetEntry;
using velmora::AssetTable;
using velmora::fixture_assets;

namespace {

// The fixture folder's path comes from the build as a macro.
const fs::path fixture_dir = VELMORA_FIXTURE_DIR;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Rebuilds the expected keys the way the packer names them: "/" plus the generic path relative to
// the folder, skipping paths that start with ".built".
std::set<std::string> fixture_keys() {
    std::set<std::string> keys;
    for (const auto& item : fs::recursive_directory_iterator(fixture_dir)) {
        if (!item.is_regular_file()) continue;
        auto relative = item.path().lexically_relative(fixture_dir);
        if (relative.generic_string().starts_with(".built")) continue;
        std::string key = "/";
        keys.insert(key += relative.generic_string());
    }
    return keys;
}

}  // namespace

TEST(AssetTable, HoldsExactlyTheFilesOfTheFolderExceptTheBuildStamp) {
    std::set<std::string> packed;
    for (const auto& entry : fixture_assets().entries()) packed.insert(std::string(entry.key));
    EXPECT_EQ(packed, fixture_keys());
    EXPECT_EQ(fixture_assets().find("/.built-local"), nullptr);
}

TEST(AssetTable, EveryPackedFileDecompressesToItsOriginalBytes) {
    const auto& table = fixture_assets();
    for (const auto& key : fixture_keys()) {
        SCOPED_TRACE(key);
        const AssetEntry* entry = table.find(key);
        ASSERT_NE(entry, nullptr);
        // substr(1) drops the key's leading slash, so the path joins under the fixture folder
        // instead of replacing it.
        auto original = read_file(fixture_dir / key.substr(1));
        EXPECT_EQ(entry->raw_size, original.size());
        EXPECT_EQ(table.read(*entry), original);
    }
}

TEST(AssetTable, StoresValuesCompressedNotRaw) {
    const auto& table = fixture_assets();
    const AssetEntry* script = table.find("/assets/index-Ab12Cd34.js");
    ASSERT_NE(script, nullptr);
    auto compressed = table.compressed(*script);
    std::string stored(compressed.begin(), compressed.end());
    EXPECT_NE(stored, read_file(fixture_dir / "assets/index-Ab12Cd34.js"));
    // raw_total must equal the sum of the file sizes on disk.
    EXPECT_EQ(table.raw_total(), [&] {
        std::size_t sum = 0;
        for (const auto& key : fixture_keys()) sum += fs::file_size(fixture_dir / key.substr(1));
        return sum;
    }());
}

TEST(AssetTable, FindIsExactAndCaseSensitive) {
    const auto& table = fixture_assets();
    EXPECT_NE(table.find("/index.html"), nullptr);
    EXPECT_EQ(table.find("index.html"), nullptr);
    EXPECT_EQ(table.find("/INDEX.html"), nullptr);
    EXPECT_EQ(table.find("/index.htm"), nullptr);
    EXPECT_EQ(table.find("/index.html/"), nullptr);
    EXPECT_EQ(table.find(""), nullptr);
}

TEST(AssetTable, EntriesAreSortedSoLookupCanBisect) {
    auto entries = fixture_assets().entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const AssetEntry& a, const AssetEntry& b) { return a.key < b.key; }));
}

TEST(AssetTable, RejectsACorruptValueInsteadOfAnsweringGarbage) {
    const std::string raw = "a value that is long enough to be worth compressing, compressing, compressing";
    std::string compressed(BrotliEncoderMaxCompressedSize(raw.size()), '\0');
    std::size_t compressed_size = compressed.size();
    ASSERT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                      reinterpret_cast<const uint8_t*>(raw.data()), &compressed_size,
                                      reinterpret_cast<uint8_t*>(compressed.data())));
    compressed.resize(compressed_size);
    // The blob is the compressed string itself, so every table below reads from this one stream.
    auto* blob = reinterpret_cast<const unsigned char*>(compressed.data());

    const AssetEntry good[] = {{"/a.txt", 0, compressed_size, raw.size()}};
    EXPECT_EQ(AssetTable(good, blob).read(good[0]), raw);

    // Each entry breaks one assumption: a stream cut by two bytes, a raw_size one above or one
    // below the stream's true length, or an offset of 1 that starts decoding mid-stream.
    const AssetEntry cases[] = {
        {"/truncated.txt", 0, compressed_size - 2, raw.size()},
        {"/longer-than-stored.txt", 0, compressed_size, raw.size() + 1},
        {"/shorter-than-stored.txt", 0, compressed_size, raw.size() - 1},
        {"/not-brotli.txt", 1, compressed_size - 1, raw.size()},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.key);
        // The table is built over all cases, but read uses only the given entry and the blob.
        EXPECT_THROW(AssetTable(cases, blob).read(entry), AssetDecodeError);
    }
}
