#pragma once
// A list of floating-point numbers as JSON (stroke and drawing points).
#include <span>
#include <string_view>

#include "base/json.h"
#include "base/json_read.h"

namespace protocol {

// Each number through base::jsonNumber: one that is not finite is an ArgumentError naming `field`.
inline base::Json numberList(std::span<const double> values, std::string_view field) {
  base::Json list = base::Json::array();
  for (double value : values) list.push_back(base::jsonNumber(value, field));
  return list;
}

}  // namespace protocol
