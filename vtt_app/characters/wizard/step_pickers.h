#pragma once
// The column of decision pickers on a builder step, and the small layout helpers the steps share. Given the same decisions again (by key, in order) it
// passes each picker its new state in place, so a picker's text fields and open rows survive the owner's
// rebuild; other decisions give new pickers.
//
//   pickers->setDecisions(decisionsOfTopic, sheet, choose);
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/sheet/decision.h"

class QVBoxLayout;

namespace rules {
class CharacterSheet;
}

namespace app::characters {

class DecisionPicker;

// A step's body column (`body`, to be put in a `StepPage`), with `owner` given an empty column layout.
QVBoxLayout* stepBodyColumn(QWidget* owner, QWidget*& body);
// Removes and deletes every widget of the holder's layout.
void clearLayoutWidgets(QWidget* holder);

struct StepPickersOptions {
  std::vector<rules::Decision> decisions;
  std::function<void(const std::string& key, std::vector<std::string> picks)> choose = nullptr;
  std::optional<QString> createLabel = std::nullopt;
  std::function<void(const rules::Decision&)> onCreate = nullptr;
};

class StepPickers : public QWidget {
  Q_OBJECT

 public:
  explicit StepPickers(QWidget* parent = nullptr);

  void setDecisions(StepPickersOptions options, const rules::CharacterSheet& sheet);
  const std::vector<DecisionPicker*>& pickers() const { return _pickers; }

 private:
  std::vector<DecisionPicker*> _pickers;
};

}  // namespace app::characters
