/*
 * Finds the features in which a character's own content entries differ from the shared entries
 * they came from. The kind of an entry gives the data key of its feature list, features are
 * matched by their "key", and matched pairs are compared as JSON text. The sheet overload gathers
 * the candidates and wraps the library as a lookup; the other overload does the filtering and
 * comparing.
 */
#include "vtt_rules/feature_copies.h"

#include <algorithm>

#include "base/json_read.h"

namespace rules {

using base::Json;

namespace {

const Json* featureListOf(const ContentEntry& entry) {
  const auto key = featureListKey(entry.kind());
  if (!key) return nullptr;
  return base::readOptionalArray(entry.data(), *key);
}

// Compact, keys in stored order; a text that is not UTF-8 is written with replacement characters instead of
// throwing.
std::string featureText(const Json& feature) { return feature.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Callers take "key" as a string reference afterwards, which throws for any other type, so this
// check has to come first.
bool isKeyedFeature(const Json& element) {
  if (!element.is_object()) return false;
  const auto key = element.find("key");
  return key != element.end() && key->is_string();
}

}  // namespace

// The switch has no default, so a compiler can warn when a new kind is not handled.
std::optional<std::string_view> featureListKey(ContentKind kind) {
  switch (kind) {
    case ContentKind::characterClass:
    case ContentKind::subclass:
      return "features";
    case ContentKind::species:
      return "traits";
    case ContentKind::feat:
      return "benefits";
    case ContentKind::background:
    case ContentKind::spell:
    case ContentKind::item:
    case ContentKind::condition:
    case ContentKind::monster:
      break;
  }
  return std::nullopt;
}

const Json* featureJson(const ContentEntry& entry, std::string_view key) {
  const Json* list = featureListOf(entry);
  if (!list) return nullptr;
  for (const Json& element : *list) {
    if (isKeyedFeature(element) && element["key"].get_ref<const std::string&>() == key) return &element;
  }
  return nullptr;
}

bool featureDiffers(const ContentEntry& copy, const ContentEntry* shared, std::string_view key) {
  const Json* own = featureJson(copy, key);
  if (!own) return false;
  const Json* original = shared ? featureJson(*shared, key) : nullptr;
  // Comparing text is strict: 1 against 1.0 counts as a change, and so does another order of the
  // same keys.
  return !original || featureText(*own) != featureText(*original);
}

bool featureResettable(const ContentEntry& copy, const ContentEntry* shared, std::string_view key) {
  // A feature the character added differs as well, but has nothing to go back to, so the shared
  // entry must hold the key too.
  return shared && featureJson(*shared, key) && featureDiffers(copy, shared, key);
}

std::vector<FeatureCopy> featureCopies(std::span<const ContentEntry> candidates, const EntryByKey& byKey) {
  std::vector<FeatureCopy> copies;
  std::vector<std::string> seen;
  for (const ContentEntry& entry : candidates) {
    // Entries without a character are shared ones, not copies. The id check keeps a subclass that
    // stands on the sheet twice from giving two records.
    if (!entry.characterId() || std::find(seen.begin(), seen.end(), entry.id()) != seen.end()) continue;
    seen.push_back(entry.id());
    if (!featureListKey(entry.kind())) continue;
    const Json* list = featureListOf(entry);
    // The copy's key differs from the shared one, so the lookup needs the original key. The result
    // lives for the whole pass, which the pointer handed on below relies on.
    const std::optional<ContentEntry> shared = byKey(entry.kind(), entry.originalKey());
    std::vector<std::string> keys;
    if (list) {
      for (const Json& element : *list) {
        if (!isKeyedFeature(element)) continue;
        const std::string& key = element["key"].get_ref<const std::string&>();
        // The first feature of a key stands for it, as `featureJson` finds it.
        if (featureDiffers(entry, shared ? &*shared : nullptr, key)) keys.push_back(key);
      }
    }
    // An unchanged copy leaves no record, even when its shared entry is gone.
    if (!keys.empty()) copies.emplace_back(entry, shared, std::move(keys));
  }
  return copies;
}

std::vector<FeatureCopy> featureCopies(const CharacterSheet& sheet, const ContentLibrary& library) {
  std::vector<ContentEntry> candidates;
  for (const SheetClass& sheetClass : sheet.fields().classes) {
    candidates.push_back(sheetClass.entry);
    if (sheetClass.subclass) candidates.push_back(*sheetClass.subclass);
  }
  if (sheet.fields().species) candidates.push_back(*sheet.fields().species);
  return featureCopies(candidates, [&library](ContentKind kind, std::string_view key) -> std::optional<ContentEntry> {
    // The library gives a pointer that may be null; the lookup turns it into an optional holding
    // its own copy of the entry.
    const ContentEntry* entry = library.byKey(kind, key);
    return entry ? std::optional<ContentEntry>(*entry) : std::nullopt;
  });
}

}  // namespace rules
