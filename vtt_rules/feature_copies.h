#pragma once
// A character's own copies of class, subclass and species entries, compared feature by feature with the
// shared entries they were copied from, so the sheet can mark changed features and reset them.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/content_library.h"

namespace rules {

// The data key under which a kind keeps its features ("features", "traits", "benefits"); none for kinds
// without features here.
std::optional<std::string_view> featureListKey(ContentKind kind);

// The first element of the entry's feature list that is an object whose "key" is `key`; null when the kind
// keeps no features, the list is absent or null, or nothing matches. A feature list that is not a list is a
// TypeError.
const base::Json* featureJson(const ContentEntry& entry, std::string_view key);

// Whether the copy's feature of that key differs from the shared one, compared as compact JSON texts (keys in
// stored order). False when the copy has no such feature; true when there is no shared entry or it lacks one.
bool featureDiffers(const ContentEntry& copy, const ContentEntry* shared, std::string_view key);

// The feature differs and the shared entry has one to go back to.
bool featureResettable(const ContentEntry& copy, const ContentEntry* shared, std::string_view key);

class FeatureCopy {
 public:
  FeatureCopy(ContentEntry entry, std::optional<ContentEntry> shared, std::vector<std::string> keys)
      : _entry(std::move(entry)), _shared(std::move(shared)), _keys(std::move(keys)) {}

  // The character's own copy.
  const ContentEntry& entry() const { return _entry; }
  // The shared entry it came from; none when the library no longer has it.
  const std::optional<ContentEntry>& shared() const { return _shared; }
  // The keys of the copy's features that differ, in the copy's order.
  const std::vector<std::string>& keys() const { return _keys; }

 private:
  ContentEntry _entry;
  std::optional<ContentEntry> _shared;
  std::vector<std::string> _keys;
};

// The library's entry of a kind by key (the one that wins the key), or none.
using EntryByKey = std::function<std::optional<ContentEntry>(ContentKind kind, std::string_view key)>;

// The copy record of each candidate that belongs to a character and differs from its shared entry, in
// candidate order, each entry id once. The candidates are a sheet's class entries, each followed by its
// subclass entry, then its species entry.
std::vector<FeatureCopy> featureCopies(std::span<const ContentEntry> candidates, const EntryByKey& byKey);

// The copy records of a derived sheet against the library it was derived with: its classes in sheet order,
// each followed by its subclass, then its species; shared entries are looked up by the copy's original key.
std::vector<FeatureCopy> featureCopies(const CharacterSheet& sheet, const ContentLibrary& library);

}  // namespace rules
