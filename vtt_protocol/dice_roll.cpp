/*
 * Converts dice roll records between JSON and C++ objects. Reading is nested: a DiceRoll reads its
 * RollResult, which reads RollTerms, which choose dice or constant by kind, and a dice term reads
 * its dice; writing follows the same nesting. Read errors thrown on the way are not caught here,
 * except those of the label. Totals, values and critical or fumble flags are taken from the JSON
 * as they are and not recomputed.
 */
#include "vtt_protocol/dice_roll.h"

#include <algorithm>

#include "base/errors.h"
#include "base/json_list.h"
#include "base/json_read.h"
#include "vtt_protocol/wire_enum.h"

namespace protocol {

namespace {

// One row per enumerator, with its wire text and then its log name; the three functions below
// share it. A new enumerator needs a row and a larger array size, since a fourth row does not fit
// an array of 3.
constexpr std::array<WireName<RollVisibility>, 3> rollVisibilityNames{{
    {RollVisibility::public_, "PUBLIC", "public"},
    {RollVisibility::gm, "GM", "gm"},
    {RollVisibility::self, "SELF", "self"},
}};

}  // namespace

// The two-argument call picks the table overload, so this does not call itself.
std::string_view wireText(RollVisibility visibility) { return wireText(rollVisibilityNames, visibility); }
std::optional<RollVisibility> rollVisibilityFromWire(std::string_view text) {
  return fromWire(rollVisibilityNames, text);
}
std::string toString(RollVisibility visibility) { return logName("RollVisibility", rollVisibilityNames, visibility); }

Die Die::fromJson(const base::Json& json) {
  // C++ leaves the evaluation order of call arguments open, so reading into a local first fixes
  // which of several bad fields is reported. The last read can stay inside the call, because no
  // other read is left to compete with it. The other records here are read the same way.
  const auto value = base::readInt(json, "value");
  return Die(value, base::readBool(json, "dropped"));
}

base::Json Die::toJson() const { return base::Json{{"value", _value}, {"dropped", _dropped}}; }

DiceTerm::DiceTerm(bool negative, std::int64_t value, std::int64_t count, std::int64_t sides,
                   std::optional<std::string> keep, std::vector<Die> dice, bool critical, bool fumble)
    : _negative(negative),
      _value(value),
      _count(count),
      _sides(sides),
      _keep(std::move(keep)),
      _dice(std::move(dice)),
      _critical(critical),
      _fumble(fumble) {}

DiceTerm DiceTerm::fromJson(const base::Json& json) {
  const bool negative = base::readBool(json, "negative");
  const auto value = base::readInt(json, "value");
  const auto count = base::readInt(json, "count");
  const auto sides = base::readInt(json, "sides");
  auto keep = base::readOptionalString(json, "keep");
  auto dice = base::readRequiredRecords(json, "dice", Die::fromJson);
  const bool critical = base::readBool(json, "critical");
  return DiceTerm(negative, value, count, sides, std::move(keep), std::move(dice), critical,
                  base::readBool(json, "fumble"));
}

// A missing keep suffix is written as an explicit null, whereas DiceRoll leaves the key of an
// empty label or table roll out altogether.
base::Json DiceTerm::toJson() const {
  return base::Json{{"kind", "dice"},
                    {"negative", _negative},
                    {"count", _count},
                    {"sides", _sides},
                    {"keep", _keep ? base::Json(*_keep) : base::Json(nullptr)},
                    {"dice", base::toJsonList(_dice)},
                    {"value", _value},
                    {"critical", _critical},
                    {"fumble", _fumble}};
}

ConstantTerm ConstantTerm::fromJson(const base::Json& json) {
  const bool negative = base::readBool(json, "negative");
  return ConstantTerm(negative, base::readInt(json, "value"));
}

base::Json ConstantTerm::toJson() const {
  return base::Json{{"kind", "constant"}, {"negative", _negative}, {"value", _value}};
}

RollTerm RollTerm::fromJson(const base::Json& json) {
  // Has to come before find(), so that the lookup below works on an object.
  base::requireObject(json, "A roll term");
  const auto kindAt = json.find("kind");
  // Stays null when there is no "kind", so the comparisons below test the pointer first. A number
  // such as 5 equals neither name and is reported by its JSON text.
  const base::Json* kind = kindAt != json.end() ? &*kindAt : nullptr;
  if (kind && *kind == "dice") return DiceTerm::fromJson(json);
  if (kind && *kind == "constant") return ConstantTerm::fromJson(json);
  // A kind that is a list or an object is named by its type: writing it out could recurse without bound.
  const std::string found = !kind                  ? "null"
                            : kind->is_string()    ? kind->get<std::string>()
                            : kind->is_primitive() ? kind->dump()
                                                   : base::jsonTypeName(*kind);
  throw base::FormatError("Unknown roll term kind: " + found);
}

base::Json RollTerm::toJson() const {
  // std::visit compiles the lambda for each alternative, so both term types must offer the method
  // with the same return type, and a further alternative would need it too. The two accessors
  // below rely on the same rule.
  return std::visit([](const auto& term) { return term.toJson(); }, _term);
}

bool RollTerm::negative() const {
  return std::visit([](const auto& term) { return term.negative(); }, _term);
}

std::int64_t RollTerm::value() const {
  return std::visit([](const auto& term) { return term.value(); }, _term);
}

RollResult RollResult::fromJson(const base::Json& json) {
  auto terms = base::readRequiredRecords(json, "terms", RollTerm::fromJson);
  return RollResult(std::move(terms), base::readInt(json, "total"));
}

base::Json RollResult::toJson() const { return base::Json{{"terms", base::toJsonList(_terms)}, {"total", _total}}; }

bool RollResult::critical() const {
  // dice() is null for a constant, so it is tested before the flag is read. An empty term list
  // gives false, and the sign of a term plays no part.
  return std::any_of(_terms.begin(), _terms.end(), [](const RollTerm& t) { return t.dice() && t.dice()->critical(); });
}

bool RollResult::fumble() const {
  return std::any_of(_terms.begin(), _terms.end(), [](const RollTerm& t) { return t.dice() && t.dice()->fumble(); });
}

TableRoll::TableRoll(std::string tableId, std::string tableName, std::string rowText)
    : _tableId(std::move(tableId)), _tableName(std::move(tableName)), _rowText(std::move(rowText)) {}

TableRoll TableRoll::fromJson(const base::Json& json) {
  auto tableId = base::readString(json, "tableId");
  auto tableName = base::readString(json, "tableName");
  return TableRoll(std::move(tableId), std::move(tableName), base::readString(json, "rowText"));
}

base::Json TableRoll::toJson() const {
  return base::Json{{"tableId", _tableId}, {"tableName", _tableName}, {"rowText", _rowText}};
}

DiceRoll::DiceRoll(std::string id, std::string campaignId, std::string authorId, std::string authorName,
                   std::string expression, RollResult result, RollVisibility visibility, std::optional<RollLabel> label,
                   std::optional<TableRoll> tableRoll, base::Timestamp createdAt)
    : _id(std::move(id)),
      _campaignId(std::move(campaignId)),
      _authorId(std::move(authorId)),
      _authorName(std::move(authorName)),
      _expression(std::move(expression)),
      _result(std::move(result)),
      _visibility(visibility),
      _label(std::move(label)),
      _tableRoll(std::move(tableRoll)),
      _createdAt(createdAt) {}

DiceRoll DiceRoll::fromJson(const base::Json& json) {
  auto id = base::readString(json, "id");
  auto campaignId = base::readString(json, "campaignId");
  auto authorId = base::readString(json, "authorId");
  auto authorName = base::readString(json, "authorName");
  auto expression = base::readString(json, "expression");
  auto result = RollResult::fromJson(base::readObject(json, "result"));
  const std::string visibilityText = base::readString(json, "visibility");
  const auto visibility = rollVisibilityFromWire(visibilityText);
  // No default is chosen: an unknown visibility fails the roll, and the dereference of visibility
  // further down relies on this check.
  if (!visibility) throw base::FormatError("Unknown roll visibility: " + visibilityText);

  // A label that does not read never costs the roll: it is only what the roll was for.
  std::optional<RollLabel> label;
  // A label that is missing, null or another non-object is skipped without an attempt to read it.
  // For an object, only the two read errors are swallowed, and label stays empty because the
  // assignment is never reached; exceptions of other types still propagate.
  if (const auto it = json.find("label"); it != json.end() && it->is_object()) {
    try {
      label = RollLabel::fromJson(*it);
    } catch (const base::TypeError&) {
    } catch (const base::FormatError&) {
    }
  }

  std::optional<TableRoll> tableRoll;
  // A table roll gets no such leniency: an error from TableRoll::fromJson leaves this function.
  if (const base::Json* table = base::readOptionalObject(json, "tableRoll")) tableRoll = TableRoll::fromJson(*table);
  return DiceRoll(std::move(id), std::move(campaignId), std::move(authorId), std::move(authorName),
                  std::move(expression), std::move(result), *visibility, std::move(label), std::move(tableRoll),
                  base::readTimestamp(json, "createdAt"));
}

base::Json DiceRoll::toJson() const {
  base::Json json{{"id", _id},
                  {"campaignId", _campaignId},
                  {"authorId", _authorId},
                  {"authorName", _authorName},
                  {"expression", _expression},
                  {"result", _result.toJson()},
                  {"visibility", wireText(_visibility)}};
  if (_label) json["label"] = _label->toJson();
  if (_tableRoll) json["tableRoll"] = _tableRoll->toJson();
  json["createdAt"] = _createdAt.toIso8601();
  return json;
}

base::Json DiceMessages::rollPayload(std::string_view expression, RollVisibility visibility,
                                     const std::optional<RollLabel>& label) {
  // Takes the visibility text from the same table that DiceRoll is read and written with.
  base::Json json{{"expression", expression}, {"visibility", wireText(visibility)}};
  if (label) json["label"] = label->toJson();
  return json;
}

}  // namespace protocol
