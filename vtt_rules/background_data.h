#pragma once
// The typed data of a background entry: ability score choices, skill and tool proficiencies, starting
// equipment and the one feat it grants.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/content_data.h"
#include "vtt_rules/skill.h"
#include "vtt_rules/starting_package.h"

namespace rules {

// The feat a background grants, with the option of its choice fixed when the background decides it.
class FeatGrant {
 public:
  // "key" (a required string, which may be empty), "choice".
  static FeatGrant fromJson(const base::Json& object);

  // The key of the feat entry.
  const std::string& key() const { return _key; }
  // The key of the option fixed for the feat's choice, so the player is not asked.
  const std::optional<std::string>& choice() const { return _choice; }

  friend bool operator==(const FeatGrant&, const FeatGrant&) = default;

 private:
  FeatGrant() = default;
  std::string _key;
  std::optional<std::string> _choice;
};

class BackgroundData final : public ContentData {
 public:
  // "description", "abilityScores", "feat" (a required object), "skills", "tools", "equipment",
  // "startingPackages"; unknown abilities and skills fail with a FormatError.
  static BackgroundData fromJson(const base::Json& data);

  ContentKind kind() const override { return ContentKind::background; }

  const std::string& description() const { return _description; }
  // The abilities the background lets the player raise.
  const std::vector<Ability>& abilityScores() const { return *_abilityScores; }
  const FeatGrant& feat() const { return _feat; }
  const std::vector<Skill>& skills() const { return *_skills; }
  // Tool proficiencies as free text.
  const std::vector<std::string>& tools() const { return *_tools; }
  // The starting equipment in words.
  const std::string& equipment() const { return _equipment; }
  const std::vector<StartingPackage>& startingPackages() const { return *_startingPackages; }

 private:
  explicit BackgroundData(FeatGrant feat) : _feat(std::move(feat)) {}
  std::string _description;
  base::Shared<std::vector<Ability>> _abilityScores;
  FeatGrant _feat;
  base::Shared<std::vector<Skill>> _skills;
  base::Shared<std::vector<std::string>> _tools;
  std::string _equipment;
  base::Shared<std::vector<StartingPackage>> _startingPackages;
};

}  // namespace rules
