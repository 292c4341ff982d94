/*
 * Checks which entry a library picks when several share a key, how its lists are ordered, and when
 * two handles are the same library. Small entries are built through the helpers, and results are
 * mostly compared by id, since names and keys repeat on purpose. Handle identity is tested with
 * `isSameAs` and content with `==`, because a library may be equal to another without sharing its
 * state.
 */
#include "vtt_rules/sheet/content_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rules {
namespace {

using base::Json;

// The least data each kind reads.
ContentEntry libraryEntry(ContentSummary::Fields fields) {
  // An empty object does for the other kinds used here; feats and classes need the keys set below.
  Json data = Json::object();
  if (fields.kind == ContentKind::feat) data = {{"category", "GENERAL"}};
  if (fields.kind == ContentKind::characterClass) data = Json::parse(R"({"primaryAbility":{},"skills":{}})");
  return ContentEntry(std::move(fields), data);
}

// Sets no owner, campaign or character, so feats made here rank alike and none of them is a copy.
ContentEntry feat(std::string id, std::string key, std::string name) {
  return libraryEntry({.id = std::move(id), .kind = ContentKind::feat, .key = std::move(key), .name = std::move(name)});
}

std::vector<std::string> idsOf(const std::vector<const ContentEntry*>& entries) {
  std::vector<std::string> ids;
  for (const ContentEntry* entry : entries) ids.push_back(entry->id());
  return ids;
}

TEST(ContentLibrary, ACampaignEntryBeatsHomebrewInEitherOrderAndTiesKeepTheFirst) {
  ContentEntry campaign =
      libraryEntry({.id = "c", .campaignId = "k1", .kind = ContentKind::feat, .key = "alert", .name = "Alert"});
  ContentEntry homebrew =
      libraryEntry({.id = "h", .ownerId = "u1", .kind = ContentKind::feat, .key = "alert", .name = "Alert"});
  // Both orders are tried, since a settling that merely kept the first or the last entry would
  // pass one of them.
  EXPECT_EQ(ContentLibrary({campaign, homebrew}).byKey(ContentKind::feat, "alert")->id(), "c");
  EXPECT_EQ(ContentLibrary({homebrew, campaign}).byKey(ContentKind::feat, "alert")->id(), "c");

  ContentEntry second =
      libraryEntry({.id = "h2", .ownerId = "u1", .kind = ContentKind::feat, .key = "alert", .name = "Alert"});
  // Equal ranks do not displace the first winner, so list order decides between "h" and "h2".
  EXPECT_EQ(ContentLibrary({homebrew, second}).byKey(ContentKind::feat, "alert")->id(), "h");
  EXPECT_EQ(ContentLibrary({homebrew, second}).byKey(ContentKind::spell, "alert"), nullptr);
}

TEST(ContentLibrary, AnOwnersLinkedEntryWinsOnlyInThatOwnersView) {
  // The linked entry stands first in the list, so when "shared" wins the general view it does so
  // by rank and not by position.
  const ContentLibrary library({libraryEntry({.id = "ref",
                                              .ownerId = "U",
                                              .kind = ContentKind::feat,
                                              .key = "lucky",
                                              .name = "Lucky",
                                              .referenced = true}),
                                feat("shared", "lucky", "Lucky")},
                               {.tableRules = TableRules(), .campaignId = "k1"});
  EXPECT_EQ(library.byKey(ContentKind::feat, "lucky")->id(), "shared");
  const ContentLibrary mine = library.forOwner("U");
  EXPECT_EQ(mine.byKey(ContentKind::feat, "lucky")->id(), "ref");
  EXPECT_EQ(mine.viewer(), "U");
  EXPECT_EQ(mine.campaignId(), "k1");
  EXPECT_TRUE(library.forOwner("U").isSameAs(mine));  // made once
  // The library already has U as viewer, so asking for V neither ranks again nor falls back to the
  // general view.
  EXPECT_TRUE(mine.forOwner("V").isSameAs(mine));
  // V owns no linked entry here, so the ranking could not differ and the same handle comes back.
  EXPECT_TRUE(library.forOwner("V").isSameAs(library));
  EXPECT_TRUE(library.forOwner(std::nullopt).isSameAs(library));
}

TEST(ContentLibrary, ListsSortByNameAndLeaveCopiesOut) {
  // "x" has a "~" in its key but no character id, so it counts as a shared entry and stays in the
  // lists: a copy is told by its character id alone.
  const ContentLibrary library({feat("b", "b", "beta"), feat("a", "a", "Alpha"), feat("a2", "a", "Alpha (campaign)"),
                                feat("x", "a~1", "Alpha copy"), feat("b", "b", "Zeta")});
  // "Alpha" sorts before the longer names it begins, and "(" comes before "c", which puts "a2"
  // ahead of "x".
  EXPECT_EQ(idsOf(library.ofKind(ContentKind::feat)), (std::vector<std::string>{"a", "a2", "x", "b"}));
  // A later entry with an id already present takes its place: "b" is now "Zeta".
  EXPECT_EQ(library.entries().size(), 4u);
  EXPECT_EQ(library.entries()[0].name(), "Zeta");
  // "a" and "a2" tie on rank for the key "a", so the earlier one stays and "a2" drops out; "x"
  // wins its own key "a~1".
  EXPECT_EQ(idsOf(library.inUse(ContentKind::feat)), (std::vector<std::string>{"a", "x", "b"}));
  EXPECT_TRUE(library.inUse(ContentKind::spell).empty());
}

TEST(ContentLibrary, ACharactersCopyTakesThePlaceOfItsSharedEntry) {
  const ContentLibrary library({
      libraryEntry({.id = "wiz", .kind = ContentKind::characterClass, .key = "wizard", .name = "Wizard"}),
      libraryEntry({.id = "fig", .kind = ContentKind::characterClass, .key = "fighter", .name = "Fighter"}),
      libraryEntry({.id = "mine",
                    .kind = ContentKind::characterClass,
                    .key = "wizard~abc",
                    .name = "Wizard",
                    .characterId = "ch1"}),
      libraryEntry({.id = "evo", .kind = ContentKind::subclass, .key = "evoker", .name = "Evoker", .parentId = "wiz"}),
      libraryEntry({.id = "own", .kind = ContentKind::subclass, .key = "seer", .name = "Seer", .parentId = "mine"}),
      libraryEntry(
          {.id = "champ", .kind = ContentKind::subclass, .key = "champion", .name = "Champion", .parentId = "fig"}),
  });
  EXPECT_EQ(library.byKey(ContentKind::characterClass, "wizard")->id(), "wiz");
  // A copy is skipped when winners are settled, so even its own full key finds nothing.
  EXPECT_EQ(library.byKey(ContentKind::characterClass, "wizard~abc"), nullptr);
  const std::vector<std::string> picked{"mine", "", "fig"};
  // The empty id matches no entry and "fig" is not a copy, so only "mine" has an effect: it takes
  // the place of "wiz", after Fighter.
  EXPECT_EQ(idsOf(library.ofKindFor(ContentKind::characterClass, picked)), (std::vector<std::string>{"fig", "mine"}));
  // "mine" leads through its original key "wizard" to "wiz", so both the shared class's Evoker and
  // the copy's own Seer are found, while Champion belongs to another class.
  EXPECT_EQ(idsOf(library.subclassesOf("mine")), (std::vector<std::string>{"evo", "own"}));
  // The link runs one way: the shared class does not show subclasses made for a copy of it.
  EXPECT_EQ(idsOf(library.subclassesOf("wiz")), (std::vector<std::string>{"evo"}));
  EXPECT_EQ(library.byId("mine")->id(), "mine");
  EXPECT_EQ(library.byId(""), nullptr);
  EXPECT_EQ(library.ofKindById(ContentKind::species, "wiz"), nullptr);
}

TEST(ContentLibrary, NewTableRulesShareTheEntriesAndEqualOnesChangeNothing) {
  const ContentLibrary library({feat("a", "a", "A")}, {.tableRules = TableRules()});
  // Equal rules return the same handle, and with it any owner views already made.
  EXPECT_TRUE(library.withTableRules(TableRules()).isSameAs(library));
  const ContentLibrary changed = library.withTableRules(TableRules().withRolling(RollingRule::inApp));
  EXPECT_FALSE(changed.isSameAs(library));
  EXPECT_EQ(changed.tableRules()->rolling(), RollingRule::inApp);
  EXPECT_EQ(changed.byId("a"), library.byId("a"));  // the very same entry storage
  EXPECT_TRUE(ContentLibrary().entries().empty());
}

TEST(ContentLibrary, LibrariesOfEqualEntriesAndOptionsAreEqual) {
  const ContentLibrary library({feat("a", "a", "A"), feat("b", "b", "B")}, {.campaignId = "c1"});
  EXPECT_EQ(library, ContentLibrary({feat("a", "a", "A"), feat("b", "b", "B")}, {.campaignId = "c1"}));
  // The order of the entries is part of equality, as it decides ties between equal ranks.
  EXPECT_NE(library, ContentLibrary({feat("b", "b", "B"), feat("a", "a", "A")}, {.campaignId = "c1"}));
  EXPECT_NE(library, ContentLibrary({feat("a", "a", "A"), feat("b", "b", "B")}, {.campaignId = "c2"}));
  // Having no table rules differs from having default ones.
  EXPECT_NE(library, library.withTableRules(TableRules()));
  EXPECT_NE(library, ContentLibrary({feat("a", "a", "A"), feat("b", "b", "Bee")}, {.campaignId = "c1"}));
}

TEST(ContentLibrary, NameFromKey) {
  // Covers the edges: an empty key, a doubled hyphen, a leading hyphen that leaves a space in
  // front, and "mIXed", where only the first letter changes and the rest keeps its case.
  for (const auto& [key, name] : std::vector<std::pair<std::string, std::string>>{{"hunters-mark", "Hunters Mark"},
                                                                                  {"", ""},
                                                                                  {"a--b", "A  B"},
                                                                                  {"-x", " X"},
                                                                                  {"mIXed-9lives", "MIXed 9lives"}}) {
    EXPECT_EQ(nameFromKey(key), name) << key;
  }
}

}  // namespace
}  // namespace rules
