/*
 * Checks row reuse through one list that is rebuilt step by step, so each block starts from the
 * rows the one before it left.
 */
#include "vtt_app/ui/keyed_rows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace app {
namespace {

// A column whose rows are labels of their value, keyed by name; counts what each rebuild made.
struct KeyedLabels {
  QWidget holder;
  QVBoxLayout* column = new QVBoxLayout(&holder);
  // Index 1 leaves the heading, at index 0, outside the rows.
  KeyedRows rows{*column, 1};
  KeyedLabels() { column->addWidget(new QLabel(QStringLiteral("heading"))); }

  void set(const std::vector<std::pair<QString, int>>& shown) {
    rows.begin();
    for (const auto& row : shown) {
      const QString& key = row.first;
      const int value = row.second;
      rows.add(key, value, [&] {
        auto* label = new QLabel(QStringLiteral("%1=%2").arg(key).arg(value));
        label->setObjectName(key);
        return label;
      });
    }
    rows.end();
    // Dropped rows are deleted through `deleteLater`, and no event loop runs here, so the
    // deletions are carried out by hand; without this the `QPointer` checks would still see the
    // old widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QStringList order() const {
    QStringList names;
    // The heading has no object name, so it shows as an empty string at the front.
    for (int i = 0; i < column->count(); ++i) names << column->itemAt(i)->widget()->objectName();
    return names;
  }
};

TEST(KeyedRows, KeepsRowsWhoseValueStaysRemakesChangedOnesAndDropsOrMovesTheRest) {
  KeyedLabels list;
  list.set({{"a", 1}, {"b", 2}, {"c", 3}});
  EXPECT_EQ(list.rows.made(), 3);
  // These pointers turn null when their widget is deleted, which tells a kept row from a remade
  // one.
  const QPointer<QWidget> a = list.rows.row("a");
  const QPointer<QWidget> b = list.rows.row("b");
  const QPointer<QWidget> c = list.rows.row("c");

  list.set({{"a", 1}, {"b", 2}, {"c", 3}});
  EXPECT_EQ(list.rows.made(), 0);
  EXPECT_EQ(list.rows.row("a"), a.data());

  list.set({{"a", 1}, {"b", 5}, {"c", 3}});
  EXPECT_EQ(list.rows.made(), 1);
  EXPECT_TRUE(b.isNull()) << "its value changed";
  EXPECT_EQ(static_cast<QLabel*>(list.rows.row("b"))->text(), "b=5");
  EXPECT_EQ(list.order(), (QStringList{"", "a", "b", "c"})) << "made again in its place, after what stands before";

  // Drops b and swaps the others, whose values are unchanged, so nothing is made.
  list.set({{"c", 3}, {"a", 1}});
  EXPECT_EQ(list.rows.made(), 0);
  EXPECT_EQ(list.rows.row("b"), nullptr);
  EXPECT_TRUE(a && c);
  EXPECT_EQ(list.order(), (QStringList{"", "c", "a"}));

  list.rows.clear();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(a.isNull() && c.isNull());
  EXPECT_EQ(list.order(), (QStringList{""}));
}

}  // namespace
}  // namespace app
