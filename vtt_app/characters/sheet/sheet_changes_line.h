#pragma once
// The line under the sheet header of a character that carries hand changes: "<n> changed by hand" and
// "Show", which opens the list of every hand adjustment and every feature the character holds as its own
// changed copy, with what changed, who changed it and when. Editors edit an adjustment in place, reset one,
// compare or reset a copy, or reset everything after a question.
//
//   line->update({.sheet = sheet, .name = "Brannoc", .copies = copies, .resetAll = resetAll});
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vtt_app/characters/sheet/sheet_value_edits.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/feature_copies.h"
#pragma pop_macro("slots")

class QLabel;
class QVBoxLayout;

namespace app {
class BrindleButton;
class BrindlePopover;
}  // namespace app

namespace app::characters {

struct SheetChangesInput {
  std::optional<rules::CharacterSheet> sheet = std::nullopt;
  QString name = {};
  std::vector<rules::FeatureCopy> copies = {};
  // Given to editors only.
  std::function<void(const rules::FeatureCopy&)> compare = {};
  std::function<void(const rules::FeatureCopy&)> resetCopy = {};
  std::function<void(const std::vector<std::string>& keys, const std::vector<rules::FeatureCopy>& copies)> resetAll = {};
};

// "Reset the change to <name>?" for one, else "Reset all <n> changes to <name>?" ("this character" without a
// name), and what resetting does to copies.
struct ResetAllQuestion {
  QString title;
  QString message;
};
ResetAllQuestion resetAllQuestion(int changes, const QString& name, const std::vector<rules::FeatureCopy>& copies);

class SheetChangesLine : public QWidget {
  Q_OBJECT

 public:
  explicit SheetChangesLine(QWidget* parent = nullptr);

  // Hidden while nothing is changed by hand.
  void update(SheetChangesInput input);
  int count() const;
  void togglePopover();
  BrindlePopover* popover() const;
  // Asks, then resets these adjustments and every copy.
  void resetAll(std::vector<std::string> keys);

 private:
  SheetChangesInput _input;
  QLabel* _text = nullptr;
  BrindleButton* _show = nullptr;
  QPointer<BrindlePopover> _popover;
};

// The popover's content: the rows, or one adjustment's editor in their place.
class SheetChangesList : public QWidget {
  Q_OBJECT

 public:
  SheetChangesList(SheetChangesInput input, QPointer<SheetValueEdits> edits, std::function<void()> close,
                   std::function<void(std::vector<std::string>)> resetAll, QWidget* parent = nullptr);

  void openEditor(const rules::AdjustmentTarget& target);
  void showList();

 private:
  void rebuild();

  SheetChangesInput _input;
  QPointer<SheetValueEdits> _edits;
  std::function<void()> _close;
  std::function<void(std::vector<std::string>)> _resetAll;
  std::optional<rules::AdjustmentTarget> _editing;
  QVBoxLayout* _column = nullptr;
  QWidget* _shown = nullptr;
};

}  // namespace app::characters
