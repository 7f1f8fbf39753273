// The table packed from the front end's build folder at build time.
#pragma once

#include "asset_table.hpp"

namespace velmora {
const AssetTable& embedded_assets();
}
