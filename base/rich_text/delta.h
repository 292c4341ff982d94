#pragma once
// The document of the rich-text editor: an ordered list of inserts. An insert holds text or an embedded
// object (an image, a divider) and optional attributes. A "\n" ends a line and its attributes are the line's
// block attributes ("header", "list"); the attributes of other inserts are inline ("bold", "italic", "link").
// A document ends with "\n".
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace base {

class DeltaInsert {
 public:
  // `attributes` is an object, or null for none; an empty object counts as none.
  static DeltaInsert text(std::string text, Json attributes = nullptr);
  static DeltaInsert embed(Json value, Json attributes = nullptr);

  bool isText() const { return !_isEmbed; }
  const std::string& text() const { return _text; }  // empty for an embed
  const Json& embed() const { return _embed; }       // null for text
  const Json& attributes() const { return _attributes; }
  bool hasAttributes() const { return !_attributes.is_null(); }
  // The attribute's value, or null when the insert does not carry it.
  const Json& attribute(std::string_view key) const;

  friend bool operator==(const DeltaInsert&, const DeltaInsert&) = default;

 private:
  DeltaInsert() = default;
  friend class Delta;

  bool _isEmbed = false;
  std::string _text;
  Json _embed;
  Json _attributes;
};

class Delta {
 public:
  Delta() = default;

  // Appends text; it joins the previous insert when that is text with equal attributes. Empty text adds
  // nothing.
  Delta& insert(std::string_view text, const Json& attributes = nullptr);
  Delta& insertEmbed(Json value, Json attributes = nullptr);

  const std::vector<DeltaInsert>& inserts() const { return _inserts; }
  bool empty() const { return _inserts.empty(); }
  // The text of every text insert, embeds left out.
  std::string plainText() const;

  // The editor's JSON form: [{"insert": text or object, "attributes": {...}}, ...].
  Json toJson() const;
  // Reads the JSON form; throws FormatError or TypeError for another shape.
  static Delta fromJson(const Json& json);

  friend bool operator==(const Delta&, const Delta&) = default;

 private:
  std::vector<DeltaInsert> _inserts;
};

}  // namespace base
