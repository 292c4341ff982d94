#include "tabletop_core/maps/asset_key.h"

#include <ostream>

namespace tabletop {

std::ostream& operator<<(std::ostream& out, const AssetKey& key) { return out << key.toString(); }

}  // namespace tabletop
