#pragma once
// The book editor's "Handouts" and "Tables" groups under the outline: one row per handout and roll table of
// the campaign, in list order, each selecting its page and offering "Delete", and the buttons that add one.
// They watch the campaign's two lists and show what is loaded (nothing while a list loads or failed); the
// editor carries out what they ask.
//
//   auto* groups = new HandoutOutlineGroups(container, campaignId, {.onSelect = ..., .onDelete = ...});
//   groups->setSelection(HandoutSelected{id});   // that row marked
//
// Keys: rows "book-outline-handout-<id>" and "book-outline-table-<id>" (their menus "<row>.menu"), the shown
// mark "<row>.shown", the buttons "book-add-handout" and "book-add-table". Rows are kept by id, so hover and
// focus survive a reload.
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/book_pages/extra_selection.h"
#include "vtt_app/ui/brindle_press.h"

class QVBoxLayout;

namespace app {

class BrindleButton;
class BrindleIconMark;
class BrindleMenuButton;

// One row of a group: icon, label (or its muted placeholder), an optional trailing mark and the actions menu.
class ExtraRow final : public BrindlePress {
  Q_OBJECT

 public:
  static constexpr int rowHeight = 32;

  struct Facts {
    char32_t icon = 0;
    QString title;
    QString placeholder;
    bool selected = false;
    std::optional<char32_t> mark = std::nullopt;
    QString markTip = {};
    friend bool operator==(const Facts&, const Facts&) = default;
  };

  ExtraRow(Facts facts, std::function<void()> onSelect, std::function<void()> onDelete, QWidget* parent = nullptr);

  const Facts& facts() const { return _facts; }
  void setFacts(Facts facts);
  // The label shown: the title, else the placeholder.
  QString label() const { return _facts.title.isEmpty() ? _facts.placeholder : _facts.title; }
  BrindleMenuButton* menuButton() const { return _menu; }
  QWidget* markView() const { return _markView; }
  bool menuShown() const;
  void openMenu();

  QSize sizeHint() const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  void refreshLook();

  Facts _facts;
  std::function<void()> _onSelect;
  std::function<void()> _onDelete;
  BrindleMenuButton* _menu = nullptr;
  QWidget* _markView = nullptr;
  QTimer _titleTip;
};

struct HandoutOutlineActions {
  std::function<void(const ExtraSelection&)> onSelect;
  std::function<void()> onAddHandout;
  std::function<void()> onAddTable;
  std::function<void(const ExtraSelection&)> onDelete;
};

class HandoutOutlineGroups final : public QWidget {
  Q_OBJECT

 public:
  // The container must outlive the groups.
  HandoutOutlineGroups(platform::ProviderContainer& container, QString campaignId, HandoutOutlineActions actions,
                       QWidget* parent = nullptr);

  void setSelection(std::optional<ExtraSelection> selection);
  const std::optional<ExtraSelection>& selection() const { return _selection; }

  ExtraRow* handoutRow(const QString& id) const;
  ExtraRow* tableRow(const QString& id) const;
  const std::vector<ExtraRow*>& handoutRows() const { return _handoutRows; }
  const std::vector<ExtraRow*>& tableRows() const { return _tableRows; }
  BrindleButton* addHandoutButton() const { return _addHandout; }
  BrindleButton* addTableButton() const { return _addTable; }

 private:
  void refresh();
  void refreshHandouts();
  void refreshTables();

  platform::ProviderContainer& _container;
  QString _campaignId;
  HandoutOutlineActions _actions;
  std::optional<ExtraSelection> _selection;
  QVBoxLayout* _handoutColumn = nullptr;
  QVBoxLayout* _tableColumn = nullptr;
  std::vector<ExtraRow*> _handoutRows;
  std::vector<ExtraRow*> _tableRows;
  BrindleButton* _addHandout = nullptr;
  BrindleButton* _addTable = nullptr;
  platform::Subscription _handoutsWatch;
  platform::Subscription _tablesWatch;
};

}  // namespace app
