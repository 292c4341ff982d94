/*
 * Shows the spell's classes as chips and writes each tap back into the host's JSON. That JSON is
 * the only record of what is ticked: `refresh` reads the keys from it and builds a fresh chip
 * group, while a tap goes through `toggle`, which edits the JSON and then calls the host's
 * callback. `toggle` doesn't rebuild the chips itself, so that is left to whoever answers the
 * callback.
 */
#include "vtt_app/content_editors/spell_lists_step.h"

#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/wrap_layout.h"
#include "vtt_rules/spell_lists.h"

namespace app::content_editors {

SpellListsStep::SpellListsStep(SpellListsOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)), _column(new QVBoxLayout(this)) {
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(8);
  if (_options.classes.empty()) {
    auto* none = spellNote(QStringLiteral("This campaign has no class that casts spells."), this);
    none->setObjectName(QStringLiteral("lists-none"));
    _column->addWidget(none);
  }
  _column->addWidget(spellNote(
      QStringLiteral("A class that casts from a list offers it. With none, only a class whose own spells name it can "
                     "learn it."),
      this));
  refresh();
}

void SpellListsStep::refresh() {
  // A chip's own tap rebuilds the group, so the old one goes once that tap has returned.
  if (_chips) {
    _chips->hide();
    _chips->deleteLater();
  }
  _chips = new QWidget(this);
  auto* wrap = new WrapLayout(8, 8, _chips);
  // `data` must be set before the step is built, since the constructor ends in `refresh` and this
  // reads through the pointer.
  const std::vector<std::string> keys = rules::spellClassKeys(*_options.data);
  const auto held = [&keys](const std::string& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
  for (const rules::ContentEntry& entry : _options.classes) {
    QString label = QString::fromStdString(entry.name());
    if (entry.source() == rules::ContentSource::custom) label += QStringLiteral(" (custom)");
    auto* chip = new BrindleChip(label, _chips);
    chip->setObjectName(QStringLiteral("list-") + QString::fromStdString(entry.key()));
    chip->setSelected(held(entry.key()));
    chip->setOnSelected([this, key = entry.key()](bool on) { toggle(key, on); });
    wrap->addWidget(chip);
  }
  // Stored keys that no offered class has get one chip each, however often they occur: with keys
  // a, b, b and only a on offer, the loop adds a single chip, for b.
  std::vector<std::string> shown;
  for (const std::string& key : keys) {
    const bool known = std::any_of(_options.classes.begin(), _options.classes.end(),
                                   [&key](const rules::ContentEntry& entry) { return entry.key() == key; });
    if (known || std::find(shown.begin(), shown.end(), key) != shown.end()) continue;
    shown.push_back(key);
    auto* chip = new BrindleChip(QString::fromStdString(key), _chips);
    chip->setObjectName(QStringLiteral("list-") + QString::fromStdString(key));
    chip->setForeground(palette::secondary);
    chip->setSelected(true);
    chip->setTooltip(QStringLiteral("A class this campaign doesn't have"));
    chip->setOnSelected([this, key](bool) { toggle(key, false); });
    wrap->addWidget(chip);
  }
  // Index 0 keeps the group above the notes, which the constructor adds before the first
  // `refresh`.
  _column->insertWidget(0, _chips);
}

void SpellListsStep::toggle(const std::string& key, bool on) {
  rules::toggleSpellClass(*_options.data, key, on);
  // The copy keeps the callable alive while it runs, even if the call replaces or destroys its
  // owner.
  const auto onChanged = _options.onChanged;
  if (onChanged) onChanged();
}

}  // namespace app::content_editors
