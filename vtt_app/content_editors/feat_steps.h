#pragma once
// The feat wizard's pages over the controller's feat data map: the basics (name, description, category),
// the requirements (minimum level, prerequisite, repeatable), the benefits (the benefit list with the ability
// score increase card above it) and the review (what is still missing, then the feat as players see it),
// with the rail's summary. A page writes into the data at once and calls its change callback; the host then
// calls `refresh`, which updates the controls in place, so a field being typed in keeps its text and caret.
// Values of the wrong type (only Edit as JSON puts them there) show as their defaults and are written over
// by the first change of their control.
//
//   auto* basics = new FeatBasicsStep({.name = name, .data = &data, .onName = setName, .onChanged = touched});
//   basics->refresh(name);   // after every change
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "base/json.h"
#include "vtt_app/content/modifier_sentences.h"
#include "vtt_app/content_editors/modifiers/modifier_context.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/feat_edit.h"
#include "vtt_rules/json_mark.h"

class QLabel;
class QVBoxLayout;

namespace app {
class BrindleChip;
class BrindleToggleRow;
}  // namespace app

namespace app::characters {
class NumberStepper;
}

namespace app::content_editors {

class FeatureListPanes;
class PickCard;
class SpellField;
class SpellTextBox;
class SummaryTitle;

struct FeatBasicsOptions {
  QString name = {};
  base::Json* data = nullptr;  // the host's, outliving the step
  std::function<void(const QString&)> onName = nullptr;
  std::function<void()> onChanged = nullptr;
};

class FeatBasicsStep : public QWidget {
  Q_OBJECT

 public:
  explicit FeatBasicsStep(FeatBasicsOptions options, QWidget* parent = nullptr);

  void refresh(const QString& name);

 private:
  FeatBasicsOptions _options;
  SpellField* _name;
  SpellTextBox* _description;
  std::vector<std::pair<rules::FeatCategory, PickCard*>> _cards;
};

struct FeatRequirementsOptions {
  base::Json* data = nullptr;  // the host's, outliving the step
  std::function<void()> onChanged = nullptr;
};

class FeatRequirementsStep : public QWidget {
  Q_OBJECT

 public:
  explicit FeatRequirementsStep(FeatRequirementsOptions options, QWidget* parent = nullptr);

  void refresh();

 private:
  FeatRequirementsOptions _options;
  characters::NumberStepper* _level;
  SpellField* _prerequisite;
  BrindleToggleRow* _repeatable;
};

// "Increase any one by 1, up to 20", "Increase it by 1, up to 20" or "Increase one of them by 1, up to 20".
QString increaseLine(const base::Json& increase);

struct FeatIncreaseOptions {
  // The increase while the switch is on, else null.
  std::function<base::Json*()> increase = nullptr;
  std::function<void(bool)> onSwitch = nullptr;
  std::function<void()> onChanged = nullptr;
};

// The ability score increase: its switch, and while on the abilities to raise ("Any" first) and what that
// gives.
class FeatIncreaseCard : public QWidget {
  Q_OBJECT

 public:
  explicit FeatIncreaseCard(FeatIncreaseOptions options, QWidget* parent = nullptr);

  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void tapped(std::optional<rules::Ability> ability);

  FeatIncreaseOptions _options;
  BrindleToggleRow* _switch;
  QWidget* _body;
  BrindleChip* _any;
  std::vector<std::pair<rules::Ability, BrindleChip*>> _abilities;
  QLabel* _line;
};

struct FeatBenefitsOptions {
  base::Json* data = nullptr;  // the host's, outliving the step
  std::function<base::Json*()> increase = nullptr;
  rules::JsonIdentitySet* added = nullptr;
  ModifierContext context = {};
  std::function<void(bool)> onIncrease = nullptr;
  std::function<void()> onChanged = nullptr;
};

// The benefit list beside the selected benefit's editor, the increase card at the top of the list.
class FeatBenefitsStep : public QWidget {
  Q_OBJECT

 public:
  explicit FeatBenefitsStep(FeatBenefitsOptions options, QWidget* parent = nullptr);

  void refresh();
  FeatureListPanes* panes() const { return _panes; }
  FeatIncreaseCard* increaseCard() const { return _card; }

 private:
  FeatureListPanes* _panes;
  FeatIncreaseCard* _card;
};

// What is missing, each row going to its step, then the feat's overview, or why it can't be shown. It holds
// no text fields, so `show` builds it afresh.
class FeatReviewStep : public QWidget {
  Q_OBJECT

 public:
  explicit FeatReviewStep(std::function<void(rules::FeatStep)> goTo, QWidget* parent = nullptr);

  // `preview`: none when the data can't be read as a feat.
  void show(const std::optional<rules::ContentEntry>& preview, const SpellNames& spellNames,
            const std::vector<rules::FeatGap>& gaps);

 private:
  std::function<void(rules::FeatStep)> _goTo;
  QVBoxLayout* _column;
  QWidget* _body = nullptr;
};

// A feat entry as players see it when they pick one: its heading and facts, then each benefit as an open
// row of its description, its modifiers' sentences and its choice. Also shown by the background editor.
class FeatOverview : public QWidget {
  Q_OBJECT

 public:
  // `entry` must hold feat data.
  FeatOverview(const rules::ContentEntry& entry, const SpellNames& spellNames, QWidget* parent = nullptr);
};

// The rail's summary: the name, the category and level, whether it repeats, how many benefits.
class FeatSummary : public QWidget {
  Q_OBJECT

 public:
  explicit FeatSummary(QWidget* parent = nullptr);

  void refresh(const QString& name, const base::Json& data, const base::Json* increase);

 private:
  SummaryTitle* _title;
  QLabel* _category;
  QLabel* _repeatable;
  QLabel* _benefits;
};

}  // namespace app::content_editors
