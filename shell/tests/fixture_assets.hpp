// The table packed from tests/fixtures/sample-dist by the same packer as the real one.
#pragma once

#include "asset_table.hpp"

namespace velmora {
const AssetTable& fixture_assets();
}
