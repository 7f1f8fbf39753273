// Time to answer one asset request for the largest script in the real table: the lookup with
// its fallback order plus Brotli decompression into a fresh buffer, as the scheme handler does.
// Prints key=value lines for scripts/bench-shell.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "asset_server.hpp"
#include "embedded_assets.hpp"

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const auto& table = velmora::embedded_assets();

    const velmora::AssetEntry* largest = nullptr;
    for (const auto& entry : table.entries())
        if (entry.key.ends_with(".js") && (!largest || entry.raw_size > largest->raw_size)) largest = &entry;
    if (!largest) {
        std::fprintf(stderr, "asset_bench: the table holds no script\n");
        return 1;
    }

    const std::string path(largest->key);
    std::vector<double> micros;
    std::size_t checksum = 0;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        const auto* entry = velmora::resolve_asset(table, path);
        std::string body = table.read(*entry);
        auto stop = std::chrono::steady_clock::now();
        checksum += body.size();
        micros.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
    }
    std::sort(micros.begin(), micros.end());
    std::printf("entries=%zu\n", table.entries().size());
    std::printf("compressed_bytes=%zu\nraw_bytes=%zu\n", table.compressed_total(), table.raw_total());
    std::printf("largest_script=%s\nlargest_script_raw=%zu\nlargest_script_compressed=%zu\n", path.c_str(),
                largest->raw_size, largest->compressed_size);
    std::printf("rounds=%d\nmedian_us=%.1f\np90_us=%.1f\nmin_us=%.1f\n", rounds, micros[micros.size() / 2],
                micros[micros.size() * 9 / 10], micros.front());
    std::printf("bytes_answered=%zu\n", checksum);
    return 0;
}
