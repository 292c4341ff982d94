#include "base/rich_text/delta.h"

#include "base/errors.h"

namespace base {

namespace {

Json deltaAttributesOrNull(Json attributes) {
  if (attributes.is_object() && attributes.empty()) return nullptr;
  return attributes;
}

}  // namespace

DeltaInsert DeltaInsert::text(std::string text, Json attributes) {
  DeltaInsert insert;
  insert._text = std::move(text);
  insert._attributes = deltaAttributesOrNull(std::move(attributes));
  return insert;
}

DeltaInsert DeltaInsert::embed(Json value, Json attributes) {
  DeltaInsert insert;
  insert._isEmbed = true;
  insert._embed = std::move(value);
  insert._attributes = deltaAttributesOrNull(std::move(attributes));
  return insert;
}

const Json& DeltaInsert::attribute(std::string_view key) const {
  static const Json none;
  if (!_attributes.is_object()) return none;
  const auto found = _attributes.find(std::string(key));
  return found == _attributes.end() ? none : *found;
}

Delta& Delta::insert(std::string_view text, const Json& attributes) {
  if (text.empty()) return *this;
  // Compared before anything is copied: most text joins the insert before it.
  const bool none = attributes.is_null() || (attributes.is_object() && attributes.empty());
  if (!_inserts.empty() && _inserts.back().isText() &&
      (none ? _inserts.back()._attributes.is_null() : _inserts.back()._attributes == attributes)) {
    _inserts.back()._text += text;
  } else {
    _inserts.push_back(DeltaInsert::text(std::string(text), none ? Json() : attributes));
  }
  return *this;
}

Delta& Delta::insertEmbed(Json value, Json attributes) {
  _inserts.push_back(DeltaInsert::embed(std::move(value), std::move(attributes)));
  return *this;
}

std::string Delta::plainText() const {
  std::string text;
  for (const auto& insert : _inserts) text += insert.text();
  return text;
}

Json Delta::toJson() const {
  Json json = Json::array();
  for (const auto& insert : _inserts) {
    Json op = Json::object();
    op["insert"] = insert.isText() ? Json(insert.text()) : insert.embed();
    if (insert.hasAttributes()) op["attributes"] = insert.attributes();
    json.push_back(std::move(op));
  }
  return json;
}

Delta Delta::fromJson(const Json& json) {
  if (!json.is_array()) throw TypeError("delta must be a list");
  Delta delta;
  for (const auto& op : json) {
    if (!op.is_object()) throw TypeError("delta insert must be an object");
    const auto value = op.find("insert");
    if (value == op.end()) throw TypeError("delta insert has no \"insert\"");
    Json attributes = nullptr;
    if (const auto found = op.find("attributes"); found != op.end() && !found->is_null()) {
      if (!found->is_object()) throw TypeError("delta \"attributes\" must be an object");
      attributes = *found;
    }
    if (value->is_string()) {
      delta.insert(value->get<std::string>(), attributes);
    } else if (value->is_object()) {
      delta.insertEmbed(*value, std::move(attributes));
    } else {
      throw FormatError("delta \"insert\" must be text or an object");
    }
  }
  return delta;
}

}  // namespace base
