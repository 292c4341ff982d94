/*
 * Checks how a column is read and how numbers are found in its cells. Columns are built through
 * the public JSON factory, since the constructor is private, so each lookup test also passes
 * through the reader. The cases cover signs, cells without digits, very long cells, levels at and
 * past the ends, and values of the wrong type.
 */
#include "vtt_rules/table_column.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/errors.h"

namespace rules {
namespace {

using base::Json;

// Puts the given texts in levels 1, 2 and so on; a single text is therefore read at level 1.
TableColumn columnOf(std::initializer_list<const char*> values) {
  Json json = {{"name", "Column"}, {"values", Json::array()}};
  for (const char* value : values) json["values"].push_back(value);
  return TableColumn::fromJson(json);
}

TEST(TableColumn, NumberAtReadsTheFirstIntegerOfTheCell) {
  const struct {
    const char* cell;
    std::optional<int> number;
  } cases[] = {
      {"+2", 2},
      {"1d8", 1},
      {"3 (max 5)", 3},
      {"-1", -1},
      {"—", std::nullopt},
      {"", std::nullopt},
      {"2d6 + 1", 2},
      {"x-4y", -4},
      {"--7", -7},
      {"- 7", 7},
      {"99999999999999", std::numeric_limits<int>::max()},
      {"-99999999999999", std::numeric_limits<int>::min()},
  };
  // Every case has its own one-cell column, so no row can affect another.
  for (const auto& c : cases) EXPECT_EQ(columnOf({c.cell}).numberAt(1), c.number) << c.cell;
}

TEST(TableColumn, HugeCellsAreScannedNotMatched) {
  const std::string dashes(200'000, '-');
  // The last of the 200,000 dashes touches the digit and makes it negative; the others are passed
  // over.
  EXPECT_EQ(TableColumn::fromJson({{"name", "C"}, {"values", {dashes + "5"}}}).numberAt(1), -5);
  EXPECT_EQ(TableColumn::fromJson({{"name", "C"}, {"values", {dashes}}}).numberAt(1), std::nullopt);
  // Without a cap during the scan, this many digits would overflow long before the end.
  EXPECT_EQ(TableColumn::fromJson({{"name", "C"}, {"values", {std::string(200'000, '7')}}}).numberAt(1),
            std::numeric_limits<int>::max());
}

TEST(TableColumn, LevelsOutsideTheCellsHaveNoNumber) {
  Json json = {{"name", "Rages"}, {"values", Json::array()}};
  // Each cell holds its own level, so a lookup shifted by one would show; 20 is the last valid
  // level and 21 the first past it.
  for (int level = 1; level <= 20; ++level) json["values"].push_back(std::to_string(level));
  const TableColumn column = TableColumn::fromJson(json);
  EXPECT_EQ(column.numberAt(0), std::nullopt);
  EXPECT_EQ(column.numberAt(-3), std::nullopt);
  EXPECT_EQ(column.numberAt(21), std::nullopt);
  EXPECT_EQ(column.numberAt(20), 20);
  EXPECT_EQ(column.name(), "Rages");
}

TEST(TableColumn, ReadsNameAndValues) {
  EXPECT_EQ(TableColumn::fromJson({{"name", "Rages"}}).numberAt(1), std::nullopt);  // no cells
  // A null list reads like a missing one, while a missing name, numbers in the list or a plain
  // string in its place throw.
  EXPECT_TRUE(TableColumn::fromJson({{"name", "Rages"}, {"values", nullptr}}).values().empty());
  EXPECT_THROW(TableColumn::fromJson({{"values", Json::array()}}), base::TypeError);
  EXPECT_THROW(TableColumn::fromJson({{"name", "R"}, {"values", {1, 2}}}), base::TypeError);
  EXPECT_THROW(TableColumn::fromJson({{"name", "R"}, {"values", "1"}}), base::TypeError);
}

}  // namespace
}  // namespace rules
