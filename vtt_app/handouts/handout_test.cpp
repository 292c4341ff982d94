// The handout, roll table and table picture records as the service sends them, their rules, and the
// wording of a refused show.
#include "vtt_app/handouts/handout.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "vtt_app/handouts/roll_table.h"
#include "vtt_app/handouts/table_image.h"
#include "vtt_app/handouts/table_images_repository.h"
#include "vtt_app/realtime/show_outcome.h"

namespace app {
namespace {

using base::Json;

// Pins what the reader accepts: only the id is needed, and a key of the wrong JSON type is
// refused, not converted.
TEST(Handout, ReadsDefaultsAndRefusesWrongTypes) {
  const Handout bare = Handout::fromJson(Json{{"id", "h1"}});
  EXPECT_EQ(bare, Handout({.id = QStringLiteral("h1")}));
  // An explicit null has to read just like an absent key, so this record equals the one made from
  // the id alone.
  EXPECT_EQ(Handout::fromJson(Json{{"id", "h1"}, {"title", nullptr}, {"shown", nullptr}, {"sortOrder", nullptr}}), bare);

  const Handout full = Handout::fromJson(
      Json{{"id", "h2"}, {"title", "Letter"}, {"body", "Dear"}, {"imageAssetId", "a1"}, {"shown", true}, {"sortOrder", 3}});
  EXPECT_TRUE(full.shown());
  EXPECT_EQ(full.sortOrder(), 3);
  // What players receive is built from the id, title, body and picture; the shown flag and the
  // sort order have no place in it.
  EXPECT_EQ(full.asShown(), protocol::ShownHandoutDto("h2", "Letter", "Dear", "a1"));
  EXPECT_FALSE(full.withShown(false).shown());
  // Turning the flag off and on again has to give back an equal handout, which proves that
  // `withShown` touches nothing else.
  EXPECT_EQ(full.withShown(false).withShown(true), full);

  // Each record breaks one rule: no id, a numeric id, a numeric title, a boolean picture, a text
  // for the flag, a fractional sort order, and a list where an object belongs. The fraction
  // matters because 1.5 must not be rounded to an integer.
  for (const Json& bad : {Json{{"title", "x"}}, Json{{"id", 1}}, Json{{"id", "h"}, {"title", 2}},
                          Json{{"id", "h"}, {"imageAssetId", false}}, Json{{"id", "h"}, {"shown", "yes"}},
                          Json{{"id", "h"}, {"sortOrder", 1.5}}, Json::array()}) {
    EXPECT_THROW(Handout::fromJson(bad), base::TypeError) << bad.dump();
  }
}

// A field left out of the change keeps its old value. Leaving out the picture therefore cannot
// mean removing it, which is why `clearImage` exists as a flag of its own.
TEST(Handout, CopyWithReplacesWhatIsGivenAndKeepsIdAndSortOrder) {
  const Handout letter({.id = QStringLiteral("h1"),
                        .title = QStringLiteral("Letter"),
                        .body = QStringLiteral("Dear"),
                        .imageAssetId = QStringLiteral("a1"),
                        .shown = true,
                        .sortOrder = 4});
  // An empty change is the base case: nothing is given, so the copy equals the original.
  EXPECT_EQ(letter.copyWith({}), letter);
  const Handout retitled = letter.copyWith({.title = QStringLiteral("Note"), .body = QStringLiteral("Hi")});
  // Spelled out in full so that a field lost in the copy fails here: picture a1, the shown flag
  // and sort order 4 must come through a change of title and body.
  EXPECT_EQ(retitled, Handout({.id = QStringLiteral("h1"),
                               .title = QStringLiteral("Note"),
                               .body = QStringLiteral("Hi"),
                               .imageAssetId = QStringLiteral("a1"),
                               .shown = true,
                               .sortOrder = 4}));
  EXPECT_EQ(letter.copyWith({.imageAssetId = QStringLiteral("a2")}).imageAssetId(), QStringLiteral("a2"));
  EXPECT_FALSE(letter.copyWith({.shown = false}).shown());
  // Clearing wins over a picture given beside it.
  EXPECT_EQ(letter.copyWith({.imageAssetId = QStringLiteral("a2"), .clearImage = true}).imageAssetId(), std::nullopt);
  EXPECT_EQ(letter.copyWith({.clearImage = true}).sortOrder(), 4);
}

// Every row gets the same text, so two calls with equal weights give equal lists. The copy test
// relies on this when it builds its input and its expected value separately.
std::vector<RollTableRow> rollRowsOfWeights(std::initializer_list<std::int64_t> weights) {
  std::vector<RollTableRow> rows;
  for (std::int64_t weight : weights) rows.push_back({.weight = weight, .text = QStringLiteral("row")});
  return rows;
}

TEST(RollTable, RowCountAndRowsLine) {
  struct Case {
    std::vector<std::int64_t> weights;
    const char* count;
    const char* line;
  };
  // The count is of rows, while the die is the sum of the weights: 1, 2 and 1 make three rows and
  // 1d4, and a single row of weight 5 makes 1d5. The expected texts hold a middle dot, so they are
  // decoded as UTF-8 below.
  for (const Case& each : std::vector<Case>{{{}, "0 rows", "No rows yet"},
                                            {{5}, "1 row", "1 row \u00B7 rolls 1d5"},
                                            {{1, 1}, "2 rows", "2 rows \u00B7 rolls 1d2"},
                                            {{1, 2, 1}, "3 rows", "3 rows \u00B7 rolls 1d4"}}) {
    std::vector<RollTableRow> rows;
    for (std::int64_t weight : each.weights) rows.push_back({.weight = weight, .text = QStringLiteral("x")});
    // The rows are copied into the table, not moved, because `rowsLine` reads the same list
    // afterwards.
    const RollTable table(QStringLiteral("t"), QStringLiteral("Rumours"), rows);
    EXPECT_EQ(table.rowCount(), QString::fromUtf8(each.count));
    EXPECT_EQ(RollTable::rowsLine(rows), QString::fromUtf8(each.line));
  }
}

TEST(RollTable, ReadsDefaultsCopiesAndRefusesBadRows) {
  const RollTable bare = RollTable::fromJson(Json{{"id", "t1"}, {"rows", nullptr}});
  EXPECT_EQ(bare, RollTable(QStringLiteral("t1"), QString(), {}));
  EXPECT_EQ(bare.rowCount(), QStringLiteral("0 rows"));
  EXPECT_EQ(RollTable::rowsLine(bare.rows()), QStringLiteral("No rows yet"));

  const RollTable read = RollTable::fromJson(
      Json{{"id", "t2"}, {"name", "Weather"}, {"rows", {{{"weight", 2}, {"text", "Rain"}}}}, {"sortOrder", 7}});
  // The nested braces above make a list holding one row object, so exactly one row must come back.
  EXPECT_EQ(read.rows(), (std::vector<RollTableRow>{{.weight = 2, .text = QStringLiteral("Rain")}}));
  EXPECT_EQ(read.rows()[0].toJson(), (Json{{"weight", 2}, {"text", "Rain"}}));
  const RollTable renamed = read.copyWith(QStringLiteral("Sky"), rollRowsOfWeights({1, 3}));
  // The 7 has to be given here: the constructor's default of 0 would differ from the sort order
  // the copy carries over from the table it was made from.
  EXPECT_EQ(renamed, RollTable(QStringLiteral("t2"), QStringLiteral("Sky"), rollRowsOfWeights({1, 3}), 7));
  EXPECT_NE(renamed, read);

  // Covers the table's own fields and the rows inside it: a row lacking its weight or its text
  // fails the whole table, although a missing `rows` list is fine.
  for (const Json& bad : {Json{{"name", "x"}}, Json{{"id", "t"}, {"name", 3}}, Json{{"id", "t"}, {"rows", "many"}},
                          Json{{"id", "t"}, {"rows", {{{"text", "no weight"}}}}},
                          Json{{"id", "t"}, {"rows", {{{"weight", 1}}}}}, Json{{"id", "t"}, {"sortOrder", "1"}}}) {
    EXPECT_ANY_THROW(RollTable::fromJson(bad)) << bad.dump();
  }
}

TEST(TableImage, ReadsTheRecordAndItsLastShownTime) {
  const Json base = {{"id", "i1"}, {"name", "Old map"}, {"assetId", "a1"}, {"createdAt", "2026-12-01T10:00:00Z"}};
  const TableImage plain = TableImage::fromJson(base);
  // The expected value names no creation time and still compares equal, yet a record has to carry
  // a valid one, as the last cases show.
  EXPECT_EQ(
      plain,
      (TableImage{.id = QStringLiteral("i1"), .name = QStringLiteral("Old map"), .assetId = QStringLiteral("a1")}));
  EXPECT_EQ(plain.lastShownAt, std::nullopt);

  Json shown = base;
  shown["lastShownAt"] = "2026-12-18T20:30:00Z";
  EXPECT_EQ(TableImage::fromJson(shown).lastShownAt, base::Timestamp::parse("2026-12-18T20:30:00Z"));
  // This one field is read leniently: anything but a text counts as never shown, and the record
  // still loads.
  for (const Json& notText : {Json(5), Json(nullptr), Json(true)}) {
    shown["lastShownAt"] = notText;
    EXPECT_EQ(TableImage::fromJson(shown).lastShownAt, std::nullopt) << notText.dump();
  }

  Json badTime = base;
  badTime["createdAt"] = "yesterday";
  // A text that is no time is a format error, while a missing or non-text value in the loop below
  // is a type error.
  EXPECT_THROW(TableImage::fromJson(badTime), base::FormatError);
  for (const char* key : {"id", "name", "assetId", "createdAt"}) {
    Json missing = base;
    missing.erase(key);
    EXPECT_THROW(TableImage::fromJson(missing), base::TypeError) << key;
    // Assigning puts the erased key back with a number, so the same copy serves for both the
    // missing and the wrongly typed case.
    missing[key] = 1;
    EXPECT_THROW(TableImage::fromJson(missing), base::TypeError) << key;
  }
}

TEST(TableImage, NameOfAFile) {
  const QString longName(250, QLatin1Char('a'));
  struct Case {
    QString path;
    QString name;
  };
  // The folder goes first, with either kind of slash, then the last extension; runs of
  // underscores, hyphens and white space become one space, and the first letter is raised. So
  // `old_tower--map.final.png` keeps its inner dot and gives "Old tower map.final". A name with
  // nothing left becomes "Picture", a leading dot starts no extension, and 250 letters are cut to
  // 200: the raised "A" and 199 more.
  for (const Case& each : std::vector<Case>{
           {QStringLiteral("dragon_lair-2.webp"), QStringLiteral("Dragon lair 2")},
           {QStringLiteral("C:\\Maps\\old_tower--map.final.png"), QStringLiteral("Old tower map.final")},
           {QStringLiteral("/home/gm/pictures/tavern sign.jpg"), QStringLiteral("Tavern sign")},
           {QStringLiteral("___.png"), QStringLiteral("Picture")},
           {QStringLiteral(".png"), QStringLiteral(".png")},
           {QStringLiteral("maps/"), QStringLiteral("Picture")},
           {QStringLiteral("  many \t  spaces_.gif"), QStringLiteral("Many spaces")},
           {longName + QStringLiteral(".png"), QStringLiteral("A") + longName.left(199)},
       }) {
    EXPECT_EQ(TableImage::nameOf(each.path), each.name) << each.path.toStdString();
  }
}

// The show-to-table dialog's last tab: 0 at first, kept for the run even while no page watches it.
TEST(ShowToTableTab, StartsAtTheFirstTabAndKeepsTheOneChosen) {
  platform::ProviderContainer container;
  EXPECT_EQ(container.read(showToTableTabProvider), 0);
  container.read(showToTableTabProvider.notifier()).choose(2);
  EXPECT_EQ(container.read(showToTableTabProvider), 2);
  {
    // The block ends this subscription, so the read after it happens once the last watcher has
    // left.
    const platform::Subscription watching = container.listen(showToTableTabProvider, [](int) {});
  }
  EXPECT_EQ(container.read(showToTableTabProvider), 2);
}

// Only the first character changes, so "GM" keeps its capitals, and a detail that already has its
// full stop gets no second one.
TEST(RefusalReason, LowerCasesTheFirstLetterAndEndsWithOneFullStop) {
  EXPECT_EQ(refusalReason(""), QStringLiteral("try again."));
  EXPECT_EQ(refusalReason("Only the GM can do that"), QStringLiteral("only the GM can do that."));
  EXPECT_EQ(refusalReason("No such handout."), QStringLiteral("no such handout."));
  EXPECT_EQ(refusalReason("you're offline."), QStringLiteral("you're offline."));
}

}  // namespace
}  // namespace app
