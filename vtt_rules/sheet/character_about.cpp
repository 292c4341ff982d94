/*
 * Reads, writes, edits and hashes a character's descriptive texts by looping over one table
 * instead of naming each text in each function. A row of the table ties a JSON key to the matching
 * members of Fields and Changes. A new text therefore needs a member in both structs and one row
 * here, and the array size raised with it.
 */
#include "vtt_rules/sheet/character_about.h"

#include "base/hash.h"
#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

namespace {

using AboutText = std::string CharacterAbout::Fields::*;
using AboutChange = std::optional<std::string> CharacterAbout::Changes::*;

// The member pointers let a loop reach the same text in whichever Fields or Changes object it has
// at hand.
struct AboutKey {
  std::string_view key;
  AboutText text;
  AboutChange change;
};

// The texts in field order, which is also the order they are written in.
constexpr std::array<AboutKey, 17> kAboutKeys{{
    {"alignment", &CharacterAbout::Fields::alignment, &CharacterAbout::Changes::alignment},
    {"faith", &CharacterAbout::Fields::faith, &CharacterAbout::Changes::faith},
    {"organizations", &CharacterAbout::Fields::organizations, &CharacterAbout::Changes::organizations},
    {"allies", &CharacterAbout::Fields::allies, &CharacterAbout::Changes::allies},
    {"enemies", &CharacterAbout::Fields::enemies, &CharacterAbout::Changes::enemies},
    {"backstory", &CharacterAbout::Fields::backstory, &CharacterAbout::Changes::backstory},
    {"age", &CharacterAbout::Fields::age, &CharacterAbout::Changes::age},
    {"gender", &CharacterAbout::Fields::gender, &CharacterAbout::Changes::gender},
    {"height", &CharacterAbout::Fields::height, &CharacterAbout::Changes::height},
    {"weight", &CharacterAbout::Fields::weight, &CharacterAbout::Changes::weight},
    {"eyes", &CharacterAbout::Fields::eyes, &CharacterAbout::Changes::eyes},
    {"hair", &CharacterAbout::Fields::hair, &CharacterAbout::Changes::hair},
    {"skin", &CharacterAbout::Fields::skin, &CharacterAbout::Changes::skin},
    {"traits", &CharacterAbout::Fields::traits, &CharacterAbout::Changes::traits},
    {"ideals", &CharacterAbout::Fields::ideals, &CharacterAbout::Changes::ideals},
    {"bonds", &CharacterAbout::Fields::bonds, &CharacterAbout::Changes::bonds},
    {"flaws", &CharacterAbout::Fields::flaws, &CharacterAbout::Changes::flaws},
}};

}  // namespace

CharacterAbout CharacterAbout::fromJson(const Json& object) {
  base::requireObject(object, "About");
  Fields fields;
  for (const AboutKey& about : kAboutKeys) fields.*about.text = readText(object, about.key);
  return CharacterAbout(std::move(fields));
}

Json CharacterAbout::toJson() const {
  Json json = Json::object();
  for (const AboutKey& about : kAboutKeys) {
    // Leaving out an empty text loses nothing, since the reader turns a missing key back into an
    // empty text.
    if (const std::string& text = _fields.*about.text; !text.empty()) json[std::string(about.key)] = text;
  }
  return json;
}

CharacterAbout CharacterAbout::copyWith(Changes changes) const {
  Fields fields = _fields;
  for (const AboutKey& about : kAboutKeys) {
    // A change that holds an empty string clears the text; only a change that holds no value keeps
    // the old one. The changes were passed by value, so the string can be moved out.
    if (auto& change = changes.*about.change) fields.*about.text = std::move(*change);
  }
  return CharacterAbout(std::move(fields));
}

}  // namespace rules

// Runs over the whole table, which lists all the members of Fields, so equal objects hash alike. A
// text missing from the table would not affect the hash.
std::size_t std::hash<rules::CharacterAbout>::operator()(const rules::CharacterAbout& about) const {
  std::size_t seed = 0;
  for (const rules::AboutKey& key : rules::kAboutKeys)
    seed = base::hashCombine(seed, base::hashOf(about.fields().*key.text));
  return seed;
}
