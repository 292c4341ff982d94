#pragma once
// The typed data of a species entry: the sizes a character may be, a walking speed and traits (features,
// whose effects and choices work as a class's do).
#include <string>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/content_data.h"
#include "vtt_rules/creature_size.h"
#include "vtt_rules/feature.h"

namespace rules {

class SpeciesData final : public ContentData {
 public:
  // "description", "creatureType", "sizes" (strict words), "sizeDescription", "speed" (default 30), "traits".
  static SpeciesData fromJson(const base::Json& data);

  ContentKind kind() const override { return ContentKind::species; }

  const std::string& description() const { return _description; }
  // Such as "Humanoid".
  const std::string& creatureType() const { return _creatureType; }
  // The player picks one when there are several.
  const std::vector<Size>& sizes() const { return *_sizes; }
  const std::string& sizeDescription() const { return _sizeDescription; }
  // Walking speed in feet.
  int speed() const { return _speed; }
  const std::vector<Feature>& traits() const { return *_traits; }

 private:
  SpeciesData() = default;
  std::string _description;
  std::string _creatureType;
  base::Shared<std::vector<Size>> _sizes;
  std::string _sizeDescription;
  int _speed = 30;
  base::Shared<std::vector<Feature>> _traits;
};

}  // namespace rules
