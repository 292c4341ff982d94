#pragma once
// One feature, trait or benefit edited in place: its name, the levels it comes at (by the kind of list it
// is in), its description and modifiers, and an optional player choice whose options each get an
// `OptionCard`. The pane writes into the map its host hands it and calls `onChanged` after every write; the
// host calls `refresh` after its own changes. The host keys the pane by the feature's mark, so another
// feature gets a fresh pane; each card follows its option by mark in the same way.
//
//   auto* pane = new FeaturePane({.feature = [this] { return selectedFeature(); }, .kind = FeatureKind::feature,
//                                 .added = &added, .context = context, .onChanged = changed, .onRemove = remove});
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/modifiers/modifier_context.h"
#include "vtt_rules/feature_keys.h"
#include "vtt_rules/json_mark.h"

class QVBoxLayout;

namespace app {
class BrindleButton;
class BrindleIconButton;
class BrindleSelect;
class BrindleMenuButton;
class BrindleChip;
class BrindleToggleRow;
}  // namespace app

namespace app::content_editors {

class ModifierList;
class PlainAmountField;
class SpellField;
class SpellTextBox;

// {"key": "option", "name": "", "description": "", "effects": []}; the key is replaced at the first save.
base::Json newOption();

struct OptionCardOptions {
  // The option as it now is; null once it is gone (a write then does nothing).
  std::function<base::Json*()> option = nullptr;
  ModifierContext context = {};
  std::function<void()> onChanged = nullptr;
  QString nameLabel = {};
  QString removeLabel = {};
  bool showRepeatable = false;
  // None disables the remove button.
  std::function<void()> onRemove = nullptr;
};

class OptionCard : public QWidget {
  Q_OBJECT

 public:
  explicit OptionCard(OptionCardOptions options, QWidget* parent = nullptr);

  // Shows the option as it now is; typed text is kept while its field has the focus.
  void refresh();
  void setOnRemove(std::function<void()> onRemove);

  SpellField* nameField() const { return _name; }
  SpellTextBox* descriptionField() const { return _description; }
  BrindleIconButton* removeButton() const { return _remove; }
  BrindleToggleRow* repeatable() const { return _repeatable; }
  ModifierList* modifiers() const { return _modifiers; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void write(const char* key, base::Json value);

  OptionCardOptions _options;
  SpellField* _name;
  BrindleIconButton* _remove;
  SpellTextBox* _description;
  BrindleToggleRow* _repeatable = nullptr;
  ModifierList* _modifiers;
};

struct FeaturePaneOptions {
  // The feature as it now is; null once it is gone.
  std::function<base::Json*()> feature = nullptr;
  rules::FeatureKind kind = rules::FeatureKind::feature;
  // The lowest level "Comes at" offers besides the feature's own first level.
  int minLevel = 1;
  // New options go into it; may be null.
  rules::JsonIdentitySet* added = nullptr;
  ModifierContext context = {};
  std::function<void()> onChanged = nullptr;
  std::function<void()> onRemove = nullptr;
};

class FeaturePane : public QWidget {
  Q_OBJECT

 public:
  explicit FeaturePane(FeaturePaneOptions options, QWidget* parent = nullptr);

  // Shows the feature as it now is: levels, choice and cards afresh, typed text kept.
  void refresh();

  SpellField* nameField() const { return _name; }
  SpellTextBox* descriptionField() const { return _description; }
  ModifierList* modifiers() const { return _modifiers; }
  BrindleToggleRow* choiceSwitch() const { return _choice; }
  // Level controls; null where the kind or the levels show none.
  BrindleSelect* levelSelect() const { return _levelSelect; }
  BrindleMenuButton* againMenu() const { return _again; }
  const std::vector<BrindleChip*>& againChips() const { return _chips; }
  PlainAmountField* countField() const { return _count; }
  // In option order.
  std::vector<OptionCard*> optionCards() const;
  BrindleButton* addOptionButton() const { return _addOption; }
  BrindleButton* removeButton() const { return _removeFeature; }

 private:
  base::Json* feature() const;
  base::Json* options() const;
  void storeLevels(std::vector<int> levels);
  void buildLevels();
  void refreshChoice();
  void switchChoice(bool on);
  void addOption();
  void removeOption(rules::JsonIdentity mark);
  void changed();

  FeaturePaneOptions _options;
  std::shared_ptr<const ModifierContext> _context;
  QVBoxLayout* _column;
  SpellField* _name;
  QWidget* _levels = nullptr;
  BrindleSelect* _levelSelect = nullptr;
  BrindleMenuButton* _again = nullptr;
  std::vector<BrindleChip*> _chips;
  SpellTextBox* _description;
  ModifierList* _modifiers;
  BrindleToggleRow* _choice;
  QWidget* _choiceBody;
  QVBoxLayout* _choiceColumn;
  PlainAmountField* _count = nullptr;
  rules::JsonIdentity _countMark = 0;
  std::map<rules::JsonIdentity, OptionCard*> _cards;
  std::vector<rules::JsonIdentity> _order;
  QVBoxLayout* _cardColumn;
  BrindleButton* _addOption;
  BrindleButton* _removeFeature;
};

}  // namespace app::content_editors
