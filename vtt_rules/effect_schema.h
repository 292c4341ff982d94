#pragma once
// The schema that drives the content editors' effect and amount editors: for every effect and amount type,
// its label, the fields in the order the editor shows them (what input each takes, the options of a pick,
// whether it may stay unset, a help line) and the JSON of a new instance. Constant data, built once on first
// use and shared.
//
//   if (const TypeSchema* schema = effectSchema("resource")) {
//     base::Json fresh = schema->defaults();  // {"type": "resource", "key": "resource", ...}, the caller's own
//   }
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace rules {

// What a field's JSON value is, and so which input the editor shows.
enum class FieldKind {
  integer,
  integers,     // a list of integers, edited as numbers separated by ", "
  text,         // one line
  multiline,    // several lines
  boolean,      // absent counts as false
  choice,       // one stored value out of the options
  choices,      // a list of stored values out of the options
  strings,      // a list of strings, edited one per line
  amount,       // an amount object
  spellGrants,  // a list of {"spell", "level"} objects
  spellFilter,  // a spell filter object
  state,        // the key of a state
  beastShapes,  // a list of wild-shape rows {"level", "known", "maxCr", "fly"}
};

// (stored value, label) pairs, in the order of their enumeration.
using SchemaOptions = std::vector<std::pair<std::string, std::string>>;

class SchemaField {
 public:
  SchemaField(std::string key, std::string label, FieldKind kind, std::shared_ptr<const SchemaOptions> options,
              bool optional, std::optional<std::string> help)
      : _key(std::move(key)),
        _label(std::move(label)),
        _kind(kind),
        _options(std::move(options)),
        _optional(optional),
        _help(std::move(help)) {}

  // The JSON key.
  const std::string& key() const { return _key; }
  const std::string& label() const { return _label; }
  FieldKind kind() const { return _kind; }
  // Empty but for choice and choices fields; fields offering the same list share it.
  const SchemaOptions& options() const { return *_options; }
  bool sharesOptionsWith(const SchemaField& other) const { return _options == other._options; }
  // The field may stay unset (an optional choice offers "Not set").
  bool optional() const { return _optional; }
  // Shown under the input.
  const std::optional<std::string>& help() const { return _help; }

 private:
  std::string _key;
  std::string _label;
  FieldKind _kind;
  std::shared_ptr<const SchemaOptions> _options;
  bool _optional;
  std::optional<std::string> _help;
};

class TypeSchema {
 public:
  TypeSchema(std::string type, std::string label, std::vector<SchemaField> fields, base::Json defaults)
      : _type(std::move(type)), _label(std::move(label)), _fields(std::move(fields)), _defaults(std::move(defaults)) {}

  // The "type" value.
  const std::string& type() const { return _type; }
  const std::string& label() const { return _label; }
  // In display order.
  const std::vector<SchemaField>& fields() const { return _fields; }
  // A new instance: "type" first, then a deep copy of the defaults in their order. The caller owns it.
  base::Json defaults() const;

 private:
  std::string _type;
  std::string _label;
  std::vector<SchemaField> _fields;
  base::Json _defaults;
};

// The 21 effect types, in editor order.
const std::vector<TypeSchema>& effectSchemas();
// The 6 amount types, in editor order.
const std::vector<TypeSchema>& amountSchemas();
// The fields of a spell bonus's "spells" filter, all optional.
const std::vector<SchemaField>& spellFilterFields();

// The schema of exactly this type (case matters); null when there is none.
const TypeSchema* effectSchema(std::string_view type);
const TypeSchema* amountSchema(std::string_view type);

}  // namespace rules
