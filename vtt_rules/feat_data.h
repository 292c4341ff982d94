#pragma once
// The typed data of a feat entry: its category, an optional prerequisite, the level from which it may be
// taken and its benefits (features), with the one markdown text the pages show for it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/content_data.h"
#include "vtt_rules/feat_category.h"
#include "vtt_rules/feature.h"

namespace rules {

class FeatData final : public ContentData {
 public:
  // "category" (required, strict), "prerequisite", "minimumLevel" (default 1), "repeatable", "description",
  // "benefits".
  static FeatData fromJson(const base::Json& data);

  ContentKind kind() const override { return ContentKind::feat; }

  FeatCategory category() const { return _category; }
  // Free text.
  const std::optional<std::string>& prerequisite() const { return _prerequisite; }
  // The character level from which the feat may be taken.
  int minimumLevel() const { return _minimumLevel; }
  // The feat may be taken more than once.
  bool repeatable() const { return _repeatable; }
  const std::string& description() const { return _description; }
  const std::vector<Feature>& benefits() const { return *_benefits; }

  // The options of every benefit's choice, in benefit order.
  std::vector<ChoiceOption> options() const;

  // The description and the benefits as one markdown text, each benefit a run-in paragraph
  // ("**Alert.** You gain +5 to initiative."), joined by blank lines. `name` is the entry's name: a feat
  // written as a single benefit named like the feat shows that benefit's text alone.
  std::string text(std::string_view name) const;

 private:
  FeatData() = default;
  FeatCategory _category = FeatCategory::general;
  std::optional<std::string> _prerequisite;
  int _minimumLevel = 1;
  bool _repeatable = false;
  std::string _description;
  base::Shared<std::vector<Feature>> _benefits;
};

}  // namespace rules
