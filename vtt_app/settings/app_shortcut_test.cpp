#include "vtt_app/settings/app_shortcut.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <set>

#include "testing/widget_snapshot.h"
#include "vtt_app/settings/key_cap.h"

namespace {

using app::AppShortcut;
using app::ShortcutPlace;

TEST(AppShortcutTest, LabelJoinsKeysWithPlusOrWithNothingInMacStyle) {
  EXPECT_EQ(AppShortcut::labelOf({QStringLiteral("Ctrl"), QStringLiteral("D")}, false), QStringLiteral("Ctrl+D"));
  EXPECT_EQ(AppShortcut::labelOf({QStringLiteral("⌘"), QStringLiteral("D")}, true), QStringLiteral("⌘D"));
  EXPECT_EQ(AppShortcut::labelOf({QStringLiteral("F11")}), QStringLiteral("F11"));
  EXPECT_EQ(AppShortcut::labelOf({}), QString());
  EXPECT_EQ(AppShortcut::labelOf({"Ctrl", "Shift", "Z"}), QStringLiteral("Ctrl+Shift+Z"));
  EXPECT_EQ(AppShortcut::labelOf(AppShortcut::row(u"Redo").macKeys, true), QStringLiteral("⌘⇧Z"));
}

TEST(AppShortcutTest, TheTableDerivesItsKeysAndLabelsFromTheOtherSystemsNamesElseTheMacs) {
  struct Case {
    const char* description;
    QStringList keys;
    const char* label;
  };
  for (const Case& c : {
           Case{"Hide or show the sidebar’s panel", {"Ctrl", "\\"}, "Ctrl+\\"},
           Case{"Move the selected tokens a square", {"↑ ↓ ← →"}, "↑ ↓ ← →"},
           Case{"Quit Brindlemoor", {"Alt", "F4"}, "Alt+F4"},
           Case{"Enter or leave full screen", {"F11"}, "F11"},
           Case{"Delete the selection", {"Delete"}, "Delete"},
           Case{"Run a palette row's second action", {"Ctrl", "Enter"}, "Ctrl+Enter"},
           Case{"Pan the map", {"Space", "Drag"}, "Space+Drag"},
           Case{"The next or previous report", {"↑ ↓", "J K"}, "↑ ↓+J K"},
       }) {
    const AppShortcut& row = AppShortcut::row(QString::fromUtf8(c.description));
    EXPECT_EQ(row.description, QString::fromUtf8(c.description));
    EXPECT_EQ(row.keys(), c.keys) << c.description;
    EXPECT_EQ(row.label(), QString::fromUtf8(c.label)) << c.description;
  }
  EXPECT_EQ(AppShortcut::row(u"Enter or leave full screen").macKeys, (QStringList{"⌃", "⌘", "F"}));
  EXPECT_FALSE(AppShortcut::row(u"Game menu").otherKeys.has_value()) << "named alike everywhere";
  EXPECT_TRUE(AppShortcut::row(u"Turn the page in the book").otherKeys.has_value());
}

TEST(AppShortcutTest, EveryPlaceHasItsRowsInTableOrderAndTheBookStepsCloseTheTable) {
  const std::vector<AppShortcut>& table = AppShortcut::all();
  ASSERT_EQ(table.size(), 71u);
  std::set<QString> descriptions;
  for (const AppShortcut& row : table) {
    EXPECT_TRUE(descriptions.insert(row.description).second) << "one row per description: " << row.description.toStdString();
  }

  QStringList labels;
  for (ShortcutPlace place : app::shortcutPlaces) labels << app::shortcutPlaceLabel(place);
  EXPECT_EQ(labels, (QStringList{"Everywhere", "The table", "Your campaigns", "Campaign home", "The Adventure Book", "Text",
                                 "The Feedback inbox"}));

  std::vector<const AppShortcut*> tableRows;
  for (const AppShortcut& row : table) {
    if (row.place == ShortcutPlace::table) tableRows.push_back(&row);
  }
  ASSERT_EQ(tableRows.size(), 43u);
  EXPECT_EQ(tableRows.front()->description, QStringLiteral("Select"));
  EXPECT_EQ(tableRows[tableRows.size() - 2]->description, QStringLiteral("The Book tab’s previous section"));
  EXPECT_EQ(tableRows.back()->description, QStringLiteral("The Book tab’s next section"));
  int gmRows = 0;
  for (const AppShortcut& row : table) gmRows += row.gmOnly ? 1 : 0;
  EXPECT_EQ(gmRows, 20);
  std::vector<QString> inbox;
  for (const AppShortcut& row : table) {
    if (row.place == ShortcutPlace::feedbackInbox) inbox.push_back(row.description);
  }
  EXPECT_EQ(inbox, (std::vector<QString>{"The next or previous report", "Mark it Done", "Mark it New"}));
}

TEST(KeyCapTest, BothSizesGrowWithTheirLabelFromTheirSmallestSquare) {
  using app::KeyCap;
  using app::KeyCapSize;
  EXPECT_EQ(KeyCap(QStringLiteral("K")).sizeHint(), QSize(22, 22));
  EXPECT_EQ(KeyCap(QStringLiteral("K"), KeyCapSize::small).sizeHint(), QSize(18, 18));
  EXPECT_GT(KeyCap::widthOf(QStringLiteral("↑ ↓ ← →"), KeyCapSize::normal), 22);
  EXPECT_GT(KeyCap::widthOf(QStringLiteral("Space"), KeyCapSize::normal),
            KeyCap::widthOf(QStringLiteral("Space"), KeyCapSize::small));
  QWidget caps;
  caps.setAutoFillBackground(true);
  QPalette colours = caps.palette();
  colours.setColor(QPalette::Window, QColor(0x1C, 0x19, 0x17));
  caps.setPalette(colours);
  auto* rows = new QVBoxLayout(&caps);
  for (KeyCapSize size : {KeyCapSize::normal, KeyCapSize::small}) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    for (const char* key : {"Ctrl", "\\", "K", "↑ ↓ ← →", "Space", "1–9", "⌘", "⇧"}) {
      row->addWidget(new KeyCap(QString::fromUtf8(key), size, &caps));
    }
    row->addStretch(1);
    rows->addLayout(row);
  }
  caps.resize(340, 70);
  testing_support::saveSnapshot(caps, QStringLiteral("key-caps"));
}

}  // namespace
