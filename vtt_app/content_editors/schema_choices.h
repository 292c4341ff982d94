#pragma once
// Pieces the content editors share over stored choices: (value, label) options and the option lists of the
// abilities and skills, a row of toggle chips that picks several of them, and the readers of a text field
// holding one entry per line or a list of numbers.
//
//   auto* chips = new ChoiceChips({.label = "Abilities", .options = abilityOptions(), .selected = {"STR"},
//                                  .onChanged = [&](const QStringList& picked) { store(picked); }});
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QVBoxLayout;

namespace app {
class BrindleChip;
}

namespace app::content_editors {

// What is stored, and what is shown.
struct ChoiceOption {
  QString value;
  QString label;
  friend bool operator==(const ChoiceOption&, const ChoiceOption&) = default;
};
using ChoiceOptions = std::vector<ChoiceOption>;

// One option per value, in the values' order.
template <class Values, class ValueOf, class LabelOf>
ChoiceOptions enumOptions(const Values& values, ValueOf valueOf, LabelOf labelOf) {
  ChoiceOptions options;
  for (const auto& value : values) options.push_back({valueOf(value), labelOf(value)});
  return options;
}

// ("STR", "Strength") to ("CHA", "Charisma").
const ChoiceOptions& abilityOptions();
// The 18 skills as ("ANIMAL_HANDLING", "Animal Handling").
const ChoiceOptions& skillOptions();

// The lines of `text`, each trimmed, empty ones dropped.
QStringList parseLines(const QString& text);
// The whole numbers of `text`, split at runs of commas and blanks; each may carry a sign, "0x" reads the
// rest as hexadecimal. A piece that does not read as an int (too long for one included) is dropped.
std::vector<int> parseIntegers(const QString& text);

struct ChoiceChipsOptions {
  QString label = {};
  ChoiceOptions options = {};
  QStringList selected = {};
  // The values now selected, in option order.
  std::function<void(const QStringList&)> onChanged = nullptr;
  // Chips are named "<key>-<value>" when set.
  QString key = {};
};

// A small caption and one chip per option. Selected values that are no option's are dropped by the first
// toggle.
class ChoiceChips : public QWidget {
  Q_OBJECT

 public:
  explicit ChoiceChips(ChoiceChipsOptions options, QWidget* parent = nullptr);

  BrindleChip* chip(const QString& value) const;
  // The owner's selection, shown without a callback.
  void setSelected(const QStringList& selected);

 private:
  void toggled(const QString& value, bool on);

  ChoiceChipsOptions _options;
  std::vector<BrindleChip*> _chips;
};

}  // namespace app::content_editors
