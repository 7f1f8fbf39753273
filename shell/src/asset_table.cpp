/*
 * Looks up packed files by key and decompresses them. find bisects the sorted entries, and
 * compressed slices the shared blob by an entry's offset and size. read and read_into run one
 * Brotli decode whose output must fill exactly raw_size bytes. The two totals add up the sizes
 * over all entries.
 */
#include "asset_table.hpp"

#include <algorithm>
#include <numeric>

#include <brotli/decode.h>

namespace velmora {

AssetTable::AssetTable(std::span<const AssetEntry> entries, const unsigned char* blob) noexcept
    : entries_(entries), blob_(blob) {}

const AssetEntry* AssetTable::find(std::string_view key) const noexcept {
    // Needs entries_ sorted by key; the lambda compares an entry's key with the searched key, so
    // the first entry not less than it is the only candidate.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const AssetEntry& entry, std::string_view k) { return entry.key < k; });
    // Landing past the end or on a larger key means the key is absent.
    if (it == entries_.end() || it->key != key) return nullptr;
    return &*it;
}

std::span<const unsigned char> AssetTable::compressed(const AssetEntry& entry) const noexcept {
    return {blob_ + entry.offset, entry.compressed_size};
}

std::string AssetTable::read(const AssetEntry& entry) const {
    std::string bytes(entry.raw_size, '\0');
    read_into(entry, bytes);
    return bytes;
}

void AssetTable::read_into(const AssetEntry& entry, std::span<char> out) const {
    auto fail = [&] {
        throw AssetDecodeError("asset " + std::string(entry.key) + " is not a valid Brotli stream of " +
                               std::to_string(entry.raw_size) + " bytes");
    };
    // Checked before decoding, so a buffer of the wrong size raises the same error as a bad
    // stream.
    if (out.size() != entry.raw_size) fail();
    // The raw size is known, so one call decodes straight into the answer's buffer.
    std::size_t decoded_size = out.size();
    auto input = compressed(entry);
    auto result = BrotliDecoderDecompress(input.size(), input.data(), &decoded_size,
                                          reinterpret_cast<uint8_t*>(out.data()));
    // A stream cut short or too long for the buffer is not a success; a stream that ends before
    // filling the buffer succeeds with a smaller decoded_size, which the second test catches.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry.raw_size) fail();
}

std::size_t AssetTable::compressed_total() const noexcept {
    return std::accumulate(entries_.begin(), entries_.end(), std::size_t{0},
                           [](std::size_t sum, const AssetEntry& e) { return sum + e.compressed_size; });
}

std::size_t AssetTable::raw_total() const noexcept {
    return std::accumulate(entries_.begin(), entries_.end(), std::size_t{0},
                           [](std::size_t sum, const AssetEntry& e) { return sum + e.raw_size; });
}

}  // namespace velmora
