#pragma once
// Dragging a party row onto the table. The row stays where it is; a chip of our own follows the pointer
// (a drag pixmap cannot change colour while it moves) and shows the table's drop hint: green where the
// token may land, red with "<name>: can't go here" where it may not, the panel colour off the table. The
// drag carries a `TokenDropMime`, so the table's drop target tests and places it.
//
//   auto* wrapped = new PlaceDrag(row, {.spawns = &game.spawns(), .label = name, .drop = [&] { return drop(); }});
//
// While a drag runs, the spawn areas' dragging flag is set (this user's table draws the areas); its end,
// dropped or not, clears the flag and the hint. `start` is the drag without Qt's drag loop, so tests drive it
// with synthesised drag events.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/subscription.h"
#include "vtt_app/characters/sheet/sheet_drop.h"
#include "vtt_app/tabletop/tabletop_screen/token_drop.h"

namespace app {

class TableSpawns;

// The pill that follows the pointer.
class PlaceDragChip final : public QWidget {
 public:
  // `source`: the widget the drag starts from, whose reduced-motion setting the chip follows (the window it
  // sits on is above the layer that holds that setting).
  PlaceDragChip(QString label, QWidget* window, const QWidget* source = nullptr);

  void setHint(std::optional<bool> allowed);
  const std::optional<bool>& hint() const { return _hint; }
  // A sheet's verdict wins over the table's hint: its refusal shows in red in place of the label.
  void setVerdict(std::optional<characters::SheetDropVerdict> verdict);
  // True allowed, false refused, none undecided.
  std::optional<bool> allowed() const;
  // The colour of the current state; `shownFill` is the one painted, which moves to it over 200 ms.
  QColor fill() const;
  QColor shownFill() const { return _shownFill; }
  QString text() const;
  // Anchors the chip at the pointer (global coordinates).
  void follow(QPoint global);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void fit();
  void changed();

  QString _label;
  std::optional<bool> _hint;
  std::optional<characters::SheetDropVerdict> _verdict;
  QPointer<const QWidget> _source;
  QColor _shownFill;
  QVariantAnimation* _fillMotion;
};

struct PlaceDragSpec {
  TableSpawns* spawns = nullptr;
  QString label;
  // The drop a drag carries, made when it starts.
  std::function<TokenDrop()> drop;
  // Given, the mime data a drag carries in place of `drop`'s (a library row's: for sheets and the chat too).
  std::function<QMimeData*()> mime = {};
};

// One drag in progress: it holds the flag and the chip, and clears both when it goes.
class PlaceDragRun {
 public:
  // `sheet`: the payload whose verdict the chip shows and the end clears; may be null.
  PlaceDragRun(TableSpawns& spawns, QString label, QWidget* window, QPoint global, characters::SheetDrop* sheet = nullptr,
               const QWidget* source = nullptr);
  PlaceDragRun(const PlaceDragRun&) = delete;
  PlaceDragRun& operator=(const PlaceDragRun&) = delete;
  ~PlaceDragRun();

  PlaceDragChip* chip() const { return _chip; }

 private:
  TableSpawns& _spawns;
  std::weak_ptr<const bool> _alive;
  QPointer<PlaceDragChip> _chip;
  QTimer _following;
  platform::Subscription _hint;
  QPointer<characters::SheetDrop> _sheet;
  QMetaObject::Connection _verdict;
};

// Holds a row and starts a drag from it once a press has moved past the drag distance.
class PlaceDrag final : public QWidget {
 public:
  PlaceDrag(QWidget* row, PlaceDragSpec spec, QWidget* parent = nullptr);

  // Starts a drag at the pointer's global position; it ends with the returned run.
  std::unique_ptr<PlaceDragRun> start(QPoint global, characters::SheetDrop* sheet = nullptr);
  // What the drag carries.
  QMimeData* mime() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void drag(QPoint global);

  QWidget* _row;
  PlaceDragSpec _spec;
  std::optional<QPoint> _pressedAt;
};

}  // namespace app
