#pragma once
// The sheet's top band: the character's name (a heading), the line of what it is and who plays it, the
// notices (AI mark, roster, dead, warnings with their fix, hand changes) and the whole-character buttons:
// bring to a campaign, place token, level up, edit, "More" (back to roster, clear rolls, delete), pop out
// and close. The band only shows: every button runs the action it is given, and an action not given
// removes its button. Compact, it shows the name, the dead banner and the buttons alone.
//
//   header->update({.name = "Brannoc Vell", .subtitle = sheetSubtitle(sheet, player, mine),
//                   .actions = {.close = close, .more = sheetMoreEntries(...), .chooseMore = choose}});
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vtt_app/ui/brindle_menu_entry.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/character_sheet.h"
#pragma pop_macro("slots")

class QVBoxLayout;

namespace app {
class BrindleAiMark;
class BrindleButton;
class BrindleIconButton;
class BrindleMenuButton;
class BrindleNameRule;
class DeadBanner;
}  // namespace app

namespace app::characters {

class SheetChangesLine;
class SheetWarningLine;

// Species · class summary (or "No class yet") · background · "Played by <player>" (only for another's
// character whose player is known).
QString sheetSubtitle(const rules::CharacterSheet& sheet, const std::optional<QString>& playerName, bool viewerOwns);

// Who the "More" menu offers what: "Back to roster" only to the owner of a campaign character, "Clear rolls…"
// only to the campaign's GM when the build holds rolled scores for it, "Delete character" always.
struct SheetMoreFacts {
  bool campaign = false;
  bool viewerOwns = false;
  bool viewerIsGm = false;
  bool rolledHere = false;
  // Whether moving a character can be offered at all.
  bool canMove = false;
  bool canClearRolls = true;
};
std::vector<BrindleMenuEntry> sheetMoreEntries(const SheetMoreFacts& facts);

// The clear-rolls question: "Clear <whose> rolled scores?" and "<player> rolls again. <subject> scores stay
// until then.", with "this character's" and "Its" for an empty name and "Its player" without a player.
struct ClearRollsTexts {
  QString title;
  QString text;
};
ClearRollsTexts clearRollsTexts(const QString& name, const std::optional<QString>& playerName);

// A label that keeps to at most `lines` lines, the last cut with an ellipsis.
class SheetElidedLabel : public QWidget {
  Q_OBJECT

 public:
  explicit SheetElidedLabel(QWidget* parent = nullptr);
  void setText(const QString& text);
  const QString& text() const { return _text; }
  void setLines(int lines);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<QString> shownLines(int width) const;

  QString _text;
  int _lines = 1;
};

struct SheetHeaderActions {
  std::function<void()> bring = {};
  std::function<void()> placeToken = {};
  std::function<void()> levelUp = {};
  std::function<void()> editCharacter = {};
  // The "More" menu; empty: no menu button.
  std::vector<BrindleMenuEntry> more = {};
  std::function<void(const QString& value)> chooseMore = {};
  std::function<void()> popOut = {};
  std::function<void()> close = {};
  // The warning line's "Fix".
  std::function<void()> fix = {};
};

struct SheetHeaderInput {
  QString name;
  QString subtitle;
  bool aiGenerated = false;
  bool roster = false;
  bool dead = false;
  std::vector<std::string> warnings = {};
  bool compact = false;
  bool folded = false;
  bool titlePage = false;
  SheetHeaderActions actions = {};
};

class SheetHeader : public QWidget {
  Q_OBJECT

 public:
  explicit SheetHeader(QWidget* parent = nullptr);
  void update(SheetHeaderInput input);

  SheetElidedLabel* nameLabel() const { return _name; }
  QLabel* subtitle() const { return _subtitle; }
  BrindleMenuButton* moreButton() const { return _more; }
  // "<n> changed by hand", which the sheet fills; hidden while empty.
  SheetChangesLine* changesLine() const { return _changes; }

 private:
  void updateWarnings(const SheetHeaderInput& input);

  SheetHeaderInput _input;
  QVBoxLayout* _column = nullptr;
  SheetElidedLabel* _name = nullptr;
  BrindleNameRule* _rule = nullptr;
  QWidget* _gap = nullptr;
  QLabel* _subtitle = nullptr;
  BrindleAiMark* _aiMark = nullptr;
  QLabel* _roster = nullptr;
  DeadBanner* _dead = nullptr;
  QWidget* _warningSlot = nullptr;
  SheetWarningLine* _warnings = nullptr;
  SheetChangesLine* _changes = nullptr;
  std::vector<std::string> _shownWarnings;
  bool _warningFix = false;
  BrindleButton* _bring = nullptr;
  BrindleIconButton* _placeTokenIcon = nullptr;
  BrindleButton* _placeToken = nullptr;
  BrindleIconButton* _levelUpIcon = nullptr;
  BrindleButton* _levelUp = nullptr;
  BrindleIconButton* _edit = nullptr;
  BrindleMenuButton* _more = nullptr;
  BrindleIconButton* _popOut = nullptr;
  BrindleIconButton* _close = nullptr;
};

}  // namespace app::characters
