/*
 * Checks the row lookup, the field comparison, the merge and the patches against one fixed build
 * and library, without any widget. Each call of build() and library() parses afresh, so no test
 * can affect another. Most tests read a base with fieldsOf, derive an edited value from it with
 * copyWith or withChoice, and compare that with the base. Patches are checked as JSON, which also
 * shows which fields were left out.
 */
#include <gtest/gtest.h>

#include "vtt_app/characters/entry_editor/row_fields.h"

namespace app::characters {
namespace {

using base::Json;

// Holds only the torch and the drills. The ids "gone", "nowhere" and "missing" used in build()
// have no entry here, which gives the rows that must fall back to a title by kind.
rules::ContentLibrary library() {
  return rules::ContentLibrary({rules::ContentEntry::fromJson(Json::parse(
                                    R"({"id":"torch","source":"SRD_5_2","kind":"ITEM","key":"torch","name":"Torch","data":{"category":"GEAR"}})")),
                                rules::ContentEntry::fromJson(Json::parse(
                                    R"({"id":"drills","source":"SRD_5_2","kind":"FEAT","key":"drills","name":"Battle Drills","data":{"category":"GENERAL"}})"))});
}

// A feat row "e1" with picks at and below its prefix, and one of "e10" that shares its first characters.
rules::CharacterBuild build() {
  // Row i1 sets its own name, quantity and notes, while i3 gives only ids and so shows the
  // defaults. The "class:c/x" choice lies outside any granted feat and must survive edits to one.
  return rules::CharacterBuild::fromJson(Json::parse(R"({
    "items":[{"entryId":"i1","itemId":"torch","name":"Old Flame","quantity":3,"notes":"smoky"},
             {"entryId":"i2","itemId":"gone"}, {"entryId":"i3","itemId":"torch"}],
    "spells":[{"entryId":"s1","spellId":"nowhere","prepared":true,"notes":"loud"}],
    "grantedFeats":[{"entryId":"e1","featId":"drills","notes":"daily"},{"entryId":"e10","featId":"missing"}],
    "choices":{"granted/e1":["a"],"granted/e1/skills":["STEALTH","ARCANA"],"granted/e10":["b"],"class:c/x":["y"]}
  })"));
}

// Finds the row and reads its fields from equal builds. The id has to exist for that kind.
RowFields fieldsOf(SheetRowKind kind, const char* id) {
  const std::optional<EditedRow> row = EditedRow::find(build(), library(), kind, id);
  EXPECT_TRUE(row);
  return RowFields::of(*row, build());
}

TEST(EditedRow, FindsTheRowOfItsKindAndTitlesItByOwnNameEntryOrKind) {
  struct Case {
    SheetRowKind kind;
    const char* id;
    const char* title;
    bool entry;
  };
  // The three item rows walk down the order of titles: i1 has its own name although its entry is
  // called "Torch", i3 has none and takes the entry's, and i2 has neither and becomes "Item". The
  // last column says whether the library knows the entry.
  for (const Case& c : {Case{SheetRowKind::item, "i1", "Old Flame", true}, Case{SheetRowKind::item, "i3", "Torch", true},
                        Case{SheetRowKind::item, "i2", "Item", false}, Case{SheetRowKind::spell, "s1", "Spell", false},
                        Case{SheetRowKind::feat, "e1", "Battle Drills", true}, Case{SheetRowKind::feat, "e10", "Feat", false}}) {
    const std::optional<EditedRow> row = EditedRow::find(build(), library(), c.kind, c.id);
    ASSERT_TRUE(row) << c.id;
    EXPECT_EQ(row->title, c.title) << c.id;
    EXPECT_EQ(row->entry.has_value(), c.entry) << c.id;
    EXPECT_EQ(row->choicePrefix(), std::string("granted/") + c.id);
  }
  // An id of another kind is no row.
  EXPECT_FALSE(EditedRow::find(build(), library(), SheetRowKind::spell, "i1"));
  EXPECT_FALSE(EditedRow::find(build(), library(), SheetRowKind::item, "nope"));
}

TEST(RowFields, AreReadWithTheirDefaultsAndAFeatsChoicesUnderItsPrefixOnly) {
  const RowFields item = fieldsOf(SheetRowKind::item, "i1");
  EXPECT_EQ(item.name(), "Old Flame");
  EXPECT_EQ(item.quantity(), 3);
  EXPECT_EQ(item.notes(), "smoky");
  const RowFields plain = fieldsOf(SheetRowKind::item, "i3");
  // A row without a name reads as an empty text, not as the title "Torch".
  EXPECT_EQ(plain.name(), "");
  EXPECT_EQ(plain.quantity(), 1);
  EXPECT_EQ(plain.bonus(), 0);
  EXPECT_FALSE(plain.equipped());
  EXPECT_TRUE(fieldsOf(SheetRowKind::spell, "s1").prepared());
  const RowFields feat = fieldsOf(SheetRowKind::feat, "e1");
  EXPECT_EQ(feat.notes(), "daily");
  // "granted/e10" begins with the same characters as "granted/e1" but belongs to another feat, so
  // a plain match on the start of the string would wrongly bring in its pick "b".
  EXPECT_EQ(feat.choices(), (RowChoices{{"granted/e1", {"a"}}, {"granted/e1/skills", {"STEALTH", "ARCANA"}}}));
}

TEST(RowFields, CompareTrimmedTextsAndPicksInOrderButNeverTheTitle) {
  // A feat row has an empty name and the default quantity 1, so the cases below can change those
  // fields too, although no feat uses them.
  const RowFields base = fieldsOf(SheetRowKind::feat, "e1");
  struct Case {
    const char* what;
    RowFields other;
    bool equal;
  };
  const Case cases[] = {
      {"trailing space in the notes", base.copyWith({.notes = QString("daily ")}), true},
      {"spaces around the name", base.copyWith({.name = QString("  ")}), true},
      {"another title", RowFields({.title = "Other", .notes = "daily", .choices = base.choices()}), true},
      {"other notes", base.copyWith({.notes = QString("weekly")}), false},
      {"picks in another order", base.withChoice("granted/e1/skills", {"ARCANA", "STEALTH"}), false},
      {"one more choice key", base.withChoice("granted/e1/more", {"x"}), false},
      {"quantity", base.copyWith({.quantity = 2}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base == c.other, c.equal) << c.what;
    EXPECT_EQ(base.differsFrom(c.other), !c.equal) << c.what;
    // Hashes are compared only for equal values, because different ones may collide. Picks in
    // another order do so here: the number of keys is the same, and only the equality tells them
    // apart.
    if (c.equal) {
      EXPECT_EQ(std::hash<RowFields>()(base), std::hash<RowFields>()(c.other)) << c.what;
    }
  }
  EXPECT_TRUE(DeepCollectionEqualityLite::mapEquals({{"a", {"1", "2"}}}, {{"a", {"1", "2"}}}));
  // Same size but another key: the lookup has to fail, as the sizes alone would not show the
  // difference.
  EXPECT_FALSE(DeepCollectionEqualityLite::mapEquals({{"a", {"1"}}}, {{"b", {"1"}}}));
  // The second map has one more key with no picks, and that alone makes them differ.
  EXPECT_FALSE(DeepCollectionEqualityLite::mapEquals({{"a", {"1"}}}, {{"a", {"1"}}, {"b", {}}}));
}

TEST(RowFields, RebaseKeepsTheUsersEditsAndTakesEverythingElseFromTheNewBase) {
  const RowFields oldBase = fieldsOf(SheetRowKind::item, "i1");
  const RowFields newBase = oldBase.copyWith({.quantity = 5});
  const RowFields notesEdited = oldBase.copyWith({.notes = QString("bright")});
  // The user changed only the notes, so the quantity goes from 3 to the new base's 5 and "bright"
  // stays.
  const RowFields rebased = notesEdited.rebasedOn(oldBase, newBase);
  EXPECT_EQ(rebased.quantity(), 5);
  EXPECT_EQ(rebased.notes(), "bright");

  const RowFields two = oldBase.copyWith({.quantity = 2});
  // Both sides moved away from 2, the user to 3 and the other change to 5. The user's 3 wins.
  EXPECT_EQ(two.copyWith({.quantity = 3}).rebasedOn(two, two.copyWith({.quantity = 5})).quantity(), 3);

  // The choices go as a whole: untouched ones follow the new base, edited ones stay.
  const RowFields feat = fieldsOf(SheetRowKind::feat, "e1");
  // The change from elsewhere turns the pick under "granted/e1" from "a" into "b", while `mine`
  // below edits the other key.
  const RowFields elsewhere = feat.withChoice("granted/e1", {"b"});
  EXPECT_EQ(feat.rebasedOn(feat, elsewhere).choices(), elsewhere.choices());
  const RowFields mine = feat.withChoice("granted/e1/skills", {"HISTORY"});
  // Although the two edits touch different keys, they are not combined: the result keeps the
  // user's whole map, with "a" still under "granted/e1".
  EXPECT_EQ(mine.rebasedOn(feat, elsewhere).choices(), mine.choices());
  // The title follows the new base even when the user's choices are kept.
  EXPECT_EQ(mine.rebasedOn(feat, RowFields({.title = "New"})).title(), "New");
}

TEST(RowFields, PatchesCarryOnlyWhatChangedWithTextsTrimmed) {
  const RowFields item = fieldsOf(SheetRowKind::item, "i1");
  EXPECT_EQ(item.copyWith({.quantity = 4}).itemPatch(item).toJson(), Json({{"quantity", 4}}));
  // Blanks over "Old Flame" clear the name and are sent as "", while the notes are still "smoky"
  // once trimmed and are left out.
  EXPECT_EQ(item.copyWith({.name = QString("   "), .notes = QString(" smoky ")}).itemPatch(item).toJson(),
            Json({{"name", ""}}));
  EXPECT_EQ(item.copyWith({.bonus = 1, .equipped = true}).itemPatch(item).toJson(),
            Json({{"bonus", 1}, {"equipped", true}}));
  // Without edits the patch is empty, so a caller can tell that there is nothing to send.
  EXPECT_TRUE(item.itemPatch(item).toJson().empty());

  const RowFields spell = fieldsOf(SheetRowKind::spell, "s1");
  // False and an emptied text are real changes from true and "loud", so both must appear in the
  // patch rather than be dropped as empty values.
  EXPECT_EQ(spell.copyWith({.prepared = false, .notes = QString("")}).spellPatch(spell).toJson(),
            Json({{"prepared", false}, {"notes", ""}}));

  // One changed choice sends every choice of the row.
  const RowFields feat = fieldsOf(SheetRowKind::feat, "e1");
  // Only the pick under "granted/e1" changed, yet the unchanged skills are sent along in their
  // stored order.
  const Json patch = feat.withChoice("granted/e1", {"c"}).featPatch(feat).toJson();
  EXPECT_EQ(patch, Json({{"choices", {{"granted/e1", {"c"}}, {"granted/e1/skills", {"STEALTH", "ARCANA"}}}}}));
}

TEST(RowFields, ApplyToReplacesOnlyAFeatRowsChoices) {
  const std::optional<EditedRow> feat = EditedRow::find(build(), library(), SheetRowKind::feat, "e1");
  // The edited map leaves out "granted/e1/skills", to show that a key the user no longer has is
  // removed from the build.
  const RowFields edited = RowFields::of(*feat, build()).copyWith({.choices = RowChoices{{"granted/e1", {"z"}}}});
  const rules::CharacterBuild applied = edited.applyTo(build(), *feat);
  // The skills key is gone and "granted/e1" has its new pick, while the other feat's choices and
  // the class's stay as they were.
  EXPECT_EQ(applied.toJson()["choices"], Json::parse(R"({"granted/e10":["b"],"class:c/x":["y"],"granted/e1":["z"]})"));
  const std::optional<EditedRow> item = EditedRow::find(build(), library(), SheetRowKind::item, "i1");
  const rules::CharacterBuild same = build();
  // The fields still carry the feat's edited choices, but the row passed in is an item, so the
  // build must come back the same.
  EXPECT_TRUE(edited.applyTo(same, *item).isSameAs(same));
}

}  // namespace
}  // namespace app::characters
