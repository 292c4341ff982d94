#pragma once
// The rules text of one quick list row in a card beside the list: after the pointer rests on the row for
// 400 ms, or at once (pinned) when a read-only row is pressed. A hovered card goes 200 ms after the pointer
// leaves both the row and the card; a pinned one stays until it is hidden, a press lands outside it, or
// the list scrolls or closes. A row whose description has no text to show never has a card.
//
//   auto* card = new QuickHoverCard(item.id, item.description, row, list, popover, clock);
//   card->show();   // pinned
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "platform/state/clock.h"
#include "vtt_app/ui/sheet/sheet_description.h"
#include "vtt_app/ui/text_style.h"

class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace app {

class BrindleAnchoredSurface;

struct QuickHoverCardStyle {
  QColor fill, border, shadow, muted, partName;
  int width = 320;
  double radius = 6;
  int padding = 10;
  int shadowOffset = 4;
  int shadowBlur = 12;
  int gap = 6;          // between the heading and the parts
  int partsHeight = 240;  // at most, then the parts scroll
  int listGap = 4;      // from the list's edge
  int margin = 8;       // from the window's edges
  int showDelay = 400;  // ms
  int hideDelay = 200;
  int fadeDuration = 140;
  double slide = 4;  // how far above its place it starts
  TextStyle title, kind, name;

  static const QuickHoverCardStyle& standard();
};

// The card itself, a widget of the overlay (view key "quick-card-" + the item id).
class QuickCardView : public QWidget {
  Q_OBJECT

 public:
  QuickCardView(const SheetDescription& description, const QuickHoverCardStyle& style);

  // The card's box inside the widget (the rest is its shadow).
  QRect boxRect() const;
  QMargins shadowMargins() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuickHoverCardStyle _style;
};

class QuickHoverCard : public QObject {
  Q_OBJECT

 public:
  // Watches `row` (its parent); the card stands beside `list`, in the overlay of `list`, and joins the tap
  // region of `popover` (may be none). `clock` runs the delays (null: the system's).
  QuickHoverCard(QString id, SheetDescription description, QWidget* row, QWidget* list,
                 BrindleAnchoredSurface* popover, std::shared_ptr<platform::Clock> clock = nullptr,
                 const QuickHoverCardStyle& style = QuickHoverCardStyle::standard());
  ~QuickHoverCard() override;

  // Whether the row has a card at all.
  bool hasCard() const { return _hasCard; }
  // Now, pinned.
  void show();
  // Unpins it.
  void hide();

  bool isShowing() const { return _card != nullptr; }
  bool isPinned() const { return _pinned; }
  bool isPending() const { return _pending.isActive(); }
  QuickCardView* card() const { return _card; }

  // The card's place in an overlay of `overlaySize`, beside `list` and level with `row`.
  static QPoint place(const QRect& list, const QRect& row, const QSize& card, const QSize& overlaySize,
                      const QuickHoverCardStyle& style = QuickHoverCardStyle::standard());

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void entered();
  void left();
  void showCard();
  void hideCard();
  void reposition();

  QuickHoverCardStyle _style;
  QString _id;
  SheetDescription _description;
  QPointer<QWidget> _row;
  QPointer<QWidget> _list;
  QPointer<BrindleAnchoredSurface> _popover;
  std::shared_ptr<platform::Clock> _clock;
  bool _hasCard = false;
  bool _pinned = false;
  platform::Timer _pending;
  QPointer<QuickCardView> _card;
  QVariantAnimation* _arrival = nullptr;
  QGraphicsOpacityEffect* _fade = nullptr;
  QPoint _place;
};

}  // namespace app
