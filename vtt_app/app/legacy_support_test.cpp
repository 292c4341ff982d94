/*
 * Runs the folder move on real files in a temporary directory, where the fixture lays out an older
 * folder beneath the organisation's folder and a separate support folder. The move tests prepare
 * both sides, call the move directly, then check what arrived, what stayed behind and which
 * folders are gone. The last test goes through the start-up step instead and changes the process's
 * environment while it runs.
 */
#include "vtt_app/app/legacy_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "testing/await.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The parent folders come first because an output stream does not create them. The unnamed stream
// closes at the end of its statement, so the text is written out before the next step.
void writeLegacyFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A file that cannot be opened reads as an empty string, so a missing file fails the comparison
// with any non-empty text.
std::string readLegacyFile(const fs::path& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The members are initialised in the order they are declared, each path building on an earlier
// one, so `temporary` has to stay first.
struct LegacySupportTest : ::testing::Test {
  QTemporaryDir temporary;
  fs::path root = fs::path(temporary.path().toStdString());
  fs::path organisation = root / "appdata" / legacyOrganisation.toStdString();
  fs::path older = organisation / "Brindlemoor";
  fs::path support = root / "support";
};

TEST_F(LegacySupportTest, MovesEverythingInAndTidiesTheOlderFoldersAway) {
  writeLegacyFile(older / "app_settings.json", "{}");
  writeLegacyFile(older / "logs" / "brindlemoor.log", "old line");
  moveLegacySupportChildren(older, support);
  EXPECT_EQ(readLegacyFile(support / "app_settings.json"), "{}");
  EXPECT_EQ(readLegacyFile(support / "logs" / "brindlemoor.log"), "old line");
  EXPECT_FALSE(fs::exists(older));
  EXPECT_FALSE(fs::exists(organisation));
}

TEST_F(LegacySupportTest, NeverOverwritesAndKeepsWhatCouldNotMove) {
  writeLegacyFile(older / "app_settings.json", "old");
  writeLegacyFile(older / "guide_notes.json", "notes");
  writeLegacyFile(support / "app_settings.json", "new");
  // A link that points nowhere is still something; it is not replaced either.
  writeLegacyFile(older / "updates", "old updates");
  // The target is never created, so `exists` is false for this link while `is_symlink` is true; an
  // existence check that follows links would take the name for free.
  fs::create_symlink(root / "nowhere", support / "updates");
  writeLegacyFile(organisation / "OtherProduct" / "data", "kept");

  moveLegacySupportChildren(older, support);
  EXPECT_EQ(readLegacyFile(support / "app_settings.json"), "new");
  EXPECT_EQ(readLegacyFile(older / "app_settings.json"), "old");
  EXPECT_EQ(readLegacyFile(older / "updates"), "old updates");
  EXPECT_TRUE(fs::is_symlink(support / "updates"));
  EXPECT_EQ(readLegacyFile(support / "guide_notes.json"), "notes");
  EXPECT_TRUE(fs::exists(organisation / "OtherProduct" / "data"));

  // Once the support folder lets the rest in, the emptied older folder goes; its parent holds another product.
  fs::remove(support / "app_settings.json");
  fs::remove(support / "updates");
  moveLegacySupportChildren(older, support);
  EXPECT_FALSE(fs::exists(older));
  EXPECT_TRUE(fs::exists(organisation / "OtherProduct" / "data"));
}

TEST_F(LegacySupportTest, MovesLinksThemselvesWithoutFollowingThem) {
  writeLegacyFile(root / "elsewhere" / "secret", "outside");
  fs::create_directories(older);
  fs::create_directory_symlink(root / "elsewhere", older / "cache");
  moveLegacySupportChildren(older, support);
  EXPECT_TRUE(fs::is_symlink(support / "cache"));
  // The file behind the link has to survive: the tidying may drop the link's old place but not
  // reach through it.
  EXPECT_EQ(readLegacyFile(root / "elsewhere" / "secret"), "outside");
}

TEST_F(LegacySupportTest, TheSameFolderSpelledOtherwiseMovesAndDeletesNothing) {
  writeLegacyFile(older / "app_settings.json", "{}");
  // On a case-sensitive file system the upper-case spelling names no existing folder, yet the
  // comparison must still take it for the same one.
  std::string upper = older.string();
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& spelling : {older.string() + "/", older.string() + "//", upper}) {
    EXPECT_FALSE(moveMissingChildren(older, spelling)) << spelling;
    moveLegacySupportChildren(older, spelling);
    EXPECT_EQ(readLegacyFile(older / "app_settings.json"), "{}") << spelling;
  }
  // A missing source returns false before the target folder is created.
  EXPECT_FALSE(moveMissingChildren(root / "missing", support));
  EXPECT_FALSE(fs::exists(support));
}

TEST_F(LegacySupportTest, WithoutAppDataNothingHappens) {
  // A null value means the variable was not set, which differs from set but empty; the last line
  // restores it only when it was set.
  const QByteArray saved = qgetenv("APPDATA");
  qunsetenv("APPDATA");
  std::vector<QString> printed;
  testing_support::await(adoptLegacyWindowsSupport([&](const QString& line) { printed.push_back(line); }));
  EXPECT_TRUE(printed.empty());
  if (!saved.isNull()) qputenv("APPDATA", saved);
}

}  // namespace
}  // namespace app
