#pragma once
// A creature's everyday actions one click away: a row of group buttons ("Attacks", "Spells", "Actions"),
// each opening that group's `QuickList` in a popover just above the bar, then the extras (a wild-shape
// chip), under the row of what is active on the character. Standalone it is a card of its own, else a
// strip inside the token HUD. When a list closes with the focus in it, the focus goes back to what had it
// before it opened, else to the table (`TabletopFocus`).
//
//   auto* bar = new QuickBar(groups, {}, /*standalone=*/true, nullptr);
//   bar->setObjectName("quick-bar-" + creatureId);
//   bar->setGroups(rebuilt);   // the producer's next build
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "platform/state/clock.h"
#include "vtt_app/tabletop/tokens/quick_items.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/text_style.h"

class QHBoxLayout;
class QVBoxLayout;
namespace app {

class BrindleChevronTurn;
class BrindlePopover;
class QuickList;

struct QuickBarStyle {
  QColor fill, text, muted, nowFill, nowBorder, nowText, openWash, divider, card, cardBorder;
  int buttonHeight = 28;
  int buttonPadding = 10;
  double radius = 4;
  int countGap = 6;
  int chevronGap = 4;
  int chevron = 14;
  int gap = 6;  // between buttons, extras and the active row
  int cardPaddingX = 12;
  int cardPaddingY = 8;
  double cardRadius = 6;
  int stripPadding = 8;  // below the strip, above its border
  int stripMargin = 6;   // below the border
  int turnDuration = 140;  // ms: the chevron's half turn
  TextStyle label, count;
  BrindleWashStyle wash;

  static const QuickBarStyle& standard();
};

// One group's button (view key "quick-group-" + the label); it never takes the focus.
class QuickGroupButton : public BrindlePress {
  Q_OBJECT

 public:
  QuickGroupButton(const QuickBarStyle& style, QWidget* parent);

  void setGroup(const QString& label, int count, bool now);
  void setOpen(bool open);
  bool isOpen() const { return _open; }
  bool isNow() const { return _now; }
  // The chevron's turn, 0 closed to 1 open.
  double turn() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  void updateSemantics();

  const QuickBarStyle& _style;
  QString _label;
  int _count = 0;
  bool _now = false;
  bool _open = false;
  BrindleChevronTurn* _turn = nullptr;
};

class QuickBar : public QWidget {
  Q_OBJECT

 public:
  // Takes `extras` and `activeRow` (may be none) as children. `clock` runs the lists' delays (null: the
  // system's).
  QuickBar(std::vector<QuickItemGroup> groups, std::vector<QWidget*> extras, bool standalone, QWidget* activeRow,
           QWidget* parent = nullptr, std::shared_ptr<platform::Clock> clock = nullptr,
           const QuickBarStyle& style = QuickBarStyle::standard());
  ~QuickBar() override;

  void setGroups(std::vector<QuickItemGroup> groups);
  bool isStandalone() const { return _standalone; }
  // Nothing to show: no group with items, no extra, no active row.
  bool isEmpty() const;

  // The shown button of a group, and its list and popover once first opened; none otherwise.
  QuickGroupButton* buttonOf(const QString& label) const;
  QuickList* listOf(const QString& label) const;
  BrindlePopover* popoverOf(const QString& label) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  struct GroupState {
    QuickGroupButton* button = nullptr;
    BrindlePopover* popover = nullptr;
    QuickList* list = nullptr;
  };

  void rebuild();
  void pressGroup(const QString& label);
  void focusBack(const QString& label);
  GroupState& stateOf(const QString& label);

  QuickBarStyle _style;
  std::vector<QuickItemGroup> _groups;
  std::vector<QPointer<QWidget>> _extras;
  bool _standalone;
  QPointer<QWidget> _activeRow;
  std::shared_ptr<platform::Clock> _clock;
  std::map<QString, GroupState> _states;  // by label, kept while the bar lives
  QPointer<QWidget> _remembered;          // what had the focus when a list opened
  QWidget* _frame = nullptr;
  QVBoxLayout* _column = nullptr;
  QWidget* _buttonRow = nullptr;
  QHBoxLayout* _buttons = nullptr;
};

}  // namespace app
