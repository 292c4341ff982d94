#pragma once
// The one JSON type: keys keep the order they were written in, so writers emit the documented order and a
// value read and written again keeps the sender's order.
#include <nlohmann/json.hpp>

namespace base {

using Json = nlohmann::ordered_json;

}  // namespace base
