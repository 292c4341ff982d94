#include "vtt_app/dice/clip_text.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(ClipTextTest, KeepsATextThatFitsAndCutsOneUnitLongerToMaxLessOneAndAnEllipsis) {
  const QString ten = QStringLiteral("abcdefghij");
  EXPECT_EQ(clipText(ten, 10), ten);
  EXPECT_EQ(clipText(ten + QStringLiteral("k"), 10), QStringLiteral("abcdefghi…"));
  EXPECT_EQ(clipText(QStringLiteral("Longsword"), 1), QStringLiteral("…"));
  EXPECT_EQ(clipText(QString(), 5), QString());
}

TEST(ClipTextTest, NeverSplitsASurrogatePairOrALetterFromItsMarks) {
  // "ab" then a face (two units): a cut at 3 would leave half of it, so the face goes whole.
  const QString face = QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("cd");
  EXPECT_EQ(clipText(face, 4), QStringLiteral("ab…"));
  EXPECT_EQ(clipText(face, 5), QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("…"));
  // "e" with a combining acute accent is one character of two units.
  const QString accented = QStringLiteral("xe\u0301yz");
  EXPECT_EQ(clipText(accented, 3), QStringLiteral("x…"));
  // The UTF-8 form counts the same units and always gives valid UTF-8 back.
  const std::string utf8 = face.toStdString();
  EXPECT_EQ(clipText(std::string_view(utf8), 4), "ab…");
  EXPECT_EQ(QString::fromStdString(clipText(std::string_view(utf8), 4)).toStdString(), "ab…");
}

}  // namespace
}  // namespace app
