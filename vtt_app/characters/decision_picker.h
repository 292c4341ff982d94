#pragma once
// The one view that answers an open choice of a derived sheet (`rules::Decision`): pick two skills, place two
// ability points, name a language. A picker stores nothing: each change hands the complete new pick list to
// its owner, which stores it under the decision's key (`CharacterBuild::choose`), derives the sheet again and
// passes the new decision back (`rebuild`). By the decision's kind and options it shows text fields, ability
// point steppers, option rows (descriptions, prerequisites, repeat counts), a "Pick one" select for one
// pick among nine or more options, or chips; an owner may add a create entry for a homebrew option.
//
//   for (DecisionPicker* picker : decisionPickers(sheet.fields().decisions, sheet, choose)) column->addWidget(picker);
//   picker->rebuild({...});   // after the owner derived the sheet again
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vtt_app/ui/text_style.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/sheet/decision.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {
class BrindlePress;
}

namespace rules {
class CharacterSheet;
}

namespace app::characters {

class NumberStepper;

// The follow-up decision of each option: among `decisions`, the last whose key starts with
// "<decision key>/<option key>/".
std::map<std::string, rules::Decision> followUps(const rules::Decision& decision,
                                                 const std::vector<rules::Decision>& decisions);

struct PrerequisiteSplit {
  std::optional<std::string> prerequisite;
  std::string rest;
};
// A first line such as "*Prerequisite: 4th level*" or "_Prerequisites: Strength 13_" split from the rest.
PrerequisiteSplit splitPrerequisite(std::string_view text);

// What an option row shows of a description: a short one-line description (at most 80 UTF-16 code units,
// no prerequisite) inline as its summary; anything else as a prerequisite and a body behind the chevron.
struct OptionText {
  std::optional<std::string> prerequisite;
  std::string body;  // markdown, its single line breaks kept
  std::optional<std::string> summary;
};
OptionText optionText(std::string_view description);

// The picks after picking (`on`) or unpicking an option: a full decision drops its oldest picks to make room;
// none when the decision asks for no pick at all.
std::optional<std::vector<std::string>> pickedWith(const rules::Decision& decision, const std::string& option,
                                                   bool on);
// The picks with the option taken `n` times, as far as the count allows.
std::vector<std::string> withTakes(const rules::Decision& decision, const std::string& option, int n);
// The picks of a text decision: the fields' texts in order, blank ones left out, kept as typed.
std::vector<std::string> picksFromTexts(const std::vector<QString>& texts);
// Whether an ability point may go to the option: room left, under the per-ability cap, and an ability
// (named by its stored code or its key) not yet at the decision's limit.
bool mayAddPoint(const rules::Decision& decision, const rules::DecisionOption& option,
                 const std::map<rules::Ability, int>& scores);

struct DecisionPickerOptions {
  rules::Decision decision;
  // The complete new pick list, only in answer to the user.
  std::function<void(std::vector<std::string>)> onChanged = nullptr;
  std::map<std::string, rules::Decision> followUps = {};
  // "Create…" when none.
  std::optional<QString> createLabel = std::nullopt;
  // Given, a create entry is offered.
  std::function<void()> onCreate = nullptr;
  // The sheet's final ability scores.
  std::map<rules::Ability, int> scores = {};
};

struct DecisionPickerStyle {
  QColor card;
  double cardRadius = 8;
  int padding = 12;
  int below = 12;
  int statusSize = 18;
  QColor complete;    // the filled check mark
  QColor incomplete;  // the empty circle
  QColor onComplete;
  TextStyle name;   // small title
  TextStyle small;  // the count and the description
  TextStyle muted;  // small muted: hints, notes, subtitles
  TextStyle optionName;
  QColor pickedFill;
  QColor rowLine;
  QColor chevron;
  int rowMinHeight = 40;
  int pickBox = 32;
  int markSize = 18;
  int bodyIndent = 42;
  int createIcon = 16;

  static const DecisionPickerStyle& standard();
};

class DecisionPicker : public QWidget {
  Q_OBJECT

 public:
  explicit DecisionPicker(DecisionPickerOptions options, QWidget* parent = nullptr,
                          const DecisionPickerStyle& style = DecisionPickerStyle::standard());

  // The owner's new options after it stored a change; text fields keep their text, rows their open state.
  void rebuild(DecisionPickerOptions options);
  const DecisionPickerOptions& options() const { return _options; }

  QString countText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  enum class Form { empty, text, points, rows, select, chips };
  Form formOf() const;
  void refreshHeader();
  void refreshBody();
  void buildBody();
  void changed(std::vector<std::string> picks);
  void pick(const std::string& option, bool on);
  QLabel* mutedText(const QString& text, const QString& key);
  QWidget* createChip();

  DecisionPickerStyle _style;
  DecisionPickerOptions _options;
  QWidget* _status = nullptr;
  QLabel* _name = nullptr;
  QLabel* _count = nullptr;
  QWidget* _description = nullptr;
  QVBoxLayout* _bodyColumn = nullptr;
  QWidget* _body = nullptr;
  // What the body was built for: its form, the options' keys and names, the count and the create entry.
  std::optional<std::string> _builtFor;
  std::vector<QLineEdit*> _fields;
  std::map<std::string, bool> _open;  // option rows' open state, by option key
  std::function<void()> _refreshForm;
};

// One `DecisionPicker` per decision, in order, each named after its decision's key: picks go to
// `choose(key, picks)`, follow-ups and scores come from the sheet.
std::vector<DecisionPicker*> decisionPickers(
    const std::vector<rules::Decision>& decisions, const rules::CharacterSheet& sheet,
    std::function<void(const std::string& key, std::vector<std::string> picks)> choose,
    std::optional<QString> createLabel = std::nullopt,
    std::function<void(const rules::Decision&)> onCreate = nullptr);

}  // namespace app::characters
