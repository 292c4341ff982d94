#pragma once
// A roll made by the service. The app sends "DICE_ROLL" with `DiceMessages::rollPayload`; the service answers
// with the finished `DiceRoll` and broadcasts it as "DICE_ROLLED". The same record comes from the roll
// history, from rolls on random tables and inside chat feed entries.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/timestamp.h"
#include "vtt_protocol/roll_label.h"

namespace protocol {

// public: everyone sees it; gm: the game masters and whoever rolled it; self: only whoever rolled it.
// (`public_` because `public` is a keyword; its names are "PUBLIC" on the wire and "public" in logs.)
enum class RollVisibility { public_, gm, self };

std::string_view wireText(RollVisibility visibility);  // "PUBLIC", "GM", "SELF"
std::optional<RollVisibility> rollVisibilityFromWire(std::string_view text);
std::string toString(RollVisibility visibility);  // "RollVisibility.public"

// One die rolled; `dropped` when the keep suffix did not keep it.
class Die {
 public:
  Die(std::int64_t value, bool dropped) : _value(value), _dropped(dropped) {}

  static Die fromJson(const base::Json& json);
  base::Json toJson() const;

  std::int64_t value() const { return _value; }
  bool dropped() const { return _dropped; }

 private:
  std::int64_t _value;
  bool _dropped;
};

// A rolled dice term (wire kind "dice"). `value` is the term's own value before its sign, as the service
// computed it; `critical` and `fumble` are set by the service and taken as they come.
class DiceTerm {
 public:
  DiceTerm(bool negative, std::int64_t value, std::int64_t count, std::int64_t sides, std::optional<std::string> keep,
           std::vector<Die> dice, bool critical, bool fumble);

  static DiceTerm fromJson(const base::Json& json);
  base::Json toJson() const;

  bool negative() const { return _negative; }
  std::int64_t value() const { return _value; }
  std::int64_t count() const { return _count; }
  std::int64_t sides() const { return _sides; }
  // The notation's keep suffix, such as "kh1".
  const std::optional<std::string>& keep() const { return _keep; }
  // Every die rolled, kept or not.
  const std::vector<Die>& dice() const { return _dice; }
  bool critical() const { return _critical; }
  bool fumble() const { return _fumble; }

 private:
  bool _negative;
  std::int64_t _value;
  std::int64_t _count;
  std::int64_t _sides;
  std::optional<std::string> _keep;
  std::vector<Die> _dice;
  bool _critical;
  bool _fumble;
};

// A constant term (wire kind "constant").
class ConstantTerm {
 public:
  ConstantTerm(bool negative, std::int64_t value) : _negative(negative), _value(value) {}

  static ConstantTerm fromJson(const base::Json& json);
  base::Json toJson() const;

  bool negative() const { return _negative; }
  std::int64_t value() const { return _value; }

 private:
  bool _negative;
  std::int64_t _value;
};

// One rolled term: a dice term or a constant (either converts to a RollTerm).
class RollTerm {
 public:
  RollTerm(DiceTerm term) : _term(std::move(term)) {}
  RollTerm(ConstantTerm term) : _term(std::move(term)) {}

  // Reads the term by its "kind"; any other kind, or none, is a FormatError "Unknown roll term kind: ".
  static RollTerm fromJson(const base::Json& json);
  base::Json toJson() const;

  bool negative() const;
  std::int64_t value() const;
  // The dice term, or null for a constant.
  const DiceTerm* dice() const { return std::get_if<DiceTerm>(&_term); }
  const ConstantTerm* constant() const { return std::get_if<ConstantTerm>(&_term); }

 private:
  std::variant<DiceTerm, ConstantTerm> _term;
};

class RollResult {
 public:
  RollResult(std::vector<RollTerm> terms, std::int64_t total) : _terms(std::move(terms)), _total(total) {}

  static RollResult fromJson(const base::Json& json);
  base::Json toJson() const;

  // One per term of the rolled expression, in its order (the roll tile splits them back into parts).
  const std::vector<RollTerm>& terms() const { return _terms; }
  std::int64_t total() const { return _total; }
  // Whether any dice term is flagged critical or fumble; constants count as neither.
  bool critical() const;
  bool fumble() const;

 private:
  std::vector<RollTerm> _terms;
  std::int64_t _total;
};

// A roll on a random table: the row that came up.
class TableRoll {
 public:
  TableRoll(std::string tableId, std::string tableName, std::string rowText);

  static TableRoll fromJson(const base::Json& json);
  base::Json toJson() const;

  const std::string& tableId() const { return _tableId; }
  const std::string& tableName() const { return _tableName; }
  const std::string& rowText() const { return _rowText; }

 private:
  std::string _tableId;
  std::string _tableName;
  std::string _rowText;
};

class DiceRoll {
 public:
  DiceRoll(std::string id, std::string campaignId, std::string authorId, std::string authorName, std::string expression,
           RollResult result, RollVisibility visibility, std::optional<RollLabel> label,
           std::optional<TableRoll> tableRoll, base::Timestamp createdAt);

  // The whole roll reads or the read fails (TypeError, FormatError); only the label is lenient: a label
  // that is not an object or does not read leaves the roll without one.
  static DiceRoll fromJson(const base::Json& json);
  base::Json toJson() const;

  const std::string& id() const { return _id; }
  const std::string& campaignId() const { return _campaignId; }
  // The user who rolled, and that user's display name at roll time.
  const std::string& authorId() const { return _authorId; }
  const std::string& authorName() const { return _authorName; }
  // The dice expression that was rolled.
  const std::string& expression() const { return _expression; }
  const RollResult& result() const { return _result; }
  RollVisibility visibility() const { return _visibility; }
  const std::optional<RollLabel>& label() const { return _label; }
  const std::optional<TableRoll>& tableRoll() const { return _tableRoll; }
  base::Timestamp createdAt() const { return _createdAt; }

 private:
  std::string _id;
  std::string _campaignId;
  std::string _authorId;
  std::string _authorName;
  std::string _expression;
  RollResult _result;
  RollVisibility _visibility;
  std::optional<RollLabel> _label;
  std::optional<TableRoll> _tableRoll;
  base::Timestamp _createdAt;
};

class DiceMessages final {
 public:
  DiceMessages() = delete;

  // The "DICE_ROLL" payload: {"expression", "visibility", "label" only when given}. The expression goes as
  // given; checking it against the notation is the caller's business.
  static base::Json rollPayload(std::string_view expression, RollVisibility visibility,
                                const std::optional<RollLabel>& label = std::nullopt);
};

}  // namespace protocol
