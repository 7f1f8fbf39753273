// The front end compiled into the executable: file path -> Brotli-compressed bytes.
// Plain C++ with no Qt types, so it is tested without a display.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora {

// One packed file. `key` is the file's path inside the front end's build folder, always
// beginning with "/"; its bytes are blob[offset, offset + compressed_size).
struct AssetEntry {
    std::string_view key;
    std::size_t offset;
    std::size_t compressed_size;
    std::size_t raw_size;
};

class AssetDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Immutable after construction, so any thread may read it at the same time.
class AssetTable {
public:
    // `entries` must be sorted by key (the packer emits them so); `blob` outlives the table.
    AssetTable(std::span<const AssetEntry> entries, const unsigned char* blob) noexcept;

    const AssetEntry* find(std::string_view key) const noexcept;
    std::span<const unsigned char> compressed(const AssetEntry& entry) const noexcept;

    // Decompresses one entry; throws AssetDecodeError when the bytes are not the Brotli
    // stream of exactly raw_size bytes the packer wrote.
    std::string read(const AssetEntry& entry) const;
    // The same into a caller's buffer of exactly entry.raw_size bytes.
    void read_into(const AssetEntry& entry, std::span<char> out) const;

    std::span<const AssetEntry> entries() const noexcept { return entries_; }
    std::size_t compressed_total() const noexcept;
    std::size_t raw_total() const noexcept;

private:
    std::span<const AssetEntry> entries_;
    const unsigned char* blob_;
};

}  // namespace velmora
