#pragma once
// Where a new monster starts: from the fixed stat block of `newMonsterData`, or from a copy of a monster of
// the scope's library (without its portrait), asked in two dialogs.
//
//   std::optional<StartFrom> start = co_await StartFromDialog::ask(this, container, scope);
//   if (start) open(start->data, start->name);   // name "" when started from nothing
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_rules/content_entry.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app::content_editors {

// The stat block a monster started from nothing has: a medium neutral humanoid whose every number is the
// one the rules work out for it, so nothing is typed over. A new map on every call.
base::Json newMonsterData();

struct StartFrom {
  base::Json data;
  // The library monster's name; "" when started from nothing.
  QString name;
};

class StartFromDialog {
 public:
  // None when either dialog is closed without a choice, or `context` is gone meanwhile.
  static QCoro::Task<std::optional<StartFrom>> ask(QWidget* context, platform::ProviderContainer& container,
                                                   ContentScope scope);
};

// The list of the scope's monsters to start from, under a search field; it follows the scope's library,
// empty while that loads or fails.
class MonsterStartPicker final : public QWidget {
  Q_OBJECT

 public:
  MonsterStartPicker(platform::ProviderContainer& container, ContentScope scope,
                     std::function<void(const rules::ContentEntry&)> onPicked, QWidget* parent = nullptr);
  ~MonsterStartPicker() override;

  void setOnPicked(std::function<void(const rules::ContentEntry&)> onPicked) { _onPicked = std::move(onPicked); }
  // The monsters offered for the query now, in order.
  std::vector<const rules::ContentEntry*> offered() const;
  QLineEdit* searchField() const { return _search; }
  // "NPC · CR 5 · Large fiend · Custom".
  static QString summary(const rules::ContentEntry& entry);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void libraryChanged();
  void refilter();
  void pick(const rules::ContentEntry& entry);

  platform::ProviderContainer& _container;
  ContentScope _scope;
  std::function<void(const rules::ContentEntry&)> _onPicked;
  platform::Subscription _watch;
  QString _query;
  // The library's monsters in use, sorted by name; each with its row.
  std::vector<rules::ContentEntry> _entries;
  std::vector<QWidget*> _rows;
  QLineEdit* _search;
  QWidget* _list;
  QVBoxLayout* _listColumn;
  QLabel* _empty;
};

}  // namespace app::content_editors
