#pragma once
// The list fields of a content entry: identity, kind, key, name and where it comes from. The service lists
// entries by these alone.
//
//   ContentSummary summary({.id = "e1", .ownerId = "u1", .source = ContentSource::custom,
//                           .kind = ContentKind::item, .key = "rope", .name = "Rope"});
#include <optional>
#include <string>

#include "base/json.h"
#include "vtt_rules/content_kind.h"
#include "vtt_rules/content_source.h"

namespace rules {

class ContentSummary {
 public:
  // In the order of the entry JSON; id, source, kind, key and name are always given.
  struct Fields {
    std::string id{};
    // Set when the entry belongs to a campaign's library.
    std::optional<std::string> campaignId{};
    // Set when the entry belongs to a user's homebrew library.
    std::optional<std::string> ownerId{};
    ContentSource source = ContentSource::custom;
    ContentKind kind = ContentKind::item;
    // Entries of one kind with one key stand for the same thing; the library keeps one of them.
    std::string key{};
    std::string name{};
    // For a subclass, the id of its class's entry.
    std::optional<std::string> parentId{};
    std::optional<std::string> authorId{};
    std::optional<std::string> ownerName{};
    // Present because another owner's homebrew links it, not owned in this scope.
    bool referenced = false;
    // Made or edited with an AI assistant.
    bool aiGenerated = false;
    // Set on a character's own (private) copy of an entry.
    std::optional<std::string> characterId{};
    // Shown in place of the source when given.
    std::optional<std::string> publisher{};

    friend bool operator==(const Fields&, const Fields&) = default;
  };

  explicit ContentSummary(Fields fields) : _fields(std::move(fields)) {}

  // Reads the summary keys in order ("id", "campaignId", "ownerId", "source", "kind", "key", "name", ...);
  // the first failure ends the read, and "data" is not looked at.
  static ContentSummary fromJson(const base::Json& object);

  const std::string& id() const { return _fields.id; }
  const std::optional<std::string>& campaignId() const { return _fields.campaignId; }
  const std::optional<std::string>& ownerId() const { return _fields.ownerId; }
  ContentSource source() const { return _fields.source; }
  ContentKind kind() const { return _fields.kind; }
  const std::string& key() const { return _fields.key; }
  const std::string& name() const { return _fields.name; }
  const std::optional<std::string>& parentId() const { return _fields.parentId; }
  const std::optional<std::string>& authorId() const { return _fields.authorId; }
  const std::optional<std::string>& ownerName() const { return _fields.ownerName; }
  bool referenced() const { return _fields.referenced; }
  bool aiGenerated() const { return _fields.aiGenerated; }
  const std::optional<std::string>& characterId() const { return _fields.characterId; }
  const std::optional<std::string>& publisher() const { return _fields.publisher; }
  const Fields& fields() const { return _fields; }

  // The key a character's copy was made from: for a copy (characterId set) the part before the first "~",
  // otherwise the key itself.
  std::string originalKey() const;
  // How strongly the entry claims its key among entries of its kind: -1 referenced, 2 campaign, 1 homebrew,
  // 0 reference content. The library keeps the highest, the first met on a tie.
  int precedence() const;

  friend bool operator==(const ContentSummary&, const ContentSummary&) = default;

 private:
  Fields _fields;
};

}  // namespace rules
