/*
 * Pins the one-line summaries, the source chips and the longer card and spell texts, with entries
 * built from small JSON snippets. summaryEntry supplies the entry for the tests that need parsed
 * data, while the chip tests fill a ContentSummary directly, because the chip reads only that
 * record. The expected strings are complete, so a changed separator, capital or order of parts
 * fails as well as a changed value.
 */
#include "vtt_app/content/entry_summary.h"

#include <gtest/gtest.h>

#include "vtt_app/content/content_card.h"
#include "vtt_app/content/spell_text.h"

namespace app {
namespace {

// The id and key are fixed because the texts checked here don't use them; kind decides what the
// JSON is parsed as, so the two must match.
rules::ContentEntry summaryEntry(rules::ContentKind kind, const char* data, const char* name = "Thing") {
  return rules::ContentEntry({.id = "e1", .kind = kind, .key = "thing", .name = name}, base::Json::parse(data));
}

struct SummaryCase {
  rules::ContentKind kind;
  const char* data;
  const char* expected;
};

TEST(EntrySummary, ReadsEachKindAlike) {
  using rules::ContentKind;
  // Fields left out on purpose test the defaults: the beast has no sizes and reads Medium, and the
  // condition with neither levels nor description gives an empty line. The sword has a property
  // that must not show, as entrySummary doesn't ask for properties. The background has no summary
  // of its own and shows its kind's label.
  const std::vector<SummaryCase> cases{
      {ContentKind::monster, R"({"sizes": ["SMALL"], "type": "humanoid", "challengeRating": "1/4", "npc": true})",
       "NPC · CR 1/4 · Small humanoid"},
      {ContentKind::monster, R"({"type": "beast", "challengeRating": "2"})", "CR 2 · Medium beast"},
      {ContentKind::condition, R"({"levels": 6})", "Up to 6 levels"},
      {ContentKind::condition, R"({"description": "You can't see.\nYou fail sight checks."})", "You can't see."},
      {ContentKind::condition, R"({})", ""},
      {ContentKind::feat, R"({"category": "EPIC_BOON", "minimumLevel": 19})", "Epic boon · level 19+"},
      {ContentKind::feat, R"({"category": "ORIGIN", "minimumLevel": 1})", "Origin feat"},
      {ContentKind::feat, R"({"category": "FIGHTING_STYLE"})", "Fighting style feat"},
      {ContentKind::feat, R"({"category": "GENERAL", "minimumLevel": 4})", "General feat · level 4+"},
      {ContentKind::spell, R"({"level": 0, "school": "EVOCATION"})", "Evocation cantrip"},
      {ContentKind::spell, R"({"level": 3, "school": "NECROMANCY"})", "Level 3 Necromancy"},
      {ContentKind::item, R"({"category": "WEAPON", "weapon": {"martial": true, "damage": "1d8", "damageType": "SLASHING",
                              "properties": ["VERSATILE"]}})",
       "Martial Melee weapon · 1d8 slashing"},
      {ContentKind::item, R"({"category": "ARMOR", "armor": {"category": "LIGHT", "base": 11, "dexterity": true}})",
       "Light armor · AC 11 + Dex"},
      {ContentKind::background, R"({"feat": {"key": "alert"}})", "Background"},
  };
  for (const SummaryCase& c : cases) {
    EXPECT_EQ(entrySummary(summaryEntry(c.kind, c.data)).toStdString(), c.expected) << c.data;
  }
}

TEST(EntrySummary, ItemPropertiesOnlyWhenAskedAndPresent) {
  const auto sword = summaryEntry(rules::ContentKind::item, R"({"category": "WEAPON", "weapon": {"damage": "1d6",
      "damageType": "PIERCING", "properties": ["FINESSE", "LIGHT"]}})");
  const auto club = summaryEntry(rules::ContentKind::item, R"({"category": "WEAPON", "weapon": {"damage": "1d4",
      "damageType": "BLUDGEONING"}})");
  // Without "martial" in the JSON the weapon reads as Simple.
  EXPECT_EQ(itemSummary(*sword.parsedAs<rules::ItemData>(), true), QStringLiteral("Simple Melee weapon · 1d6 piercing · Finesse, Light"));
  // Properties are asked for but the club has none, so no separator may trail at the end.
  EXPECT_EQ(itemSummary(*club.parsedAs<rules::ItemData>(), true), QStringLiteral("Simple Melee weapon · 1d4 bludgeoning"));
  EXPECT_EQ(lowerFirst(QString()), QString());
  EXPECT_EQ(lowerFirst(QStringLiteral("Up to 1 minute")), QStringLiteral("up to 1 minute"));
}

// The cases follow the order of precedence: an owner beats everything, then custom content, then a
// publisher, then "SRD".
TEST(SourceChipText, NamesTheReferenceContentAHomebrewsOwnerOrTheCampaign) {
  using rules::ContentSource;
  EXPECT_EQ(sourceChipText(rules::ContentSummary({.id = "e1", .source = ContentSource::srd})), "SRD");
  EXPECT_EQ(sourceChipText(rules::ContentSummary({.id = "e1", .ownerId = "u1", .ownerName = "Gail"})), "Homebrew · Gail");
  EXPECT_EQ(sourceChipText(rules::ContentSummary({.id = "e1", .ownerId = "u1"})), "Homebrew");
  // No source is set here, so the result also relies on custom being the default source of a
  // ContentSummary.
  EXPECT_EQ(sourceChipText(rules::ContentSummary({.id = "e1", .campaignId = "c1"})), "Campaign");
  // The source has to be set to srd, since custom content returns "Campaign" before the publisher
  // is looked at.
  EXPECT_EQ(sourceChipText(rules::ContentSummary({.id = "e1", .source = ContentSource::srd, .publisher = "Open Press"})),
            "Open Press");
  EXPECT_EQ(sourceChipText(rules::ContentSummary({.id = "e1", .ownerId = "u1", .ownerName = "Gail"}), QStringLiteral("Pat")),
            "Homebrew · Pat")
      << "the campaign's links name the owner first";
  EXPECT_EQ(sourceChipText(rules::ContentSummary({.id = "e1", .ownerId = "u1", .source = ContentSource::srd})), "Homebrew")
      << "an owner before the source";
}

TEST(ContentCardTexts, SpellFactsAndItemFactsAndBodies) {
  const auto ward = summaryEntry(rules::ContentKind::spell, R"({"level": 1, "school": "ABJURATION", "castingTime": "Action",
      "range": "Self", "verbal": true, "somatic": true, "duration": "Up to 1 minute", "concentration": true, "ritual": true,
      "description": "A ward.", "higherLevels": "More wards."})");
  // The ritual flag joins the casting time instead of adding a fact, and the duration loses its
  // capital after "Concentration, ". Material is absent, so the components stop at "V, S".
  EXPECT_EQ(ContentCard::facts(ward),
            (QStringList{"Action or ritual", "Self", "V, S", "Concentration, up to 1 minute"}));
  EXPECT_EQ(ContentCard::body(ward), (QStringList{"A ward.", "More wards."}));
  const auto cloak = summaryEntry(rules::ContentKind::item, R"({"category": "WONDROUS", "attunement": {"required": true},
      "charges": {"max": 3, "recharge": "1d3 at dawn"}, "cost": "400 gp", "weight": "1 lb.",
      "effects": [{"type": "armorClassBonus", "bonus": 1}, {"type": "resistance", "damageTypes": ["FIRE"]}]})");
  EXPECT_EQ(ContentCard::facts(cloak), (QStringList{"3 charges, regains 1d3 at dawn", "400 gp", "1 lb."}))
      << "no requirement text: no attunement fact";
  // Required attunement puts "While attuned: " before the effects, which are joined by "; " into
  // one paragraph.
  EXPECT_EQ(ContentCard::body(cloak), QStringList{"While attuned: +1 Armor Class; Resistance to Fire."});
  // A feat has no facts, so the list must be empty rather than hold blank strings.
  EXPECT_TRUE(ContentCard::facts(summaryEntry(rules::ContentKind::feat, R"({"category": "ORIGIN"})")).isEmpty());
}

TEST(SpellTextLines, UseTheGivenRangeAndTheLongConcentrationForm) {
  const auto ward = summaryEntry(rules::ContentKind::spell, R"({"level": 2, "school": "EVOCATION", "castingTime": "Action",
      "range": "60 feet", "verbal": true, "duration": "1 minute", "concentration": true,
      "roll": {"kind": "DAMAGE", "damage": [{"expression": "2d6", "damageType": "FIRE"}]}})");
  // The range passed in differs from the spell's own 60 feet, so the check below shows which of
  // the two is used.
  const auto lines = SpellText::lines(*ward.parsedAs<rules::SpellData>(), QStringLiteral("120 feet"));
  // Has to be an ASSERT: the checks below index up to 4, which would read past the end of a
  // shorter list.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], std::make_pair(QStringLiteral("Range"), QStringLiteral("120 feet")));
  EXPECT_EQ(lines[3].first, QStringLiteral("Roll"));
  // The stored duration is just "1 minute"; concentration adds the "up to". In the card test above
  // the words were already in the data and must not appear twice.
  EXPECT_EQ(lines[4].second, QStringLiteral("Concentration, up to 1 minute"));
}

}  // namespace
}  // namespace app
