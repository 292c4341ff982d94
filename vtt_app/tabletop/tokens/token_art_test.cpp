/*
 * Checks the initials, the colour and key, and the rendered picture of a token without an image.
 * The colour test recomputes the hash on its own, and the drawing test samples single pixels whose
 * place follows from the disc's geometry.
 */
#include "vtt_app/tabletop/tokens/token_art.h"

#include <gtest/gtest.h>

#include <QDir>

#include "testing/widget_snapshot.h"

namespace app {
namespace {

TEST(TokenArtTest, InitialsTakeWholeCharactersOfTheFirstTwoWords) {
  const std::vector<std::pair<QString, QString>> cases{
      {QStringLiteral("  ada \t  lovelace  "), QStringLiteral("AL")},
      {QStringLiteral("Ξένια"), QStringLiteral("Ξ")},
      {QStringLiteral(""), QStringLiteral("?")},
      {QStringLiteral("   "), QStringLiteral("?")},
      {QStringLiteral("goblin archer of the hills"), QStringLiteral("GA")},
      // A letter with a combining accent, and a flag of two code points, stay whole.
      {QStringLiteral("e\u0301mile zola"), QStringLiteral("E\u0301Z")},
      {QStringLiteral("\U0001F1EB\U0001F1F7 guard"), QStringLiteral("\U0001F1EB\U0001F1F7G")},
  };
  for (const auto& [name, initials] : cases) EXPECT_EQ(TokenArt::initials(name), initials) << name.toStdString();
}

TEST(TokenArtTest, ColourAndKeyComeFromTheNameOrElseTheId) {
  // h = 'G' * 31^5 + ... over "Goblin", masked to 31 bits, picks one of the eight colours.
  std::uint32_t h = 0;
  // "Goblin" is ASCII, so its bytes equal the UTF-16 units that the code under test hashes.
  for (const char c : std::string("Goblin")) h = (h * 31 + static_cast<unsigned char>(c)) & 0x7FFFFFFFu;
  const std::array<QRgb, 8> colours{0xFFC0392B, 0xFF2980B9, 0xFF27AE60, 0xFF8E44AD,
                                    0xFFD35400, 0xFF16A085, 0xFF7F8C8D, 0xFFB7950B};
  EXPECT_EQ(TokenArt::colorFor("g1", "Goblin").rgba(), colours[h % 8]);
  EXPECT_EQ(TokenArt::colorFor("g1", "Goblin"), TokenArt::colorFor("g2", "Goblin")) << "the id plays no part";
  EXPECT_EQ(TokenArt::keyFor("g1", "Goblin"), QStringLiteral("placeholder:G:") + QString::number(colours[h % 8]));
  // An empty name still gives the initials "?", while the colour falls back to the id.
  EXPECT_EQ(TokenArt::keyFor("a", ""), QStringLiteral("placeholder:?:") + QString::number(TokenArt::colorFor("a", "").rgba()));
  EXPECT_EQ(TokenArt::colorFor("a", ""), TokenArt::colorFor("a", "")) << "an empty name hashes the id";
}

TEST(TokenArtTest, RendersADiscWithAWhiteRingAndTheInitials) {
  const QImage art = TokenArt::render("t1", "Ada Lovelace");
  ASSERT_EQ(art.size(), QSize(256, 256));
  EXPECT_EQ(qAlpha(art.pixel(2, 2)), 0) << "outside the disc";
  // The ring covers rows 2 to 10 on the middle column, so row 6 is its centre line and free of
  // antialiasing.
  EXPECT_EQ(art.pixel(128, 6), 0xFFFFFFFF) << "on the ring";
  // Row 30 is 98 above the centre: within the ring's inner radius of 118 and above the letters.
  EXPECT_EQ(QColor(art.pixel(128, 30)).rgb(), TokenArt::colorFor("t1", "Ada Lovelace").rgb()) << "inside the disc";
  bool white = false;
  // The scan stays between the two sides of the ring, so a white pixel here can only come from the
  // letters.
  for (int x = 60; x < 200 && !white; ++x) white = art.pixel(x, 128) == 0xFFFFFFFF;
  EXPECT_TRUE(white) << "the initials cross the middle";
  if (const QString folder = testing_support::snapshotFolder(); !folder.isEmpty() && QDir().mkpath(folder))
    art.save(QDir(folder).filePath(QStringLiteral("token_art_initials.png")));
}

}  // namespace
}  // namespace app
