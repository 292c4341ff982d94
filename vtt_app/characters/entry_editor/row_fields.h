#pragma once
// One given row of a character (a carried item, known spell or granted feat) as found in a build, and the
// fields of it that a user edits on the character: the unit of editing, of "did anything change", of the
// merge with changes made elsewhere, and of the patches sent.
//
//   const std::optional<EditedRow> row = EditedRow::find(build, library.forOwner(owner), SheetRowKind::item, id);
//   const RowFields base = RowFields::of(*row, build);
//   const RowFields edited = base.copyWith({.quantity = 3});
//   ItemPatch patch = edited.itemPatch(base);   // {"quantity": 3}
//
// Names and notes compare trimmed (whitespace at either end is no change); a feat's choices compare key by
// key, their picks in order. The title only names the row in messages.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vtt_app/characters/character.h"
// The rules name a member `slots`, which Qt defines as a macro.
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/content_library.h"
#pragma pop_macro("slots")

namespace app::characters {

using RowChoices = std::map<std::string, std::vector<std::string>>;

// Maps of picks equal key by key, each list element by element in order.
struct DeepCollectionEqualityLite {
  static bool mapEquals(const RowChoices& a, const RowChoices& b);
};

struct EditedRow {
  SheetRowKind kind = SheetRowKind::item;
  QString entryId{};
  // The item's own name, else its entry's, else "Item" ("Spell", "Feat").
  QString title{};
  // None when the library no longer holds the row's entry.
  std::optional<rules::ContentEntry> entry{};
  std::optional<rules::CarriedItem> item{};
  std::optional<rules::KnownSpell> spell{};
  std::optional<rules::GrantedFeat> feat{};

  // "granted/<entryId>": a granted feat's picks lie here and below it.
  std::string choicePrefix() const { return "granted/" + entryId.toStdString(); }

  // The first row of that kind with that id; `library` as the character's owner sees it.
  static std::optional<EditedRow> find(const rules::CharacterBuild& build, const rules::ContentLibrary& library,
                                       SheetRowKind kind, const QString& entryId);
};

class RowFields {
 public:
  struct Fields {
    QString title{};
    QString name{};
    std::int64_t quantity = 1;
    std::int64_t bonus = 0;
    bool equipped = false;
    bool attuned = false;
    bool prepared = false;
    QString notes{};
    RowChoices choices{};
  };
  // Each left out keeps the field.
  struct Changes {
    std::optional<QString> name{};
    std::optional<std::int64_t> quantity{};
    std::optional<std::int64_t> bonus{};
    std::optional<bool> equipped{};
    std::optional<bool> attuned{};
    std::optional<bool> prepared{};
    std::optional<QString> notes{};
    std::optional<RowChoices> choices{};
  };

  RowFields() = default;
  explicit RowFields(Fields fields) : _f(std::move(fields)) {}

  // The row's fields with their defaults; a feat's choices are every pick under its prefix.
  static RowFields of(const EditedRow& row, const rules::CharacterBuild& build);

  const QString& title() const { return _f.title; }
  const QString& name() const { return _f.name; }
  std::int64_t quantity() const { return _f.quantity; }
  std::int64_t bonus() const { return _f.bonus; }
  bool equipped() const { return _f.equipped; }
  bool attuned() const { return _f.attuned; }
  bool prepared() const { return _f.prepared; }
  const QString& notes() const { return _f.notes; }
  const RowChoices& choices() const { return _f.choices; }

  friend bool operator==(const RowFields& a, const RowFields& b);
  bool differsFrom(const RowFields& other) const { return !(*this == other); }

  // These edited fields moved from `oldBase` onto `newBase`: each field the user left as it was takes the
  // new base's value (plain equality, no trimming), each changed one stays; the choices go as one.
  RowFields rebasedOn(const RowFields& oldBase, const RowFields& newBase) const;
  // The build with a feat row's edited choices in place of those stored under its prefix.
  rules::CharacterBuild applyTo(const rules::CharacterBuild& build, const EditedRow& row) const;
  RowFields withChoice(const std::string& key, std::vector<std::string> picks) const;
  RowFields copyWith(Changes changes) const;

  // What changed against `base`; names and notes trimmed, an emptied one sent as "".
  ItemPatch itemPatch(const RowFields& base) const;
  SpellPatch spellPatch(const RowFields& base) const;
  // The whole choices map when any pick changed.
  FeatPatch featPatch(const RowFields& base) const;

 private:
  Fields _f;
};

}  // namespace app::characters

template <>
struct std::hash<app::characters::RowFields> {
  std::size_t operator()(const app::characters::RowFields& fields) const;
};
