/*
 * Finds one row of a character build and turns it into a value that can be edited, compared,
 * merged and sent as a patch. EditedRow::find copies the row and its library entry, and
 * RowFields::of reads the editable fields from that copy plus, for a feat, the picks stored in the
 * build. Edits never change a RowFields in place: withChoice, copyWith and rebasedOn return new
 * ones. The patch methods compare the edited value with the base it started from, so a caller has
 * to keep that base, and after a rebase must compare with the new one.
 */
#include "vtt_app/characters/entry_editor/row_fields.h"

#include "base/hash.h"

namespace app::characters {

namespace {

// A missing text and an empty one both become an empty string, so later comparisons do not tell
// them apart.
QString textOf(const std::optional<std::string>& text) { return text ? QString::fromStdString(*text) : QString(); }

// The fallback serves both a row without an entry and an entry whose name is empty.
QString entryName(const std::optional<rules::ContentEntry>& entry, const char* fallback) {
  if (entry && !entry->name().empty()) return QString::fromStdString(entry->name());
  return QString::fromLatin1(fallback);
}

// Copies the entry out of the library, so an EditedRow stays usable after the library it was found
// in is gone.
std::optional<rules::ContentEntry> entryOf(const rules::ContentLibrary& library, rules::ContentKind kind,
                                           const std::string& id) {
  if (const rules::ContentEntry* found = library.ofKindById(kind, id)) return *found;
  return std::nullopt;
}

}  // namespace

// With equal sizes, finding each key of `a` in `b` is enough, since `b` then has no room for an
// extra key. A key with an empty list still counts: {"a": ["1"]} differs from {"a": ["1"], "b":
// []}.
bool DeepCollectionEqualityLite::mapEquals(const RowChoices& a, const RowChoices& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, picks] : a) {
    const auto other = b.find(key);
    if (other == b.end() || other->second != picks) return false;
  }
  return true;
}

// Scans only the list of the given kind, so an item's id looked up as a spell gives nothing. A row
// whose entry is missing from the library is still found, with `entry` empty and the title taken
// from the kind.
std::optional<EditedRow> EditedRow::find(const rules::CharacterBuild& build, const rules::ContentLibrary& library,
                                         SheetRowKind kind, const QString& entryId) {
  const std::string id = entryId.toStdString();
  EditedRow row{.kind = kind, .entryId = entryId};
  switch (kind) {
    case SheetRowKind::feat:
      for (const rules::GrantedFeat& feat : build.grantedFeats()) {
        if (feat.entryId() != id) continue;
        row.feat = feat;
        row.entry = entryOf(library, rules::ContentKind::feat, feat.featId());
        row.title = entryName(row.entry, "Feat");
        return row;
      }
      return std::nullopt;
    case SheetRowKind::spell:
      for (const rules::KnownSpell& spell : build.spells()) {
        if (spell.entryId() != id) continue;
        row.spell = spell;
        row.entry = entryOf(library, rules::ContentKind::spell, spell.spellId());
        row.title = entryName(row.entry, "Spell");
        return row;
      }
      return std::nullopt;
    // Items are handled after the switch, so every path through the function ends in a return.
    case SheetRowKind::item:
      break;
  }
  for (const rules::CarriedItem& item : build.items()) {
    if (item.entryId() != id) continue;
    row.item = item;
    row.entry = entryOf(library, rules::ContentKind::item, item.itemId());
    // An own name that is set but empty counts as none, and the title then comes from the entry.
    row.title = item.name() && !item.name()->empty() ? QString::fromStdString(*item.name()) : entryName(row.entry, "Item");
    return row;
  }
  return std::nullopt;
}

// Takes `row` to hold one of item, spell or feat, as find leaves it. Fields the kind does not have
// keep their defaults, so they are equal on both sides of any later comparison of two rows of that
// kind.
RowFields RowFields::of(const EditedRow& row, const rules::CharacterBuild& build) {
  Fields fields{.title = row.title};
  if (row.item) {
    fields.name = textOf(row.item->name());
    fields.quantity = row.item->quantity();
    fields.bonus = row.item->bonus();
    fields.equipped = row.item->equipped();
    fields.attuned = row.item->attuned();
    fields.notes = textOf(row.item->notes());
  } else if (row.spell) {
    fields.prepared = row.spell->prepared();
    fields.notes = textOf(row.spell->notes());
  } else if (row.feat) {
    fields.notes = textOf(row.feat->notes());
    // The picks live in the build's choices rather than on the feat itself, so `build` should be
    // the one the row was found in.
    for (const auto& [key, picks] : build.choicesUnder(row.choicePrefix())) fields.choices[key] = picks;
  }
  return RowFields(std::move(fields));
}

// The title is left out on purpose of the comparison, as it only names the row. Any field added
// here with a looser comparison needs the same treatment in the hash below, or equal values would
// hash differently.
bool operator==(const RowFields& a, const RowFields& b) {
  return a._f.name.trimmed() == b._f.name.trimmed() && a._f.quantity == b._f.quantity && a._f.bonus == b._f.bonus &&
         a._f.equipped == b._f.equipped && a._f.attuned == b._f.attuned && a._f.prepared == b._f.prepared &&
         a._f.notes.trimmed() == b._f.notes.trimmed() &&
         DeepCollectionEqualityLite::mapEquals(a._f.choices, b._f.choices);
}

// A three-way merge, field by field. With an old quantity of 3 and a new one of 5, an untouched 3
// becomes 5, while an edited 4 stays 4. An edit that was put back to the old value counts as
// untouched. When both sides changed a field, the user's value wins.
RowFields RowFields::rebasedOn(const RowFields& oldBase, const RowFields& newBase) const {
  const auto pick = [](const auto& edited, const auto& before, const auto& after) {
    return edited == before ? after : edited;
  };
  const Fields& o = oldBase._f;
  const Fields& n = newBase._f;
  // The title is not edited by the user, so it comes from the new base without a comparison.
  return RowFields(Fields{
      .title = n.title,
      .name = pick(_f.name, o.name, n.name),
      .quantity = pick(_f.quantity, o.quantity, n.quantity),
      .bonus = pick(_f.bonus, o.bonus, n.bonus),
      .equipped = pick(_f.equipped, o.equipped, n.equipped),
      .attuned = pick(_f.attuned, o.attuned, n.attuned),
      .prepared = pick(_f.prepared, o.prepared, n.prepared),
      .notes = pick(_f.notes, o.notes, n.notes),
      .choices = DeepCollectionEqualityLite::mapEquals(_f.choices, o.choices) ? n.choices : _f.choices,
  });
}

// Only choices are carried into the build; edited notes are not, and item and spell rows return
// the build unchanged. Everything stored under the prefix is replaced, so a key missing from the
// edited choices disappears from the result.
rules::CharacterBuild RowFields::applyTo(const rules::CharacterBuild& build, const EditedRow& row) const {
  if (row.kind != SheetRowKind::feat) return build;
  rules::BuildChoices choices;
  for (const auto& [key, picks] : _f.choices) choices.set(key, picks);
  return build.withChoicesUnder(row.choicePrefix(), choices);
}

// Adds the key or replaces its picks, leaving the other keys alone. An empty list keeps the key in
// the map, which compares as different from a map without it.
RowFields RowFields::withChoice(const std::string& key, std::vector<std::string> picks) const {
  Fields fields = _f;
  fields.choices[key] = std::move(picks);
  return RowFields(std::move(fields));
}

// The test is whether a change is present, not whether it is truthy, so false, 0 and an empty text
// are all set like any other value.
RowFields RowFields::copyWith(Changes changes) const {
  Fields fields = _f;
  if (changes.name) fields.name = std::move(*changes.name);
  if (changes.quantity) fields.quantity = *changes.quantity;
  if (changes.bonus) fields.bonus = *changes.bonus;
  if (changes.equipped) fields.equipped = *changes.equipped;
  if (changes.attuned) fields.attuned = *changes.attuned;
  if (changes.prepared) fields.prepared = *changes.prepared;
  if (changes.notes) fields.notes = std::move(*changes.notes);
  if (changes.choices) fields.choices = std::move(*changes.choices);
  return RowFields(std::move(fields));
}

namespace {

// The trimmed edited text, left out when it equals the base's.
std::optional<QString> changedText(const QString& edited, const QString& base) {
  const QString trimmed = edited.trimmed();
  if (trimmed == base) return std::nullopt;
  // A cleared text returns an empty string rather than nullopt, which keeps "remove the name"
  // apart from "no change".
  return trimmed;
}

}  // namespace

// Fields that did not change stay unset in the patch. With the base name "Old Flame" and notes
// "smoky", a name of "   " gives name "" and notes of " smoky " give nothing.
ItemPatch RowFields::itemPatch(const RowFields& base) const {
  ItemPatch patch;
  patch.name = changedText(_f.name, base._f.name);
  if (_f.quantity != base._f.quantity) patch.quantity = static_cast<int>(_f.quantity);
  if (_f.bonus != base._f.bonus) patch.bonus = static_cast<int>(_f.bonus);
  if (_f.equipped != base._f.equipped) patch.equipped = _f.equipped;
  if (_f.attuned != base._f.attuned) patch.attuned = _f.attuned;
  patch.notes = changedText(_f.notes, base._f.notes);
  return patch;
}

// Looks only at the two fields a spell row has; a changed quantity or name would not show up here.
SpellPatch RowFields::spellPatch(const RowFields& base) const {
  SpellPatch patch;
  if (_f.prepared != base._f.prepared) patch.prepared = _f.prepared;
  patch.notes = changedText(_f.notes, base._f.notes);
  return patch;
}

// The map is compared as a whole, so picks that only changed order also send it.
FeatPatch RowFields::featPatch(const RowFields& base) const {
  FeatPatch patch;
  if (!DeepCollectionEqualityLite::mapEquals(_f.choices, base._f.choices)) patch.choices = _f.choices;
  patch.notes = changedText(_f.notes, base._f.notes);
  return patch;
}

}  // namespace app::characters

// Trims the texts as operator== does, so that equal values get equal hashes. Choices add only
// their number of keys: two values with other picks under as many keys collide and are told apart
// by operator==. The title stays out, since equal values may differ in it.
std::size_t std::hash<app::characters::RowFields>::operator()(const app::characters::RowFields& fields) const {
  return base::hashValues(fields.name().trimmed(), fields.quantity(), fields.bonus(), fields.equipped(),
                          fields.attuned(), fields.prepared(), fields.notes().trimmed(), fields.choices().size());
}
