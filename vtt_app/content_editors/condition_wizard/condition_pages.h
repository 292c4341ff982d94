#pragma once
// The condition editor's own pages over the working condition map: the basics (name, Markdown description,
// badge icon), the levels (one level or building up, with how many), the review (what is missing, the
// condition's page and a sample token marked with it) and the rail's summary. A page writes into the data at
// once and calls its change callback; the host then calls `refresh` (or `show` on the review), which updates
// the page in place, so a field being typed in keeps its text and caret. A stored value of the wrong JSON type
// reads as absent.
//
//   auto* basics = new ConditionBasicsStep({.name = name, .data = &data, .key = key, .onName = setName,
//                                           .onChanged = touched});
//   basics->refresh(name, key);   // after every change
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_app/content_editors/condition_wizard/condition_json.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_rules/condition_effects.h"
#include "vtt_rules/condition_texts.h"
#include "vtt_rules/content_entry.h"

class QLabel;
class QVBoxLayout;

namespace app {
class BrindleBadge;
class BrindleRichView;
class ConditionReminders;
}

namespace app::characters {
class NumberStepper;
}

namespace app::content_editors {

class PickCard;
class SpellField;
class SpellTextBox;
class SummaryTitle;

// A 48 by 48 tile of the icon grid, its label as tooltip and accessible name.
class ConditionIconTile : public BrindlePress {
  Q_OBJECT

 public:
  ConditionIconTile(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);

  bool isSelected() const { return _selected; }
  void setSelected(bool selected);
  // The glyph shown, or the letters when none.
  void setPicture(std::optional<char32_t> glyph, const QString& letters = {});

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  QString _label;
  bool _selected = false;
  std::optional<char32_t> _glyph;
  QString _letters;
};

// The nineteen named icons and the letters tile ("icon-none") last.
class ConditionIconGrid : public QWidget {
  Q_OBJECT

 public:
  ConditionIconGrid(std::function<void(std::optional<std::string>)> onPick, QWidget* parent = nullptr);

  // `icon`: the stored "icon", none when absent or not text.
  void refresh(const std::optional<std::string>& icon, const std::string& key);
  ConditionIconTile* tile(const QString& name) const;

 private:
  std::vector<std::pair<std::string, ConditionIconTile*>> _tiles;
  ConditionIconTile* _letters;
};

struct ConditionBasicsOptions {
  QString name = {};
  base::Json* data = nullptr;  // the host's, outliving the step
  std::string key = {};        // whose letters the letters tile shows
  std::function<void(const QString&)> onName = nullptr;
  std::function<void()> onChanged = nullptr;
};

class ConditionBasicsStep : public QWidget {
  Q_OBJECT

 public:
  explicit ConditionBasicsStep(ConditionBasicsOptions options, QWidget* parent = nullptr);

  void refresh(const QString& name, const std::string& key);
  ConditionIconGrid* icons() const { return _icons; }

 private:
  ConditionBasicsOptions _options;
  SpellField* _name;
  SpellTextBox* _description;
  ConditionIconGrid* _icons;
};

struct ConditionLevelsOptions {
  base::Json* data = nullptr;  // the host's, outliving the step
  std::function<void()> onChanged = nullptr;
};

class ConditionLevelsStep : public QWidget {
  Q_OBJECT

 public:
  explicit ConditionLevelsStep(ConditionLevelsOptions options, QWidget* parent = nullptr);

  void refresh();

 private:
  ConditionLevelsOptions _options;
  PickCard* _one;
  PickCard* _many;
  QWidget* _howMany;
  characters::NumberStepper* _stepper;
};

// The stored "icon" when it is text.
std::optional<std::string> conditionIconOf(const base::Json& data);

// The rail's summary: the badge and name, the levels, the counts of effects and reminders.
class ConditionSummary : public QWidget {
  Q_OBJECT

 public:
  explicit ConditionSummary(QWidget* parent = nullptr);

  void refresh(const QString& name, const base::Json& data, const std::string& key);

 private:
  QVBoxLayout* _badgeRow;
  QWidget* _badge = nullptr;
  std::string _badgeKey;
  std::optional<std::string> _badgeIcon;
  SummaryTitle* _title;
  QLabel* _levels;
  QLabel* _counts;
};

// A roll as the sample token's line shows it: "Fails: …", "Advantage: …", "Disadvantage: …" or "Rolled as
// usual", then the penalty and bonuses joined with " · ".
QString conditionRollLine(const rules::ConditionRoll& roll);

// The condition as its page shows it. `refresh` updates it in place: the description's rich view is set
// again only when the description changes.
class ConditionOverview : public QWidget {
  Q_OBJECT

 public:
  explicit ConditionOverview(QWidget* parent = nullptr);

  // `entry` reads as a condition.
  void refresh(const rules::ContentEntry& entry, const rules::ConditionNames& names);

 private:
  QVBoxLayout* _column;
  QLabel* _title;
  BrindleRichView* _description;
  QWidget* _levels = nullptr;
  std::optional<int> _levelsShown;
  QVBoxLayout* _lines;
  std::vector<QLabel*> _effects;
  QLabel* _nothing;
};

// A sample token marked with the condition at level 1 ("condition-sample"), updated in place by `refresh`.
class ConditionMarkedToken : public QWidget {
  Q_OBJECT

 public:
  explicit ConditionMarkedToken(QWidget* parent = nullptr);

  // `entry` reads as a condition.
  void refresh(const rules::ContentEntry& entry, const rules::ConditionEffects& effects);

 private:
  struct Line {
    QLabel* label;
    QLabel* value;
  };
  QWidget* _token;  // the dark disc under the badge
  BrindleBadge* _badge = nullptr;
  QString _badgeLetters;
  std::optional<char32_t> _badgeKeyIcon;
  std::optional<std::string> _badgeIcon;
  bool _badgeLevels = false;
  QLabel* _title;
  std::vector<Line> _lines;  // attack, check, save, speed
  ConditionReminders* _reminders;
};

// "Look it over": the gaps, then the overview and the marked token, or a notice when the data can't be read.
// `show` updates the page in place; the gap rows are made again only when the gaps change.
class ConditionReviewStep : public QWidget {
  Q_OBJECT

 public:
  explicit ConditionReviewStep(std::function<void(ConditionStep)> onGo, QWidget* parent = nullptr);

  // `entry`: the preview, none when the data does not read as a condition.
  void show(const std::optional<rules::ContentEntry>& entry, const rules::ConditionEffects& effects,
            const rules::ConditionNames& names, const std::vector<ConditionGap>& gaps);

 private:
  std::function<void(ConditionStep)> _onGo;
  QVBoxLayout* _column;
  QWidget* _gaps = nullptr;
  std::vector<std::pair<ConditionStep, std::string>> _gapsShown;
  QLabel* _unread;
  ConditionOverview* _overview;
  QWidget* _onToken;
  ConditionMarkedToken* _token;
};

}  // namespace app::content_editors
