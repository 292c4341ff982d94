#include "vtt_app/packs/export_pack_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollArea>
#include <vector>

#include "testing/await.h"
#include "vtt_app/ui/brindle_row.h"

namespace app {
namespace {

using testing_support::waitUntil;

// A campaign of many scenes: the dialog opens on a step of rows, makes the rest a pass at a time with the list
// as tall as it ends, and a row made late follows what the GM chose meanwhile.
TEST(ExportPackDialogRows, ManyScenesComeInStepsAtTheirFinalHeightAndFollowTheChoices) {
  const int count = ExportPackDialog::rowsPerStep * 3 + 5;
  std::vector<SceneInfo> scenes;
  for (int index = 0; index < count; ++index) {
    scenes.emplace_back(QStringLiteral("s%1").arg(index), QStringLiteral("c1"), QStringLiteral("Scene %1").arg(index),
                        std::nullopt, 2800, 2100, index, tabletop::GridConfiguration());
  }
  platform::ProviderContainer container(std::vector<platform::Override>{});
  ExportPackDialog dialog(container, QStringLiteral("c1"), QStringLiteral("Ash"), scenes);
  dialog.show();
  const QString last = QStringLiteral("s%1").arg(count - 1);
  ASSERT_TRUE(dialog.sceneRow(QStringLiteral("s0")));
  EXPECT_FALSE(dialog.sceneRow(last));
  QWidget* box = dialog.findChild<QScrollArea*>(QStringLiteral("export-scenes"))->widget();
  const auto laidOutHeight = [&] {
    // Each nested layout that changes asks its parent's anew.
    for (int pass = 0; pass < 8; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return box->height();
  };
  const int opened = laidOutHeight();

  dialog.sceneRow(QStringLiteral("s0"))->press();  // while the rest come
  ASSERT_TRUE(waitUntil([&] { return dialog.sceneRow(last) != nullptr; }));
  EXPECT_EQ(laidOutHeight(), opened);
  QStringList expected;
  for (int index = 1; index < count; ++index) expected << QStringLiteral("s%1").arg(index);
  EXPECT_EQ(dialog.chosenIds(), expected);
  EXPECT_FALSE(dialog.sceneRow(QStringLiteral("s0"))->value());
  EXPECT_TRUE(dialog.sceneRow(last)->value());
  dialog.sceneRow(last)->press();
  EXPECT_FALSE(dialog.chosenIds().contains(last));
}

}  // namespace
}  // namespace app
