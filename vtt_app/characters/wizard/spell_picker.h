#pragma once
// The dialog that picks a spell from the content library: a search field, level chips, the class and
// up-to-level options, one row per matching spell (with "Read it" for its whole text) and, always last,
// "Create a custom spell…". It closes with the picked entry, with the create marker, or with nothing.
//
//   const SpellPick pick = co_await showSpellPicker(this, {.entries = spells, .offers = offers,
//                                                          .className = QStringLiteral("Wizard"), .highestLevel = 2});
//   if (pick.createSpell) ...; else if (pick.entry) ...;
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/spell_data.h"

class QLineEdit;
class QVBoxLayout;

namespace app::characters {

// What the picker closes with when the user asks for a custom spell.
inline constexpr const char* kCreateSpellMarker = "createSpell";

struct SpellPickerOptions {
  std::vector<rules::ContentEntry> entries;
  // A caster's `offers`; none outside a caster.
  std::function<bool(const rules::SpellData&)> offers = nullptr;
  std::optional<QString> className = std::nullopt;
  int highestLevel = 9;
};

// The picker's state while it is open.
struct SpellPickerFilter {
  QString query = {};
  // None: every level.
  std::optional<int> level = std::nullopt;
  bool classOnly = false;
  bool upToLevel = true;
};

// "Add a spell", or "Add a <class> spell".
QString spellPickerTitle(const std::optional<QString>& className);
// `spellSummary`, the casting time, then "Concentration" and "Ritual" when they hold, joined by " · ".
QString spellPickSubtitle(const rules::SpellData& spell);
// The entries the filter keeps (spells only), by level and then name.
std::vector<const rules::ContentEntry*> pickableSpells(const SpellPickerOptions& options,
                                                       const SpellPickerFilter& filter);
// The highest level chip: the smaller of the highest level and 9 while up-to-level is on, else 9.
int spellPickerTopLevel(const SpellPickerOptions& options, const SpellPickerFilter& filter);

// The dialog's body, 560 by 560; the picker's dialog holds it.
class SpellPickerDialog : public QWidget {
  Q_OBJECT

 public:
  explicit SpellPickerDialog(SpellPickerOptions options, QWidget* parent = nullptr);

  const SpellPickerFilter& filter() const { return _filter; }
  QLineEdit* searchField() const { return _search; }
  // The entries listed now.
  const std::vector<const rules::ContentEntry*>& shown() const { return _shown; }

 private:
  void refresh();
  void read(const rules::ContentEntry& entry);

  SpellPickerOptions _options;
  SpellPickerFilter _filter;
  std::vector<const rules::ContentEntry*> _shown;
  QLineEdit* _search;
  QWidget* _chips;
  QWidget* _toggles;
  QWidget* _list;
};

struct SpellPick {
  std::optional<rules::ContentEntry> entry = std::nullopt;
  bool createSpell = false;
};

// Shows the picker over `context`'s page stack and completes when it closes.
QCoro::Task<SpellPick> showSpellPicker(QWidget* context, SpellPickerOptions options);

}  // namespace app::characters
