#pragma once
// Demo and benchmark data for an empty database.
#include <cstdint>
#include <string>

#include "db.hpp"

namespace velmora {

// kind: "demo" (the demo users and their data), "large" (demo plus the benchmark set), "none".
// A database that already has users is left alone. Throws on an unknown kind.
void seed_database(Database& db, const std::string& kind, std::int64_t now);

}  // namespace velmora
