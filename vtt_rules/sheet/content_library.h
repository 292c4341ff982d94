#pragma once
// The content a character can draw on: every entry of a campaign (or of the user's homebrew), looked up by
// id, by kind, and by kind and key. Where several entries share a kind and key, the winner is settled once at
// construction: a campaign's entry beats homebrew, which beats reference content, which beats other users'
// linked homebrew; `forOwner` ranks an owner's own linked entries just below the campaign's. A character's
// private copy ("<key>~<suffix>") never wins a key; it is reached by id, `ofKindFor` and `subclassesOf`.
//
// A library is an immutable value shared by handle (copies are the same library); only its cache of owner
// views fills on use, so call it from one thread. Entries returned by pointer live as long as the library.
//
//   const ContentLibrary library(entries, {.tableRules = rules, .campaignId = "c1"});
//   const ContentLibrary mine = library.forOwner(ownerId);
//   if (const ContentEntry* wizard = mine.byKey(ContentKind::characterClass, "wizard")) ...
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/content_kind.h"
#include "vtt_rules/table_rules.h"

namespace rules {

class ContentLibrary {
 public:
  struct Options {
    // The owner the ranking is made for; none for everybody.
    std::optional<std::string> viewer{};
    std::optional<TableRules> tableRules{};
    std::optional<std::string> campaignId{};
  };

  // The empty library: no entries, viewer, table rules or campaign.
  ContentLibrary();
  // A later entry with an id already given replaces the earlier one in the earlier one's place.
  explicit ContentLibrary(std::vector<ContentEntry> entries);
  ContentLibrary(std::vector<ContentEntry> entries, Options options);

  const std::optional<std::string>& viewer() const;
  const std::optional<TableRules>& tableRules() const;
  const std::optional<std::string>& campaignId() const;
  // Every entry, in the order given.
  const std::vector<ContentEntry>& entries() const;

  const ContentEntry* byId(std::string_view id) const;
  // The winner of that kind and key.
  const ContentEntry* byKey(ContentKind kind, std::string_view key) const;
  const ContentEntry* ofKindById(ContentKind kind, std::string_view id) const;
  // Every entry of the kind but characters' copies, by name (in UTF-16 code-unit order).
  std::vector<const ContentEntry*> ofKind(ContentKind kind) const;
  // The winners of the kind, one per key, by name.
  std::vector<const ContentEntry*> inUse(ContentKind kind) const;
  // `ofKind` as a character sees it: each copy among `ids` (the picked entry ids; an absent one is "") in
  // the place of every shared entry of its key.
  std::vector<const ContentEntry*> ofKindFor(ContentKind kind, std::span<const std::string> ids) const;
  // The subclasses whose parent is `classId` or, for a character's copy of a class, the winning class of the
  // copy's original key; in `ofKind` order.
  std::vector<const ContentEntry*> subclassesOf(std::string_view classId) const;

  // The library as that owner sees it: this one when there is no owner, when it already has a viewer, or
  // when the owner has no linked entries here; else a ranked view, made once per owner.
  ContentLibrary forOwner(const std::optional<std::string>& ownerId) const;
  // This library when the rules are equal; else one that shares every entry and winner, with no owner views.
  ContentLibrary withTableRules(std::optional<TableRules> rules) const;

  bool isSameAs(const ContentLibrary& other) const { return _state == other._state; }
  // The same library, or equal entries in the same order under equal viewer, table rules and campaign.
  friend bool operator==(const ContentLibrary& a, const ContentLibrary& b);

  // The shared indexes, defined with the library's code.
  struct Entries;
  struct Winners;

 private:
  struct State;
  explicit ContentLibrary(std::shared_ptr<State> state) : _state(std::move(state)) {}

  std::shared_ptr<State> _state;
};

// A display name for a key with no entry: each "-"-separated part with its first letter upper-cased, joined
// with spaces ("hunters-mark" gives "Hunters Mark").
std::string nameFromKey(std::string_view key);

}  // namespace rules
