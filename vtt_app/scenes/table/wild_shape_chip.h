#pragma once
// The wild shape chip in a character's quick bar: while the character is in a form, "Revert"; otherwise
// "Wild Shape" with the uses left, opening a filterable list of the known beast forms to turn into.
//
//   auto* chip = new WildShapeChip({.forms = forms, .usesLeft = 2, .form = std::nullopt,
//                                   .onChoose = [](const std::string& monsterId) {...}, .onRevert = {...}});
//   chip->setObjectName("wild-shape-" + characterId);
//
// Neither chip takes the keyboard focus: the table keeps it.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vtt_app/scenes/table/campaign_records.h"
#include "vtt_app/tabletop/tokens/quick_items.h"
#include "vtt_app/ui/brindle_press.h"

namespace app {

class BrindleChevronTurn;
class BrindlePopover;
class QuickList;

struct WildShapeForm {
  std::optional<rules::ContentEntry> entry;  // none when the library has no monster of that id
  std::string monsterId;
};

struct WildShapeChipOptions {
  std::vector<WildShapeForm> forms = {};
  std::optional<int> usesLeft = std::nullopt;  // none: the character has no wild-shape resource
  std::optional<std::string> form = std::nullopt;  // the name of the form the character is in
  std::function<void(const std::string&)> onChoose = {};
  std::function<void()> onRevert = {};
};

// The chip itself (key "quick-bar-wild-shape"), 28 high: a leading icon, the label, the count when counted
// and given, and a turning indicator when a count is given or it is not counted.
class WildShapeChipButton final : public BrindlePress {
  Q_OBJECT

 public:
  WildShapeChipButton(bool counted, QString label, QString semanticLabel, std::optional<int> count,
                      std::function<void()> onPressed, QWidget* parent = nullptr);

  void setOpen(bool open);
  bool isOpen() const { return _open; }
  bool showsIndicator() const { return _count.has_value() || !_counted; }
  const QString& label() const { return _label; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  void updateSemantics();

  bool _counted;
  QString _label;
  QString _semanticLabel;
  std::optional<int> _count;
  bool _open = false;
  BrindleChevronTurn* _turn = nullptr;
};

class WildShapeChip final : public QWidget {
  Q_OBJECT

 public:
  explicit WildShapeChip(WildShapeChipOptions options, QWidget* parent = nullptr);

  WildShapeChipButton* chip() const { return _chip; }
  // The chooser's list and popover; none while in a form, and before the chooser first opens.
  BrindlePopover* popover() const { return _popover; }
  QuickList* list() const { return _list; }
  // The chooser's group: one item per form whose entry is a monster, in order.
  QuickItemGroup group() const;

 private:
  void toggle();

  WildShapeChipOptions _options;
  WildShapeChipButton* _chip = nullptr;
  BrindlePopover* _popover = nullptr;
  QuickList* _list = nullptr;
};

// "Wild Shape, 2 uses left, opens a list", "Wild Shape, 1 use left, opens a list" or "Wild Shape, opens a
// list".
QString wildShapeSpoken(const std::optional<int>& usesLeft);

}  // namespace app
