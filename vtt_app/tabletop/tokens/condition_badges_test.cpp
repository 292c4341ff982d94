/*
 * Checks the badge row by its geometry, its initials, its cached glyphs and single painted pixels,
 * then the effects and widgets made from conditions. Icon registrations are process-wide, so a
 * test that adds owners has to release them before it ends, or later tests would see its icons.
 * The pictures saved along the way are not compared with anything here; only the expectations
 * decide a result.
 */
#include "vtt_app/tabletop/tokens/condition_badges.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/tokens/condition_reminders.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"

namespace app {
namespace {

using tabletop::TokenCondition;

// Conditions without a level, so no badge made from them has a bubble.
std::vector<TokenCondition> conditionsNamed(std::initializer_list<const char*> keys) {
  std::vector<TokenCondition> made;
  for (const char* key : keys) made.emplace_back(key);
  return made;
}

// A catalogue of one condition, with the key doubling as its name. Several are combined with
// `merge`, which keeps the existing entry when a key repeats.
rules::ConditionLibrary iconCatalogue(const char* key, const char* data) {
  rules::ConditionLibrary catalogue;
  catalogue.emplace(key, rules::ConditionSource{rules::ConditionData::fromJson(base::Json::parse(data)), key});
  return catalogue;
}

// A 70-unit token box at four pixels a unit on a grey ground.
QImage paintedBadges(const std::vector<TokenCondition>& conditions) {
  // 280 is 70 * 4. A badge of 0.28 * 70 = 19.6 units is therefore 78.4 pixels across.
  QImage image(280, 280, QImage::Format_ARGB32);
  image.fill(QColor(0x55, 0x66, 0x77));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(4, 4);
  ConditionBadges::paint(painter, {70, 70}, conditions);
  return image;
}

// Does nothing when no snapshot folder is set or it cannot be made, and ignores a failed save, so
// pictures never fail a test.
void saveBadgePicture(const QImage& image, const QString& name) {
  const QString folder = testing_support::snapshotFolder();
  if (!folder.isEmpty() && QDir().mkpath(folder)) image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

TEST(ConditionBadgesTest, FourBadgesFitAndMoreFoldIntoAPlusBadge) {
  EXPECT_TRUE(ConditionBadges::layout({70, 70}, {}).empty());
  const auto four = ConditionBadges::layout({70, 70}, conditionsNamed({"blinded", "prone", "bleeding", "stunned"}));
  ASSERT_EQ(four.size(), 4u);
  // 19.6, the diameter for a smaller side of 70; both box sizes used below have that smaller side.
  const double d = 0.28 * 70;
  for (std::size_t i = 0; i < four.size(); ++i) {
    EXPECT_DOUBLE_EQ(four[i].centre.x(), d / 2 + 0.9 * d * static_cast<double>(i));
    EXPECT_DOUBLE_EQ(four[i].centre.y(), d / 2);
  }
  EXPECT_EQ(four[0].glyph, icons::blinded);
  // "bleeding" is not a standard condition and no owner is registered, so it falls back to
  // initials.
  EXPECT_EQ(four[2].glyph, std::nullopt);
  EXPECT_EQ(four[2].text, QStringLiteral("BL"));

  // Three conditions keep their own badges, so the rest is 5 - 3 = 2 and 9 - 3 = 6.
  for (const auto& [count, text] : std::vector<std::pair<int, const char*>>{{5, "+2"}, {9, "+6"}}) {
    // The same condition repeated: the layout does not merge duplicates, and each one counts
    // towards the overflow.
    std::vector<TokenCondition> many(static_cast<std::size_t>(count), TokenCondition("exhaustion", 2));
    const auto badges = ConditionBadges::layout({70, 140}, many);
    ASSERT_EQ(badges.size(), 4u) << count;
    EXPECT_EQ(badges[3].key, std::nullopt);
    EXPECT_EQ(badges[3].text, QString::fromLatin1(text));
    EXPECT_EQ(badges[3].level, std::nullopt) << "the overflow badge has no bubble";
    EXPECT_EQ(badges[2].level, 2);
    EXPECT_DOUBLE_EQ(badges[0].diameter, d) << "the smaller side decides";
  }
}

TEST(ConditionBadgesTest, InitialsOfAKey) {
  // Covers keys with no part left ("-" and the empty key), a part shorter than two characters,
  // dashes around a single part, and "ödem", whose first letter takes two bytes in UTF-8 and would
  // be split by counting bytes.
  const std::vector<std::pair<const char*, const char*>> cases{
      {"bleeding", "BL"}, {"frightened-by-fire", "FB"}, {"-", "?"},   {"", "?"},
      {"x", "X"},         {"--hexed--", "HE"},          {"ödem", "ÖD"}, {"a-", "A"}};
  for (const auto& [key, letters] : cases) EXPECT_EQ(ConditionBadges::lettersFor(key), QString::fromUtf8(letters)) << key;
}

TEST(ConditionBadgesTest, CampaignIconsWinUntilReleasedAndTheLatestOwnerDecides) {
  // Only the addresses serve, as owner identities; the equal values show that they play no part.
  const int gm = 0;
  const int testPlayer = 0;
  EXPECT_EQ(ConditionBadges::iconFor("poisoned"), icons::poisoned);
  EXPECT_EQ(ConditionBadges::iconFor("bleeding"), std::nullopt);

  // Eight pixels are enough, because `paint` fetches the glyph of each shown badge from the given
  // size and not from what lands on the image. The inner blocks end one painter before the next
  // opens on the same image.
  QImage scratch(8, 8, QImage::Format_ARGB32);
  {
    QPainter painter(&scratch);
    ConditionBadges::paint(painter, {70, 70}, conditionsNamed({"poisoned", "bleeding"}));
  }
  // Good only until the icons change, since that clears the map it points into; hence it is not
  // used after `useIcons`.
  const QImage* standard = ConditionBadges::cachedGlyph("icon:poisoned");
  ASSERT_NE(standard, nullptr);
  ASSERT_NE(ConditionBadges::cachedGlyph("text:BL"), nullptr);
  // QImage's cache key identifies the image's contents, so an equal number later shows that the
  // glyph was kept and not rendered again.
  const qint64 bleedingLetters = ConditionBadges::cachedGlyph("text:BL")->cacheKey();

  const rules::ConditionLibrary skull = iconCatalogue("poisoned", R"({"icon":"skull"})");
  ConditionBadges::useIcons(&gm, skull);
  EXPECT_EQ(ConditionBadges::iconFor("poisoned"), icons::skull);
  // Null because the change cleared the entry and nothing has been painted since; the next block
  // renders it anew.
  EXPECT_EQ(ConditionBadges::cachedGlyph("icon:poisoned"), nullptr) << "icon glyphs go when the icons change";
  ASSERT_NE(ConditionBadges::cachedGlyph("text:BL"), nullptr);
  EXPECT_EQ(ConditionBadges::cachedGlyph("text:BL")->cacheKey(), bleedingLetters) << "text glyphs stay";
  {
    QPainter painter(&scratch);
    ConditionBadges::paint(painter, {70, 70}, conditionsNamed({"poisoned"}));
  }
  const qint64 skullGlyph = ConditionBadges::cachedGlyph("icon:poisoned")->cacheKey();
  // The same owner and the same icons: the entry is replaced, but the maps compare equal and the
  // skull glyph survives.
  ConditionBadges::useIcons(&gm, skull);
  ASSERT_NE(ConditionBadges::cachedGlyph("icon:poisoned"), nullptr);
  EXPECT_EQ(ConditionBadges::cachedGlyph("icon:poisoned")->cacheKey(), skullGlyph) << "the same icons keep the cache";

  // A later owner decides; an icon name off the table falls back to the key's own glyph or initials.
  rules::ConditionLibrary odd = iconCatalogue("poisoned", R"({"icon":"teapot"})");
  odd.merge(iconCatalogue("bleeding", R"({"icon":"flame"})"));
  // Now two owners are registered and the later one alone decides. Its "teapot" does not fall back
  // to the GM's skull but to the standard glyph.
  ConditionBadges::useIcons(&testPlayer, odd);
  EXPECT_EQ(ConditionBadges::iconFor("poisoned"), icons::poisoned);
  EXPECT_EQ(ConditionBadges::iconFor("bleeding"), icons::flame);
  ConditionBadges::releaseIcons(&testPlayer);
  EXPECT_EQ(ConditionBadges::iconFor("poisoned"), icons::skull) << "the earlier owner's icons come back";
  // The last owner goes, which restores the standard glyphs and leaves the process-wide state
  // clean for other tests.
  ConditionBadges::releaseIcons(&gm);
  EXPECT_EQ(ConditionBadges::iconFor("poisoned"), icons::poisoned);
  EXPECT_EQ(ConditionBadges::iconFor("bleeding"), std::nullopt);
  ConditionBadges::releaseIcons(&gm);  // a second release changes nothing
}

TEST(ConditionBadgesTest, ALevelGetsARedBubbleAtTheLowerRight) {
  const QImage levelled = paintedBadges({TokenCondition("exhaustion", 3)});
  const double d = 0.28 * 70;
  // The bubble's centre in pixels: (9.8 + 5.88) * 4 = 62.72 on both axes.
  const QPointF bubble = QPointF(d / 2 + 0.3 * d, d / 2 + 0.3 * d) * 4;
  // Just inside the bubble's edge, clear of the digit.
  const QPoint edge = (bubble + QPointF(0, 0.5 * 0.45 * d * 4)).toPoint();
  // An exact match is possible because the bubble is opaque and the grey ground does not mix in.
  EXPECT_EQ(QColor(levelled.pixel(edge)).rgb(), QColor::fromRgba(0xFFB3382F).rgb());
  // The same pixel without a level shows that the colour comes from the bubble and not from the
  // badge.
  const QImage plain = paintedBadges({TokenCondition("exhaustion")});
  EXPECT_NE(QColor(plain.pixel(edge)).rgb(), QColor::fromRgba(0xFFB3382F).rgb());
  // The smallest 64-bit level is a text of twenty characters with its sign; the bubble keeps its
  // size, as only the text height sets it.
  const QImage huge = paintedBadges({TokenCondition("exhaustion", std::numeric_limits<std::int64_t>::min())});
  EXPECT_EQ(QColor(huge.pixel(edge)).rgb(), QColor::fromRgba(0xFFB3382F).rgb()) << "any level draws";

  saveBadgePicture(paintedBadges({}), QStringLiteral("condition_badges_0"));
  saveBadgePicture(levelled, QStringLiteral("condition_badges_levelled"));
  saveBadgePicture(paintedBadges(conditionsNamed({"blinded", "frightened-by-fire", "prone", "stunned"})),
                   QStringLiteral("condition_badges_4"));
  saveBadgePicture(paintedBadges(conditionsNamed({"blinded", "charmed", "deafened", "grappled", "prone"})),
                   QStringLiteral("condition_badges_5"));
  saveBadgePicture(paintedBadges(conditionsNamed({"blinded", "charmed", "deafened", "grappled", "prone", "stunned",
                                                  "invisible", "petrified", "bleeding"})),
                   QStringLiteral("condition_badges_9"));
}

// "stunned" brings in "incapacitated", so one condition on a token can apply two, and "exhaustion"
// has levels that scale its penalty. The reminder sits only on the included condition.
rules::ConditionLibrary effectsCatalogue() {
  rules::ConditionLibrary catalogue;
  const auto add = [&](const char* key, const char* name, const char* data) {
    catalogue.emplace(key, rules::ConditionSource{rules::ConditionData::fromJson(base::Json::parse(data)), name});
  };
  add("incapacitated", "Incapacitated", R"({"effects":[{"type":"reminder","text":"No actions or reactions"}]})");
  add("stunned", "Stunned", R"({"effects":[{"type":"includes","condition":"incapacitated"},
      {"type":"failSaves","abilities":["STR","DEX"]}]})");
  add("exhaustion", "Exhaustion", R"({"levels":6,"effects":[{"type":"d20Penalty","amount":2,"perLevel":true}]})");
  return catalogue;
}

TEST(ConditionBadgesTest, EffectsCombineTheTokensConditionsAndTheViewsShowThem) {
  // Four conditions go in and three apply: the two exhaustions merge at level 4, "stunned" adds
  // "incapacitated", and "unknown" has no entry in the catalogue.
  const std::vector<TokenCondition> conditions{TokenCondition("exhaustion", 2, "worn"), TokenCondition("stunned"),
                                               TokenCondition("exhaustion", 4), TokenCondition("unknown")};
  const rules::ConditionEffects effects = conditionEffectsOf(conditions, effectsCatalogue());
  ASSERT_EQ(effects.applied().size(), 3u);
  EXPECT_EQ(effects.applied()[0].label(), "Exhaustion 4") << "the higher level of a repeated key";
  EXPECT_EQ(effects.applied()[2].includedBy(), "Stunned");
  EXPECT_FALSE(effects.autoFailSaves().empty());

  // The spell among the entries must not count: "stunned" and the included "incapacitated" make
  // the two applied conditions expected below.
  const std::vector<rules::ContentEntry> entries{
      rules::walk_fixtures::entryOf(rules::ContentKind::condition, "inc", "Incapacitated",
                                    R"({"effects":[{"type":"reminder","text":"No actions or reactions"}]})",
                                    "incapacitated"),
      rules::walk_fixtures::entryOf(rules::ContentKind::condition, "stun", "Stunned",
                                    R"({"effects":[{"type":"includes","condition":"incapacitated"}]})", "stunned"),
      rules::walk_fixtures::entryOf(rules::ContentKind::spell, "zap", "Zap", R"({"school":"DIVINATION"})", "zap")};
  EXPECT_EQ(conditionEffectsFrom({TokenCondition("stunned")}, entries).applied().size(), 2u);

  // Just one line, since only the reminder effect gives text here; its source names both the
  // condition and the one that included it.
  EXPECT_EQ(ConditionReminders::linesOf(effects),
            (std::vector<std::pair<QString, QString>>{
                {QStringLiteral("No actions or reactions"), QStringLiteral("Incapacitated, from Stunned")}}));
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  auto* reminders = new ConditionReminders(effects, QMargins(16, 0, 16, 8));
  auto* nothing = new ConditionReminders(rules::ConditionEffects::none(), QMargins(16, 0, 16, 8));
  auto* notes = new ConditionRollNotes(effects);
  // Adding to the page's layout gives the page ownership, so the widgets made with `new` go with
  // it at the end of the test.
  column->addWidget(reminders);
  column->addWidget(nothing);
  column->addWidget(notes);
  page.resize(360, 120);
  page.show();
  EXPECT_EQ(reminders->objectName(), QStringLiteral("condition-reminders"));
  // The bottom margin alone is 8, so a greater height means that a line was laid out.
  EXPECT_GT(reminders->height(), 8);
  // Checked after `show`, which shows every child not hidden explicitly; before it, the answer
  // would say nothing about this view.
  EXPECT_TRUE(nothing->isHidden());
  EXPECT_EQ(nothing->maximumSize(), QSize(0, 0));
  EXPECT_EQ(notes->objectName(), QStringLiteral("condition-roll-notes"));
  EXPECT_EQ(notes->findChildren<QLabel*>().size(), static_cast<qsizetype>(effects.rollNotes().size()));
  testing_support::saveSnapshot(page, QStringLiteral("condition_reminders_and_roll_notes"));
}

TEST(ConditionBadgesTest, IconAndMarkViewsShowTheGlyphOrTheInitials) {
  QWidget page;
  auto* row = new QHBoxLayout(&page);
  // One view for each path: a level in a pill, a key without an icon, and a named icon that wins
  // over the key's initials.
  QWidget* levelled = ConditionBadges::icon(TokenCondition("exhaustion", 3), &page);
  QWidget* lettered = ConditionBadges::icon(TokenCondition("bleeding"), &page);
  QWidget* named = ConditionBadges::mark("bleeding", std::string("flame"), 24, &page);
  row->addWidget(levelled);
  row->addWidget(lettered);
  row->addWidget(named);
  page.resize(160, 48);
  page.show();
  // The accessible name stays the initials, which makes the fallback checkable without reading
  // pixels.
  EXPECT_EQ(lettered->accessibleName(), QStringLiteral("BL"));
  EXPECT_EQ(named->size(), QSize(24, 24));
  EXPECT_NE(levelled->findChild<QWidget*>(), nullptr) << "a level wraps the view in a badge";
  testing_support::saveSnapshot(page, QStringLiteral("condition_icon_views"));
}

}  // namespace
}  // namespace app
