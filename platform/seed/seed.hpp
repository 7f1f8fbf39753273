#pragma once
// Demo and benchmark data for an empty database.
#include <cstdint>
#include <string>

#include "db.hpp"

namespace velmora {

// kind: "demo" (the demo users and their chats), "large" (demo plus the benchmark set), "none".
// Demo pictures are written to `files_dir`. A database that already has users is left alone.
// Throws on an unknown kind.
void seed_database(Database& db, const std::string& kind, std::int64_t now, const std::string& files_dir);

}  // namespace velmora
