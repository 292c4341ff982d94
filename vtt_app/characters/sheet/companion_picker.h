#pragma once
// Picks one monster entry out of a list: a search field, a source filter ("All sources", "SRD", "Your
// homebrew") and a list moved through with the arrow keys from the search field, with a reason beside the
// monsters that do not qualify. With `reasonsRefuse` (the default) a monster with a reason cannot be
// picked; without it the reason is only shown. The list paints only the rows in view, so a long library
// filters on every keystroke.
//
//   std::optional<rules::ContentEntry> picked = co_await showCompanionPicker(this, monsters);
//   co_await showCompanionPicker(this, beasts, {.title = "Learn a form", .reason = whyNot});
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#pragma push_macro("slots")
#undef slots
#include "vtt_rules/content_entry.h"
#pragma pop_macro("slots")

class QLabel;
class QLineEdit;
class QScrollArea;

namespace app {
class BrindleSelect;
}

namespace app::characters {

enum class CompanionSource { all, srd, homebrew };

using CompanionReason = std::function<std::optional<QString>(const rules::ContentEntry&)>;

struct CompanionPickerOptions {
  QString title = QStringLiteral("Add a companion");
  CompanionReason reason = {};
  bool reasonsRefuse = true;
};

class CompanionPickerList;

class CompanionPicker : public QWidget {
  Q_OBJECT

 public:
  // `onPicked` hears the index of the picked entry in `entries`.
  CompanionPicker(std::vector<rules::ContentEntry> entries, CompanionPickerOptions options,
                  std::function<void(std::size_t)> onPicked, QWidget* parent = nullptr);
  ~CompanionPicker() override;

  // "CR <challenge rating> · <Type>" of a monster stat block.
  static QString summary(const rules::ContentEntry& monster);

  void setOnPicked(std::function<void(std::size_t)> onPicked) { _onPicked = std::move(onPicked); }
  void setSearch(const QString& text);
  void setSource(CompanionSource source);
  // The indexes (into the entries) shown, in order, and the highlighted row among them.
  const std::vector<std::size_t>& shown() const { return _shown; }
  const rules::ContentEntry& entryAt(std::size_t index) const { return _entries.at(index); }
  int highlight() const { return _highlight; }
  void setHighlight(int row);
  // Down and Up: one row, kept in view.
  void move(int by);
  // Picks the highlighted row; nothing when it is refused.
  void pickHighlighted();
  void pick(int row);
  // The reason of the shown row, or none.
  std::optional<QString> reasonOf(int row) const;
  bool refused(int row) const;
  // The list's scroll offset.
  int scrollTop() const;

  QLineEdit* searchField() const { return _search; }
  QScrollArea* listArea() const { return _scroll; }

  static constexpr int kRowHeight = 36;
  static constexpr int kListHeight = 400;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class CompanionPickerList;
  void refilter();

  std::vector<rules::ContentEntry> _entries;
  std::vector<std::optional<QString>> _reasons;
  // Each entry's name, lower-cased once.
  std::vector<QString> _names;
  CompanionPickerOptions _options;
  std::function<void(std::size_t)> _onPicked;
  CompanionSource _source = CompanionSource::all;
  QString _searchText;
  std::vector<std::size_t> _shown;
  int _highlight = 0;
  QLineEdit* _search = nullptr;
  BrindleSelect* _sourceSelect = nullptr;
  QScrollArea* _scroll = nullptr;
  CompanionPickerList* _list = nullptr;
  QLabel* _empty = nullptr;
};

// The picked entry, or none when the dialog is cancelled or dismissed.
QCoro::Task<std::optional<rules::ContentEntry>> showCompanionPicker(QWidget* context, std::vector<rules::ContentEntry> entries,
                                                                    CompanionPickerOptions options = {});

}  // namespace app::characters
