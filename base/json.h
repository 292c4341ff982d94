#pragma once
// The one JSON type: keys keep the order they were written in, so writers emit the documented order and a
// value read and written again keeps the sender's order; finding or adding a key does not slow down with the
// size of the object (base/json_object.h).
#include <nlohmann/json.hpp>

#include "base/json_object.h"

namespace base {

using Json = nlohmann::basic_json<IndexedObject>;

}  // namespace base
