#pragma once
// The book editor's page of one roll table: its name, its weighted rows and a trial roll that only the GMs
// see. Every change is saved 800 ms after the last one, and leaving the page with a save pending saves then;
// each save's future goes to the editor's tracker. The rows are read from their fields whenever they are
// needed, so the rows line and the trial button follow every keystroke.
//
//   auto* page = new TablePage(container, campaignId, table, [this](QCoro::Task<> save) { track(std::move(save)); });
//
// Keys: "table-page-<id>", "table-name", per row "table-row-weight-<i>", "table-row-text-<i>" and
// "table-row-remove-<i>", "table-add-row", "table-total", "table-try-roll", "table-try-result",
// "table-try-problem".
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/clock.h"
#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/handouts/roll_table.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace app {

class BrindleButton;
class BrindleIconButton;
class ExtraPageProblem;
class ExtraPageTitle;

class TablePage final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds saveDelay{800};
  static constexpr int maxRows = 200;
  static constexpr int maxWeight = 1000;
  static constexpr int maxRowText = 2000;

  TablePage(platform::ProviderContainer& container, QString campaignId, RollTable table,
            std::function<void(QCoro::Task<>)> track, QWidget* parent = nullptr);
  ~TablePage() override;

  // The table as the fields hold it now.
  RollTable current() const;
  std::vector<RollTableRow> currentRows() const;
  bool savePending() const { return _timer.isActive(); }
  bool rolling() const { return _rolling; }

  QLineEdit* nameField() const;
  int rowCount() const { return static_cast<int>(_rows.size()); }
  QLineEdit* weightField(int row) const;
  QPlainTextEdit* textField(int row) const;
  BrindleIconButton* removeButton(int row) const;
  BrindleButton* addRowButton() const { return _addRow; }
  QLabel* totalLine() const { return _total; }
  BrindleButton* tryRollButton() const { return _try; }
  QLabel* tryResult() const { return _result; }
  ExtraPageProblem* tryProblem() const { return _problem; }

  void addRow();
  void removeRow(int row);
  QCoro::Task<> tryRoll();

 private:
  struct RowFields;
  RowFields* makeRow(const RollTableRow& row);
  void renumber();
  void changed();
  void refresh();
  void saveNow();

  platform::ProviderContainer& _container;
  QString _campaignId;
  RollTable _table;
  std::function<void(QCoro::Task<>)> _track;
  platform::Timer _timer;
  bool _rolling = false;

  ExtraPageTitle* _name = nullptr;
  QVBoxLayout* _rowsColumn = nullptr;
  std::vector<std::unique_ptr<RowFields>> _rows;
  BrindleButton* _addRow = nullptr;
  QLabel* _total = nullptr;
  BrindleButton* _try = nullptr;
  QLabel* _result = nullptr;
  ExtraPageProblem* _problem = nullptr;
  platform::Subscription _listHeld;
};

}  // namespace app
