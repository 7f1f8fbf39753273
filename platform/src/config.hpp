/*
 * Holds the server's settings and their defaults: listen hosts and port, storage paths, seed mode,
 * allowed origins, token lifetimes and thread count.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct ServerConfig {
    std::vector<std::string> hosts;
    unsigned short port = 8470;  // 0 picks a free port (tests)
    std::string db_path = "build/run/platform.sqlite";
    std::string files_dir = "build/run/files";
    std::string codes_file = "build/run/codes.jsonl";
    std::string seed = "demo";  // demo | large | none
    // Stays empty unless set.
    std::optional<unsigned short> control_port;
    std::vector<std::string> allowed_origins = {"velmora://localhost", "http://localhost:4173",
                                                "http://localhost:5173"};
    // 900 seconds is 15 minutes.
    std::int64_t access_ttl_seconds = 900;
    // 30 × 24 × 3600 = 2,592,000 seconds, or 30 days.
    std::int64_t refresh_ttl_seconds = 30 * 24 * 3600;
    int threads = 2;
};

}  // namespace velmora
