#pragma once
// The typed data of a spell entry: level, school, casting facts and texts, the optional roll the sheet makes
// when the spell is cast, and the light the spell may shed.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/content_data.h"
#include "vtt_rules/content_light.h"
#include "vtt_rules/school.h"
#include "vtt_rules/spell_roll.h"

namespace rules {

class SpellData final : public ContentData {
 public:
  // "school" is a required, strict word; a "roll" or "light" of another shape reads as none.
  static SpellData fromJson(const base::Json& data);

  ContentKind kind() const override { return ContentKind::spell; }

  // 0 for a cantrip.
  int level() const { return _level; }
  School school() const { return _school; }
  // Free text such as "Action" and "60 feet".
  const std::string& castingTime() const { return _castingTime; }
  const std::string& range() const { return _range; }
  bool verbal() const { return _verbal; }
  bool somatic() const { return _somatic; }
  // The material component's text; none when the spell has no M component.
  const std::optional<std::string>& material() const { return _material; }
  const std::string& duration() const { return _duration; }
  bool concentration() const { return _concentration; }
  bool ritual() const { return _ritual; }
  // The keys of the classes whose spell lists include the spell.
  const std::vector<std::string>& classes() const { return *_classes; }
  // Markdown.
  const std::string& description() const { return _description; }
  const std::string& higherLevels() const { return _higherLevels; }
  const std::optional<SpellRoll>& roll() const { return _roll; }
  const std::optional<ContentLight>& light() const { return _light; }

  // "V, S, M (a pinch of sulfur)", empty without components.
  std::string components() const;

 private:
  SpellData() = default;
  int _level = 0;
  School _school = School::evocation;
  std::string _castingTime;
  std::string _range;
  bool _verbal = false;
  bool _somatic = false;
  std::optional<std::string> _material;
  std::string _duration;
  bool _concentration = false;
  bool _ritual = false;
  base::Shared<std::vector<std::string>> _classes;
  std::string _description;
  std::string _higherLevels;
  std::optional<SpellRoll> _roll;
  std::optional<ContentLight> _light;
};

}  // namespace rules
