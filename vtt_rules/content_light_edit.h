#pragma once
// The "light" object of a spell's or an item's data as the editors change it in place. Switching the light
// off keeps the removed object in the editing session's `KeptLight`, so switching it on again in the same
// editor brings back its radii, colour and motion; a new editor starts without one.
//
//   KeptLight kept;                           // held by the host that owns the data map
//   switchContentLight(data, false, kept);    // "light" removed and kept
//   switchContentLight(data, true, kept);     // the same light again
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace rules {

// The light last switched off in one editing session's data map.
struct KeptLight {
  std::optional<base::Json> light;
};

// {"bright": 20, "dim": 20}.
base::Json newContentLight();
// "A light needs a bright or dim radius." when data holds a light whose bright plus dim radius (each
// truncated, absent or not a number counting 0) is below 1; none otherwise, also without a light.
std::optional<std::string> contentLightProblem(const base::Json& data);
// A radius of a light ("bright", "dim") truncated to a whole number; 0 when absent or not a number.
int contentLightRadius(const base::Json& light, std::string_view key);
// Whether data holds a "light" object.
bool hasContentLight(const base::Json& data);
// On: puts the kept light, or a new one, under "light" and forgets the kept one. Off: removes "light" and
// keeps it.
void switchContentLight(base::Json& data, bool on, KeptLight& kept);
// Sets a key of the light, or removes it for none; false, changing nothing, when data holds no light.
bool setContentLightValue(base::Json& data, std::string_view key, std::optional<base::Json> value);

}  // namespace rules
