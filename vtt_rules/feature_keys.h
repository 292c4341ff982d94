#pragma once
// The feature lists the content editors change in place: a class's or subclass's "features", a species'
// "traits", a feat's "benefits". Each feature and each option of its player choice gets a stable `key` made
// from its name when it is first saved; a character's picks refer to it, so a saved key never changes.
//
// The editor holds one `JsonIdentitySet` of the features and options created since it opened (the added
// set). Those are keyed afresh from their names at every save or preview, on the copy being saved, so until
// the editor closes a new feature's key follows its name; the live data never receives them.
//
//   JsonIdentitySet added;
//   added.add(features.emplace_back(newFeature()));
//   const base::Json saved = withFeatureKeys(data, added);   // what is stored: keyed, without marks
//
// Data edited as JSON may hold any shape: nothing here throws on it; values of the wrong type read as absent.
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "vtt_rules/json_mark.h"

namespace rules {

// The kind of feature list an editor shows; its name goes into texts and view keys ("Add trait").
enum class FeatureKind { feature, trait, benefit };
std::string_view featureKindName(FeatureKind kind);

// The key form of a name: lower case, apostrophes dropped, every other run of characters outside a-z and 0-9
// one hyphen, no hyphen at either end; `fallback` when nothing is left ("Bard’s Song" → "bards-song").
std::string slug(std::string_view text, std::string_view fallback = "feature");

// Gives every map of `list` that is in `added` a key made from its name, unique within the list; the other
// maps keep theirs, whatever their names now say, and their keys are taken.
void assignKeys(base::Json& list, const JsonIdentitySet& added);

// Keys the features under `property` of `saved`, and the options of their choices, whose counterparts in
// `data` (paired by position; `saved` is a copy of `data`) are in `added`; options are unique within their
// choice, features within their list. Only `saved` changes, and loses every mark.
void assignFeatureKeys(const base::Json& data, base::Json& saved, const JsonIdentitySet& added,
                       std::string_view property = "features");
// A copy of `data` with `assignFeatureKeys` applied: what an editor stores or previews.
base::Json withFeatureKeys(const base::Json& data, const JsonIdentitySet& added,
                           std::string_view property = "features");

// {"key": "feature", "name": "", "levels": [], "description": "", "effects": []}.
base::Json newFeature();
// True when the feature's choice has an option whose name is missing or blank.
bool unnamedOption(const base::Json& feature);
// The feature's levels, each truncated to a whole number (entries that are not numbers skipped); [1] when
// none is left.
std::vector<int> featureLevels(const base::Json& feature);

}  // namespace rules
