/*
 * Turns word tables into option lists, reads typed text into lists and runs a row of toggle chips.
 * ChoiceChips keeps its options and its chips in two vectors that are filled in the same order and
 * matched by index, so neither may change without the other. A user's toggle passes through
 * toggled, which rebuilds the selection and reports it, while setSelected changes the same state
 * silently.
 */
#include "vtt_app/content_editors/schema_choices.h"

#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/skill.h"

namespace app::content_editors {

namespace {

// The size is passed on because a string_view need not end in a null character.
QString wordText(std::string_view words) {
  return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}

template <class Table>
ChoiceOptions storedWordOptions(const Table& table) {
  return enumOptions(
      table, [](const auto& word) { return wordText(word.json); }, [](const auto& word) { return wordText(word.label); });
}

}  // namespace

const ChoiceOptions& abilityOptions() {
  // Built on the first call and kept for the rest of the program, so callers may hold on to the
  // reference.
  static const ChoiceOptions options = storedWordOptions(rules::kAbilityWords);
  return options;
}

const ChoiceOptions& skillOptions() {
  static const ChoiceOptions options = storedWordOptions(rules::kSkillWords);
  return options;
}

QStringList parseLines(const QString& text) {
  QStringList lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    // Trimming also removes the carriage return that a "\r\n" line ending leaves behind.
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) lines << trimmed;
  }
  return lines;
}

// For example, "3, -0x10 two +5" gives 3, -16 and 5; "two" is dropped without affecting its
// neighbours.
std::vector<int> parseIntegers(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
  std::vector<int> numbers;
  for (const QString& piece : text.split(separators, Qt::SkipEmptyParts)) {
    QStringView digits(piece);
    bool negative = false;
    // The sign comes off before the prefix is looked for, so that "-0x10" is still read as
    // hexadecimal.
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) {
      negative = digits.front() == QLatin1Char('-');
      digits = digits.mid(1);
    }
    int base = 10;
    if (digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
      base = 16;
      digits = digits.mid(2);
    }
    // Signs were taken off above: a second one, or a blank, does not read.
    if (digits.isEmpty() || !digits.front().isLetterOrNumber()) continue;
    bool read = false;
    const qlonglong magnitude = digits.toLongLong(&read, base);
    if (!read) continue;
    const qlonglong value = negative ? -magnitude : magnitude;
    // The range is checked after the sign is applied, as the two ends differ: -2147483648 is kept
    // and 2147483648 is dropped.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) continue;
    numbers.push_back(static_cast<int>(value));
  }
  return numbers;
}

ChoiceChips::ChoiceChips(ChoiceChipsOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(styledLabel(_options.label, appTheme().text.bodySmall.withColor(palette::secondary), this));
  auto* chips = new QWidget(this);
  auto* wrap = new WrapLayout(6, 6, chips);
  for (const ChoiceOption& option : _options.options) {
    auto* chip = new BrindleChip(option.label, chips);
    if (!_options.key.isEmpty()) chip->setObjectName(_options.key + QLatin1Char('-') + option.value);
    // Set before the callback is attached, so the initial state cannot be reported as a change.
    chip->setSelected(_options.selected.contains(option.value));
    chip->setOnSelected([this, value = option.value](bool on) { toggled(value, on); });
    wrap->addWidget(chip);
    _chips.push_back(chip);
  }
  column->addWidget(chips);
}

// Null when no option has this value.
BrindleChip* ChoiceChips::chip(const QString& value) const {
  for (std::size_t i = 0; i < _options.options.size(); ++i) {
    if (_options.options[i].value == value) return _chips[i];
  }
  return nullptr;
}

void ChoiceChips::setSelected(const QStringList& selected) {
  _options.selected = selected;
  for (std::size_t i = 0; i < _options.options.size(); ++i) _chips[i]->setSelected(selected.contains(_options.options[i].value));
}

// Walks the options and not the old selection, so the result does not depend on the order of
// clicks: with options A, B, C and C selected, turning A on reports A, C.
void ChoiceChips::toggled(const QString& value, bool on) {
  QStringList picked;
  for (std::size_t i = 0; i < _options.options.size(); ++i) {
    const QString& option = _options.options[i].value;
    const bool selected = option == value ? on : _options.selected.contains(option);
    // Options that share a value switch together, and the value is reported once.
    if (selected && !picked.contains(option)) picked << option;
    _chips[i]->setSelected(selected);
  }
  // The chips show what was reported even while their owner keeps this row.
  _options.selected = picked;
  // Comes last, so an owner that calls setSelected from the callback has the final word.
  if (_options.onChanged) _options.onChanged(picked);
}

}  // namespace app::content_editors
