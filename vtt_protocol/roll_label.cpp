/*
 * Reads and writes the label that says what a roll was for, with its damage options and parts.
 * RollLabel reads its own keys and passes each list entry to DamageOption or RollPart, and
 * DamageOption does the same with ExtraDamage. Writing goes down the same tree and leaves out what
 * is unset, empty or false, which the readers turn back into the same values.
 */
#include "vtt_protocol/roll_label.h"

#include "base/errors.h"
#include "base/json_list.h"
#include "base/json_read.h"
#include "vtt_protocol/wire_enum.h"

namespace protocol {

namespace {

// The one table behind all three functions below, so reading, writing and logging cannot drift
// apart. A new RollKind needs a row here and a larger array size; without the row its wire text
// would not be recognised.
constexpr std::array<WireName<RollKind>, 8> rollKindNames{{
    {RollKind::check, "CHECK", "check"},
    {RollKind::save, "SAVE", "save"},
    {RollKind::skill, "SKILL", "skill"},
    {RollKind::initiative, "INITIATIVE", "initiative"},
    {RollKind::attack, "ATTACK", "attack"},
    {RollKind::damage, "DAMAGE", "damage"},
    {RollKind::healing, "HEALING", "healing"},
    {RollKind::scores, "SCORES", "scores"},
}};

}  // namespace

std::string_view wireText(RollKind kind) { return wireText(rollKindNames, kind); }
// Gives none for an unknown text and leaves the reaction to the caller; RollLabel::fromJson turns
// it into a FormatError.
std::optional<RollKind> rollKindFromWire(std::string_view text) { return fromWire(rollKindNames, text); }
std::string toString(RollKind kind) { return logName("RollKind", rollKindNames, kind); }

RollPart::RollPart(std::string expression, std::optional<std::string> damageType, std::optional<std::string> source)
    : _expression(std::move(expression)), _damageType(std::move(damageType)), _source(std::move(source)) {}

RollPart RollPart::fromJson(const base::Json& json) {
  // The first two reads are separate statements so that a bad "expression" is reported before a
  // bad "damageType" or "source".
  auto expression = base::readString(json, "expression");
  auto damageType = base::readOptionalString(json, "damageType");
  return RollPart(std::move(expression), std::move(damageType), base::readOptionalString(json, "source"));
}

base::Json RollPart::toJson() const {
  base::Json json{{"expression", _expression}};
  // Unset members are left out, so a part with only an expression is written as an object with
  // that single key.
  if (_damageType) json["damageType"] = *_damageType;
  if (_source) json["source"] = *_source;
  return json;
}

ExtraDamage::ExtraDamage(std::string name, std::string expression, std::string damageType)
    : _name(std::move(name)), _expression(std::move(expression)), _damageType(std::move(damageType)) {}

ExtraDamage ExtraDamage::fromJson(const base::Json& json) {
  auto name = base::readString(json, "name");
  auto expression = base::readString(json, "expression");
  // All three keys are required here, unlike in DamageOption, where the damage type may be
  // missing.
  return ExtraDamage(std::move(name), std::move(expression), base::readString(json, "damageType"));
}

base::Json ExtraDamage::toJson() const {
  return base::Json{{"name", _name}, {"expression", _expression}, {"damageType", _damageType}};
}

DamageOption::DamageOption(std::optional<std::string> name, std::string expression,
                           std::optional<std::string> damageType, std::vector<ExtraDamage> extra)
    : _name(std::move(name)),
      _expression(std::move(expression)),
      _damageType(std::move(damageType)),
      _extra(std::move(extra)) {}

DamageOption DamageOption::fromJson(const base::Json& json) {
  auto name = base::readOptionalString(json, "name");
  auto expression = base::readString(json, "expression");
  auto damageType = base::readOptionalString(json, "damageType");
  // By now the option's own keys have been read, so an error in them comes before any error in its
  // extra damage.
  return DamageOption(std::move(name), std::move(expression), std::move(damageType),
                      base::readRecords(json, "extra", ExtraDamage::fromJson));
}

base::Json DamageOption::toJson() const {
  // Starts empty instead of with "expression", so that "name", when set, is added first and the
  // keys keep the order in which fromJson reads them.
  base::Json json = base::Json::object();
  if (_name) json["name"] = *_name;
  json["expression"] = _expression;
  if (_damageType) json["damageType"] = *_damageType;
  // An empty list is dropped, and a missing one reads back as empty, so the two cannot be told
  // apart after a round trip.
  if (!_extra.empty()) json["extra"] = base::toJsonList(_extra);
  return json;
}

RollLabel::RollLabel(RollKind kind, std::string title, std::optional<std::string> characterId,
                     std::optional<std::string> characterName, std::vector<DamageOption> damage,
                     std::optional<std::string> attackRollId, std::optional<std::string> damageType, bool critical,
                     std::vector<RollPart> parts)
    : _kind(kind),
      _title(std::move(title)),
      _characterId(std::move(characterId)),
      _characterName(std::move(characterName)),
      _damage(std::move(damage)),
      _attackRollId(std::move(attackRollId)),
      _damageType(std::move(damageType)),
      _critical(critical),
      _parts(std::move(parts)) {}

RollLabel RollLabel::fromJson(const base::Json& json) {
  // The text is kept in a local because the error below quotes it once the lookup has failed.
  const std::string kindText = base::readString(json, "kind");
  const auto kind = rollKindFromWire(kindText);
  // Checked before the other keys are read, so a label of an unknown kind fails with this message
  // even when its title is missing too. One unknown kind refuses the whole label; there is no
  // fallback kind.
  if (!kind) throw base::FormatError("Unknown roll kind: " + kindText);
  auto title = base::readString(json, "title");
  auto characterId = base::readOptionalString(json, "characterId");
  auto characterName = base::readOptionalString(json, "characterName");
  // Entries are read in full at this point, so a bad damage option fails before "attackRollId" and
  // the keys after it are looked at.
  auto damage = base::readRecords(json, "damage", DamageOption::fromJson);
  auto attackRollId = base::readOptionalString(json, "attackRollId");
  auto damageType = base::readOptionalString(json, "damageType");
  // Absent and null both mean not critical, which matches toJson leaving the key out for false.
  const bool critical = base::readOptionalBool(json, "critical").value_or(false);
  return RollLabel(*kind, std::move(title), std::move(characterId), std::move(characterName), std::move(damage),
                   std::move(attackRollId), std::move(damageType), critical,
                   base::readRecords(json, "parts", RollPart::fromJson));
}

base::Json RollLabel::toJson() const {
  // Only these two keys are written unconditionally. A check titled "Stealth" with nothing else
  // set becomes {"kind":"CHECK","title":"Stealth"}.
  base::Json json{{"kind", wireText(_kind)}, {"title", _title}};
  if (_characterId) json["characterId"] = *_characterId;
  if (_characterName) json["characterName"] = *_characterName;
  if (!_damage.empty()) json["damage"] = base::toJsonList(_damage);
  if (_attackRollId) json["attackRollId"] = *_attackRollId;
  if (_damageType) json["damageType"] = *_damageType;
  // Written only when true, so an input with "critical":false comes back without the key but with
  // the same meaning.
  if (_critical) json["critical"] = true;
  if (!_parts.empty()) json["parts"] = base::toJsonList(_parts);
  return json;
}

}  // namespace protocol
