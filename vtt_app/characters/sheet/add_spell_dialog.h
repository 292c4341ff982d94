#pragma once
// "Add a spell": one spell of the library picked to give to a character. The list follows the search as the
// user types (names containing it, in any case), Up and Down move the highlight and keep it in view, Enter
// or a press picks it. A spell the character cannot take shows "Has it" and, when picked, its reason under
// the list: it is never returned. The dialog writes nothing; the sheet gives the picked spell.
//
//   std::optional<rules::ContentEntry> spell = co_await showAddSpellDialog(sheet, refusal, spells);
//
// Only the rows in view are widgets (a pool moved as the list scrolls), so a library of thousands of spells
// filters within a frame.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_press.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/content_entry.h"
#pragma pop_macro("slots")

class QLabel;
class QLineEdit;
class QScrollArea;

namespace app {
class PanelProblem;
}  // namespace app

namespace app::characters {

// Why a spell cannot be given, or none when it can.
using AddSpellRefusal = std::function<std::optional<QString>(const rules::ContentEntry&)>;

// The positions of the names (already in lower case) that contain the trimmed search in lower case, in order;
// all of them for a blank search.
std::vector<int> addSpellMatches(const std::vector<QString>& lowerNames, const QString& search);

class AddSpellRow;

class AddSpellDialog : public BrindleDialog {
  Q_OBJECT

 public:
  static constexpr int rowHeight = 36;
  static constexpr int listHeight = 400;

  AddSpellDialog(std::vector<rules::ContentEntry> spells, AddSpellRefusal refusal);

  QLineEdit* searchField() const { return _search; }
  // The positions in the given spells of the rows shown, in order.
  const std::vector<int>& shown() const { return _shown; }
  // The highlighted row, a position in `shown`.
  int highlighted() const { return _highlight; }
  const std::optional<QString>& problem() const { return _problem; }
  int scrollOffset() const;
  // The row widget of a shown position while it is in view, else null.
  AddSpellRow* rowAt(int position) const;
  // The empty list's sentence, or null while spells show.
  QLabel* emptyLine() const;

  // The highlight moved by `step` rows, clamped, and kept in view.
  void move(int step);
  void setHighlight(int position);
  // Picks the spell at a shown position: closes with it, or shows its refusal.
  void pick(int position);
  // Why the spell at a given position cannot be given (asked once).
  const std::optional<QString>& refusalOf(int index);
  const rules::ContentEntry& spell(int index) const { return _spells[static_cast<std::size_t>(index)]; }
  // The line under a spell's name: "Level 3 Evocation", "Evocation cantrip"; empty for other data.
  const QString& summaryOf(int index) const { return _summaries[static_cast<std::size_t>(index)]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void searched();
  void placeRows();
  void refreshProblem();

  std::vector<rules::ContentEntry> _spells;
  AddSpellRefusal _refusal;
  std::vector<QString> _lowerNames;
  std::vector<QString> _summaries;
  std::vector<std::optional<std::optional<QString>>> _refusals;
  std::vector<int> _shown;
  int _highlight = 0;
  std::optional<QString> _problem;

  QLineEdit* _search = nullptr;
  QScrollArea* _list = nullptr;
  QWidget* _rows = nullptr;
  std::vector<AddSpellRow*> _pool;
  QLabel* _empty = nullptr;
  PanelProblem* _problemLine = nullptr;
};

// One row of the list: the spell's name, its level and school, and "Has it" for a refused spell.
class AddSpellRow : public BrindlePress {
  Q_OBJECT

 public:
  AddSpellRow(AddSpellDialog& dialog, QWidget* parent);

  // Shows the spell at `index` as the shown row `position`.
  void showSpell(int position, int index);
  int position() const { return _position; }
  bool highlighted() const;
  bool refused() const;
  // The background drawn now: the gold wash when highlighted or under the pointer.
  QColor background() const;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;
  void enterEvent(QEnterEvent* event) override;

 private:
  AddSpellDialog& _dialog;
  int _position = -1;
  int _index = -1;
};

// The picked spell, or none when the dialog was cancelled or dismissed.
QCoro::Task<std::optional<rules::ContentEntry>> showAddSpellDialog(QWidget* context, AddSpellRefusal refusal,
                                                                 std::vector<rules::ContentEntry> spells);

}  // namespace app::characters
