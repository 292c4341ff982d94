#pragma once
// The chips of what is active on a character: `ActiveChip` (one item with its mark, its click and its end
// mark, fading in), `ActiveMoreChip` (the items that did not fit, in a popover), `ActiveBand` (the sheet's
// strip under the vitals, "Active", at most two rows on a folded sheet, the "Condition" button) and
// `ActiveRow` (the quick bar's compact row, "quick-active"). They hold no state of their own: a change of
// the items builds them again; a change of the actions alone only rebinds them.
//
//   auto* band = new ActiveBand(parent);
//   band->setSpec({.items = items, .actions = actions, .onAddCondition = add, .showWhenEmpty = canEdit});
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vtt_app/characters/sheet/active_items.h"
#include "vtt_app/ui/brindle_chip.h"

class QLabel;

namespace app {
class BrindleButton;
class BrindlePopover;
class WrapLayout;
}  // namespace app

namespace app::characters {

class ActiveChip : public BrindleChip {
  Q_OBJECT

 public:
  // `actions` is read when the chip is pressed, so a rebinding reaches chips already shown.
  ActiveChip(ActiveItem item, std::shared_ptr<const ActiveActions> actions, bool compact, QString prefix,
             QWidget* parent = nullptr);

  const ActiveItem& item() const { return _item; }
  // The leading dot of a live rider, or the condition's badge mark; null otherwise.
  QWidget* mark() const { return _mark; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::function<void()> endAction() const;

  ActiveItem _item;
  std::shared_ptr<const ActiveActions> _actions;
  QWidget* _mark = nullptr;
  bool _faded = false;
};

// "+<n> more" ("+<n>" when compact): its tooltip lists the hidden items, a press opens them as full chips.
class ActiveMoreChip : public BrindleChip {
  Q_OBJECT

 public:
  ActiveMoreChip(std::vector<ActiveItem> hidden, std::shared_ptr<const ActiveActions> actions, bool compact,
                 QString prefix, QWidget* parent = nullptr);
  BrindlePopover* popover() const { return _popover; }

 private:
  BrindlePopover* _popover = nullptr;
};

struct ActiveBandSpec {
  std::vector<ActiveItem> items;
  ActiveActions actions = {};
  std::function<void()> onAddCondition = {};
  bool showWhenEmpty = false;
  bool twoRows = false;

  bool shows() const { return !items.empty() || showWhenEmpty; }
};

class ActiveBand : public QWidget {
  Q_OBJECT

 public:
  explicit ActiveBand(QWidget* parent = nullptr);

  void setSpec(ActiveBandSpec spec);
  const ActiveBandSpec& spec() const { return _spec; }
  // How many chips show before the overflow chip.
  std::size_t shownCount() const { return _shown; }
  ActiveMoreChip* moreChip() const { return _more; }

  // "+99 more" + 20, and "Condition" with its icon and padding: what the two-row fit keeps room for.
  static double moreWidth(const QFont& font);
  static double addConditionWidth(const QFont& font);
  // The large label style at weight 500, as the band's chips measure.
  static QFont chipFont();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::size_t fitted(int width) const;
  void rebuild();
  void fitHeight();

  ActiveBandSpec _spec;
  std::shared_ptr<ActiveActions> _actions = std::make_shared<ActiveActions>();
  QWidget* _chips = nullptr;
  WrapLayout* _wrap = nullptr;
  std::size_t _shown = 0;
  ActiveMoreChip* _more = nullptr;
  bool _built = false;
  bool _rebuilding = false;
};

class ActiveRow : public QWidget {
  Q_OBJECT

 public:
  ActiveRow(std::vector<ActiveItem> items, ActiveActions actions, QWidget* parent = nullptr);

  std::size_t shownCount() const { return _shown; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 private:
  std::size_t _shown = 0;
  WrapLayout* _wrap = nullptr;
};

}  // namespace app::characters
