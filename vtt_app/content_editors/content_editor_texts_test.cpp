/*
 * Checks the texts and the starting data behind the content editors and the library list. The
 * first tests turn JSON literals into entries and compare the fact lines, feature titles and
 * headings made from them. The next ones build a `LibraryIndex` and read its rows and empty texts,
 * then compare the data that new and existing entries start from. The last test runs
 * `createCustomSpell` against a local service with an editor of its own, whose flags decide
 * whether it stores and whether the following read fails. Its steps share one service and one set
 * of flags, so their order matters.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <set>

#include "testing/await.h"
#include "testing/local_service_users.h"
#include "testing/sample_content.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/content_editors/entry_texts.h"
#include "vtt_rules/item_draft.h"

namespace app {
namespace {

using testing_support::await;

// Goes through `fromJson`, so a case names its kind by the JSON text ("SPELL") and not by the
// enum. Id, key and name are the same for every entry: the facts compared here come from `data`.
rules::ContentEntry textsEntry(const char* kind, const char* data) {
  base::Json entry = {{"id", "e1"}, {"source", "CUSTOM"}, {"kind", kind}, {"key", "e1"}, {"name", "E"}};
  entry["data"] = base::Json::parse(data);
  return rules::ContentEntry::fromJson(entry);
}

// Joins label and value into one string, so a case can state a whole line such as "Speed: 35 ft."
// and a wrong label fails as surely as a wrong value.
QStringList factLines(const rules::ContentEntry& entry) {
  QStringList lines;
  for (const EntryFact& fact : entryFacts(entry)) lines << fact.label + ": " + fact.value;
  return lines;
}

// Each case pins one line of an entry's facts and ignores the others, so a new fact for a kind
// does not break the existing cases.
TEST(EntryFacts, ReadEachKindsDataAsThePageShowsIt) {
  struct Case {
    const char* kind;
    const char* data;
    const char* fact;
  };
  // Several cases come in pairs around one switch. Level 0 reads "Cantrip (Evocation)" where level
  // 3 reads "3 (Evocation)"; two primary abilities join with "and" when `all` is true and with
  // "or" when it is absent; an empty `from` list means any skill, not none.
  const Case cases[] = {
      {"SPECIES", R"({"creatureType":"Humanoid","sizes":["SMALL","MEDIUM"],"speed":30})", "Size: Small or Medium"},
      {"SPECIES", R"({"creatureType":"Humanoid","sizes":["MEDIUM"],"speed":35})", "Speed: 35 ft."},
      {"SPELL", R"({"level":3,"school":"EVOCATION","castingTime":"10 minutes","ritual":true})",
       "Casting time: 10 minutes or ritual"},
      {"SPELL", R"({"level":0,"school":"EVOCATION"})", "Level: Cantrip (Evocation)"},
      {"SPELL", R"({"level":3,"school":"EVOCATION"})", "Level: 3 (Evocation)"},
      {"SPELL", R"({"level":2,"school":"ENCHANTMENT","duration":"Up to 1 minute","concentration":true})",
       "Duration: Concentration, Up to 1 minute"},
      {"CLASS", R"({"hitDie":12,"primaryAbility":{"abilities":["STR"]},"skills":{"choose":2,"from":[]}})", "Skills: Choose 2 from any skill"},
      {"CLASS", R"({"hitDie":12,"primaryAbility":{"abilities":["STR","CON"],"all":true},"skills":{"choose":2,"from":[]}})",
       "Primary ability: Strength and Constitution"},
      {"CLASS", R"({"hitDie":10,"primaryAbility":{"abilities":["STR","DEX"]},"skills":{"choose":2,"from":[]}})", "Primary ability: Strength or Dexterity"},
      {"SUBCLASS", R"({"spellcasting":{"progression":"THIRD","ability":"INT"}})", "Spellcasting: Third caster, Intelligence"},
      {"ITEM", R"({"category":"WAND","charges":{"max":3,"recharge":"1d3 at dawn"}})", "Charges: 3 (regains 1d3 at dawn)"},
      {"ITEM", R"({"category":"ARMOR","armor":{"category":"MEDIUM","base":14}})", "Armor: Medium armor"},
      {"ITEM", R"({"category":"WEAPON","weapon":{"damage":"1d8","damageType":"SLASHING","versatile":"1d10"}})",
       "Damage: 1d8 Slashing (1d10 two-handed)"},
      {"ITEM", R"({"category":"RING","bonus":2})", "Magic bonus: +2"},
      {"FEAT", R"({"category":"FIGHTING_STYLE","minimumLevel":4,"repeatable":true})", "Category: Fighting style"},
      {"FEAT", R"({"category":"GENERAL","minimumLevel":4})", "Minimum level: 4"},
      {"CONDITION", R"({"levels":6})", "Levels: 1 to 6"},
  };
  for (const Case& each : cases) {
    // On a failure the message prints every line the entry did produce, since `contains` alone
    // would only say false.
    EXPECT_TRUE(factLines(textsEntry(each.kind, each.data)).contains(QString::fromUtf8(each.fact)))
        << each.kind << " " << each.data << " → " << factLines(textsEntry(each.kind, each.data)).join(" | ").toStdString();
  }
  // A minimum level of 1 gives no line at all, while the 4 in the table above does. The search is
  // for the bare word, so the line would be caught whatever its value.
  EXPECT_FALSE(factLines(textsEntry("FEAT", R"({"category":"GENERAL","minimumLevel":1})")).join("|").contains("Minimum"));
  // A monster with only a type yields an empty list, not a "Type" line.
  EXPECT_TRUE(factLines(textsEntry("MONSTER", R"({"type":"Beast"})")).isEmpty());
}

// The title takes its suffix from the number of levels: none leaves the name alone, one gives
// "level 1", several give "levels 5, 11" in the plural.
TEST(EntryFacts, FeatureTitlesCountTheirLevelsAndChoicesTheirAmount) {
  const auto title = [](const char* json) { return featureTitle(rules::Feature::fromJson(base::Json::parse(json))); };
  EXPECT_EQ(title(R"({"key":"r","name":"Rage","levels":[1]})"), "Rage · level 1");
  EXPECT_EQ(title(R"({"key":"x","name":"Extra Attack","levels":[5,11]})"), "Extra Attack · levels 5, 11");
  EXPECT_EQ(title(R"({"key":"d","name":"Darkvision"})"), "Darkvision");
  // The options are left empty on purpose of the check: the line is made from the fixed count of 2
  // alone.
  const rules::Feature styles = rules::Feature::fromJson(base::Json::parse(
      R"({"key":"s","name":"Style","choice":{"count":{"type":"fixed","value":2},"options":[]}})"));
  EXPECT_EQ(featureChoiceLine(*styles.choice()), "Choose 2:");
  EXPECT_EQ(entryFeaturesHeading(rules::ContentKind::species), "Traits");
  EXPECT_EQ(entryFeaturesHeading(rules::ContentKind::feat), "Benefits");
  EXPECT_EQ(entryFeaturesHeading(rules::ContentKind::subclass), "Features");
}

// Covers the order that `LibraryIndex::of` gives the rows, the search over names and parents in
// `libraryRows`, and the wording of an empty list.
TEST(LibraryLists, SortByParentThenNameAndSayWhatAnEmptyTabHolds) {
  using rules::ContentKind;
  // The id doubles as the key, and the parent is the id of a class, not its name. The index has to
  // look the name up itself.
  const auto summary = [](const char* id, ContentKind kind, const char* name, std::optional<std::string> parent) {
    return rules::ContentSummary({.id = id, .kind = kind, .key = id, .name = name, .parentId = std::move(parent)});
  };
  // The subclasses are listed out of their expected order, so the result can't pass by keeping the
  // input order. "Loner" has no parent and "Orphan" names a class that is not in the list; both
  // must end up with an empty parent name.
  const LibraryIndex index = LibraryIndex::of({summary("wiz", ContentKind::characterClass, "Wizard", std::nullopt),
                                               summary("ftr", ContentKind::characterClass, "Fighter", std::nullopt),
                                               summary("s1", ContentKind::subclass, "evoker", "wiz"),
                                               summary("s2", ContentKind::subclass, "Abjurer", "wiz"),
                                               summary("s3", ContentKind::subclass, "Loner", std::nullopt),
                                               summary("s4", ContentKind::subclass, "Champion", "ftr"),
                                               summary("s5", ContentKind::subclass, "Orphan", "gone")});
  // `libraryRows` returns positions in `index.summaries`, not summaries, so each has to be looked
  // up there. The category is none and the item data empty, as neither matters for subclasses.
  const auto names = [&](const QString& search) {
    QStringList shown;
    for (std::size_t i : libraryRows(index, ContentKind::subclass, search, std::nullopt, {})) {
      shown << QString::fromStdString(index.summaries[i].name());
    }
    return shown;
  };
  // The empty parent name sorts before "Fighter" and "Wizard". That puts Loner and Orphan first,
  // then the fighter's Champion, then the wizard's Abjurer and evoker.
  EXPECT_EQ(names({}), QStringList({"Loner", "Orphan", "Champion", "Abjurer", "evoker"}))
      << "no listed parent first, then by parent, then by name regardless of case";
  // The search is trimmed and lowered to "wiz", which is in no subclass name here; both rows match
  // through their parent "Wizard".
  EXPECT_EQ(names(QStringLiteral(" WIZ ")), QStringList({"Abjurer", "evoker"}));

  EXPECT_EQ(libraryEmptyText(ContentKind::spell, {}, std::nullopt), "No spells yet.");
  EXPECT_EQ(libraryEmptyText(ContentKind::monster, {}, std::nullopt), "No monsters yet.");
  // With a category chosen the text names the category and ends in "here", because other items may
  // well exist.
  EXPECT_EQ(libraryEmptyText(ContentKind::item, {}, rules::ItemCategory::wand), "No wands, rods & staffs here.");
  // A search text wins over the category.
  EXPECT_EQ(libraryEmptyText(ContentKind::item, QStringLiteral("x"), rules::ItemCategory::wand), "Nothing matches.");
}

// The sample data has to stay readable by `fromJson` and has to cover all nine kinds within 90
// entries, or a library filled with it would leave a tab untested.
TEST(ManyHomebrewEntries, AreEntriesOfEveryKindThatTheLibraryReads) {
  std::set<rules::ContentKind> kinds;
  for (const base::Json& entry : testing_support::manyHomebrewEntries("dev-gm", "GM", 90)) {
    // Stops at the first entry that can't be read and prints it; the set then counts each kind
    // once.
    ASSERT_NO_THROW(kinds.insert(rules::ContentEntry::fromJson(entry).kind())) << entry.dump();
  }
  EXPECT_EQ(kinds.size(), 9u);
}

TEST(NewContentData, StartsEachKindAfreshAndEditingKeepsTheStoredData) {
  EXPECT_EQ(newContentData(rules::ContentKind::species),
            base::Json::parse(R"({"description":"","creatureType":"Humanoid","sizes":["MEDIUM"],"sizeDescription":"",)"
                              R"("speed":30,"traits":[]})"));
  // Kept for the check further down, where a class is expected to start from this same default.
  const base::Json type = newContentData(rules::ContentKind::characterClass);
  EXPECT_EQ(type["hitDie"], 8);
  EXPECT_EQ(type["primaryAbility"], base::Json::parse(R"({"abilities":[],"all":false})"));
  EXPECT_EQ(type["skills"], base::Json::parse(R"({"choose":2,"from":[]})"));
  EXPECT_EQ(type["subclassLevel"], 3);
  // Changes one returned map and asks for another. If both shared their data, "wizard" would show
  // up in the next new spell.
  base::Json spell = newContentData(rules::ContentKind::spell);
  spell["classes"].push_back("wizard");
  EXPECT_EQ(newContentData(rules::ContentKind::spell)["classes"], base::Json::array()) << "every call its own";
  EXPECT_THROW((void)newContentData(rules::ContentKind::background), base::ArgumentError);

  // The two speeds, 25 stored and 40 given, tell which source won.
  const rules::ContentEntry stored = textsEntry("SPECIES", R"({"speed":25})");
  const base::Json given = {{"speed", 40}};
  // An existing entry's own data comes before the data passed in; without an entry the passed data
  // is used.
  EXPECT_EQ(ContentEditorScreen::startingData(rules::ContentKind::species, stored, given), stored.data());
  EXPECT_EQ(ContentEditorScreen::startingData(rules::ContentKind::species, std::nullopt, given), given);
  // The class is the exception here: data passed for a new one is ignored.
  EXPECT_EQ(ContentEditorScreen::startingData(rules::ContentKind::characterClass, std::nullopt, given), type)
      << "a class starts from its own default";
  EXPECT_EQ(ContentEditorScreen::startingData(rules::ContentKind::item, std::nullopt, given), given);
  // `startingData` has a default for a condition even without any data passed in.
  EXPECT_EQ(ContentEditorScreen::startingData(rules::ContentKind::condition, std::nullopt, std::nullopt),
            base::Json::parse(R"({"description":"","effects":[]})"));
  // None is a meaningful answer and must not be replaced by an empty object, which would look like
  // data to start from.
  EXPECT_EQ(ContentEditorScreen::startingData(rules::ContentKind::monster, std::nullopt, std::nullopt), std::nullopt)
      << "the monster editor asks where to start";
}

TEST(NewContentData, AnItemIsANewWeapon) {
  base::Json item = newContentData(rules::ContentKind::item);
  EXPECT_EQ(item, rules::newItemData(rules::ItemCategory::weapon));
  EXPECT_EQ(item["category"], "WEAPON");
  EXPECT_TRUE(item["weapon"].is_object());
  item["description"] = "changed";
  EXPECT_EQ(newContentData(rules::ContentKind::item)["description"], "") << "every call its own";
}

// The spell editor of these tests: it stores what it was given and can then make the next library read fail.
class CustomSpellOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Replaces the whole set of editors, so the spell is the only kind with an editor in this
  // fixture. The opener is a coroutine that reads the captured `this` again after its `co_await`,
  // so the stored function and the fixture must both outlive the call.
  std::vector<platform::Override> moreOverrides() override {
    ContentEditors editors;
    editors.byKind[rules::ContentKind::spell] =
        [this](QWidget*, platform::ProviderContainer& container,
               ContentEditorRequest request) -> QCoro::Task<std::optional<rules::ContentEntry>> {
      // Recorded before the check of `stores`, so a test can see what the editor received even
      // when it stores nothing.
      given = request.data;
      parentGiven = request.parentId;
      if (!stores) co_return std::nullopt;
      ContentController& controller = container.read(contentProvider(request.scope).notifier());
      base::Json data = request.data.value_or(base::Json::object());
      rules::ContentEntry made =
          co_await controller.create(std::move(data), rules::ContentKind::spell, QStringLiteral("Frost Lance"), std::nullopt);
      // Set only after `create` has completed: the store succeeds and the read that follows it is
      // the one refused.
      if (failReload) local.setContentFault(testing_support::LocalService::Fault::refused);
      co_return made;
    };
    return {platform::override(contentEditorsProvider, std::move(editors))};
  }

  // What the editor received in its latest call; each call overwrites it.
  std::optional<base::Json> given;
  std::optional<QString> parentGiven;
  bool stores = true;
  bool failReload = false;
};

// Runs four steps on one signed-in user: a spell of a class, a spell whose reload fails, an editor
// closed unsaved, and a kind without an editor.
TEST_F(CustomSpellOnLocalService, TheBuildersSpellIsOfItsClassAndCompletesEvenWhenTheReloadFails) {
  platform::ProviderContainer& gail = signedIn("Gail");
  // The context may be null because the editor of this fixture ignores it.
  const std::optional<rules::ContentEntry> made =
      await(createCustomSpell(nullptr, gail, ContentScope::homebrew(), std::string("wizard")));
  ASSERT_TRUE(made);
  ASSERT_TRUE(given);
  EXPECT_EQ((*given)["classes"], base::Json::array({"wizard"}));
  EXPECT_EQ(made->name(), "Frost Lance");
  EXPECT_EQ(made->ownerId(), "dev-gail");

  // From here the editor makes the reload fail. No class is passed this time, so `classes` must
  // come out as an empty array, not hold the earlier "wizard".
  failReload = true;
  const std::optional<rules::ContentEntry> again = await(createCustomSpell(nullptr, gail, ContentScope::homebrew(), std::nullopt));
  ASSERT_TRUE(again) << "stored: the failed reload does not fail the call";
  EXPECT_EQ(again->name(), "Frost Lance");
  EXPECT_EQ((*given)["classes"], base::Json::array());
  // The fault stays in force until it is cleared, and would otherwise reach into the next step.
  local.setContentFault(testing_support::LocalService::Fault::none);

  stores = false;
  // Counted before the call, because the earlier steps have already made reads of their own.
  const std::size_t reads = local.service().requests("GET", "/api/homebrew/content/entries").size();
  EXPECT_FALSE(await(createCustomSpell(nullptr, gail, ContentScope::homebrew(), std::nullopt)));
  EXPECT_EQ(local.service().requests("GET", "/api/homebrew/content/entries").size(), reads) << "nothing reloads";

  EXPECT_FALSE(await(ContentEditorScreen::open(nullptr, gail, ContentScope::homebrew(), rules::ContentKind::feat)))
      << "a kind without an editor completes with none";
  EXPECT_FALSE(ContentEditorScreen::hasEditor(gail, rules::ContentKind::feat));
  EXPECT_TRUE(ContentEditorScreen::hasEditor(gail, rules::ContentKind::spell));
  (void)await(ContentEditorScreen::open(nullptr, gail, ContentScope::homebrew(), rules::ContentKind::spell, std::nullopt,
                                        std::nullopt, QStringLiteral("fighter")));
  // The editor still stores nothing at this point, but it has recorded the parent it was given.
  EXPECT_EQ(parentGiven, QStringLiteral("fighter"));
}

}  // namespace
}  // namespace app
