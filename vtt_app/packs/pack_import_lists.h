#pragma once
// The import page's two long lists, painted rather than made of widgets: a Pack's extras (tick rows) and its
// clashes with what the campaign has (a name, a choice and the choice's caption). Only the rows in view are
// drawn, and showing, hiding, ticking or choosing changes numbers rather than widgets, so lists of thousands
// change within a frame. Both move between rows with Up and Down and act on the current row with Space or
// Enter; a screen reader sees one child per shown row. Without a handler a list is disabled.
//
//   auto* clashes = new PackConflictList(into.conflicts, parent);
//   clashes->setOnChosen([this](const QString& id, ConflictChoice choice) { choose(id, choice); });
//   clashes->setRows(isShown, choiceOf);
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "vtt_app/packs/pack_records.h"

namespace app {

class BrindleMenuAnchor;

// What the two lists share: the shown rows in order, the current one, the keyboard and what a screen reader
// reads of each row.
class PackPaintedRows : public QWidget {
  Q_OBJECT

 public:
  int shownCount() const { return static_cast<int>(_shown.size()); }
  int current() const { return _current; }
  virtual QRect rowRect(int index) const = 0;
  int rowAt(int y) const;

  // A row as a screen reader reads it.
  struct RowText {
    QString name;
    QString value;
    QString description;
    std::optional<bool> checked;  // set: a check box
  };
  virtual RowText rowText(int index) const = 0;
  // What Space or Enter does on the shown row at `index`, as a press on it does.
  virtual void activate(int index) = 0;
  // Whether a press at `at` on the shown row at `index` acts on it.
  virtual bool rowPressable(int, const QPoint&) const { return true; }
  bool isEnabledList() const { return _enabled; }

  // Makes the lists known to Qt's accessibility, once.
  static void installAccessible();

 protected:
  explicit PackPaintedRows(QWidget* parent);

  void setEnabledList(bool enabled);
  // The shown rows changed: the current row stays in range and the layout is asked again.
  void setShown(std::vector<int> shown);
  const std::vector<int>& shown() const { return _shown; }
  void setCurrent(int index);
  int hovered() const { return _hovered; }
  // Whether the focus ring goes round the current row.
  bool showsCurrent() const { return hasFocus() && _enabled; }

  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void announceCurrent();

  std::vector<int> _shown;  // indexes into the list's items, in order
  bool _enabled = false;
  int _hovered = -1;
  int _current = 0;  // among the shown rows
};

// A Pack's extras as tick rows (title, caption, box), each row `rowHeight` high.
class PackTickList : public PackPaintedRows {
  Q_OBJECT

 public:
  struct Item {
    QString id;
    QString title;
    QString caption;
    bool shown = true;
    bool ticked = false;
  };

  explicit PackTickList(std::vector<Item> items, QWidget* parent = nullptr);

  void setOnToggled(std::function<void(const QString& id, bool on)> onToggled);
  // Sets what is shown and ticked; redraws and lays out again only when something changed.
  void setRows(const std::function<bool(const QString& id)>& shown, const std::function<bool(const QString& id)>& ticked);
  bool isShown(const QString& id) const;
  bool isTicked(const QString& id) const;
  int rowHeight() const { return _rowHeight; }
  // Ticks or unticks the shown row at `index`, as a press on it does.
  void toggleShown(int index);

  QRect rowRect(int index) const override;
  RowText rowText(int index) const override;
  void activate(int index) override { toggleShown(index); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::vector<Item> _items;
  std::map<QString, int> _byId;
  std::function<void(const QString&, bool)> _onToggled;
  int _rowHeight = 48;
};

// A Pack's clashes with what the campaign has: the entry's name with its choice at the end, drawn as the kit's
// filled select, and the choice's caption under them, wrapped. A press on the choice (or Space, Enter or
// Alt+Down on the current row) opens the three choices in the kit's menu over it.
class PackConflictList : public PackPaintedRows {
  Q_OBJECT

 public:
  explicit PackConflictList(const std::vector<PackConflict>& conflicts, QWidget* parent = nullptr);

  void setOnChosen(std::function<void(const QString& id, ConflictChoice choice)> onChosen);
  // Sets what is shown and each row's choice; lays out and redraws only when something changed.
  void setRows(const std::function<bool(const QString& id)>& shown,
               const std::function<ConflictChoice(const QString& id)>& choice);
  bool isShown(const QString& id) const;
  // The choice the row shows, shown or not; none for an id the list doesn't have.
  std::optional<ConflictChoice> choiceOf(const QString& id) const;
  QString captionOf(const QString& id) const;
  // The shown row of `id`, or -1.
  int shownIndexOf(const QString& id) const;

  QRect rowRect(int index) const override;
  // Where the shown row's choice is drawn.
  QRect choiceRect(int index) const;
  RowText rowText(int index) const override;
  void activate(int index) override { openChoices(index); }
  bool rowPressable(int index, const QPoint& at) const override;
  // Opens the choices of the shown row at `index` over its choice; a pick there calls the handler.
  void openChoices(int index);
  BrindleMenuAnchor& choices() const { return *_menu; }
  // The shown row whose choices are open, or -1.
  int openRow() const { return _menuRow; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  // Works out the wrapped height at `width` of up to `count` more rows, shown or not, with their choices
  // now, so showing many rows at once later measures none of them; whether every row's is known.
  bool measureAhead(int width, int count);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Item {
    PackConflict conflict;
    bool shown = false;
    ConflictChoice choice = ConflictChoice::keepCampaign;
  };

  int itemHeight(int item, int width) const;
  // The tops of the shown rows at `width`, and the end of the last.
  const std::vector<int>& tops(int width) const;
  void pick(int item, ConflictChoice choice);

  std::vector<Item> _items;
  std::map<QString, int> _byId;
  std::function<void(const QString&, ConflictChoice)> _onChosen;
  int _choiceWidth = 0;
  int _lineHeight = 32;
  // A row's height by its item, choice and width: a caption's wrap is worked out once.
  mutable std::unordered_map<quint64, int> _heights;
  mutable int _topsWidth = -1;
  int _measuredAhead = 0;  // the rows `measureAhead` has measured, in order
  int _aheadWidth = -1;    // at this width
  mutable std::vector<int> _tops;
  QWidget* _anchor = nullptr;  // over the open row's choice, for the menu to open beside
  BrindleMenuAnchor* _menu = nullptr;
  int _menuRow = -1;
  int _menuItem = -1;
};

}  // namespace app
