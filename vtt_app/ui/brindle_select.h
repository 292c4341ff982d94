#pragma once
// The kit's drop-down select: the chosen item's label with a chevron that turns while open; pressed (or
// Enter, Space, the down arrow), it opens a kit menu at least as wide as itself with the chosen item
// marked and highlighted. The owner's value wins: `setValue` replaces what a pick showed.
//
//   auto* size = new BrindleSelect({{.value = 1, .label = "Small"}, {.value = 2, .label = "Large"}});
//   size->setValue(2);
//   size->setOnChanged([this](const QVariant& value) { ... });
#include <QColor>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_app/ui/brindle_menu.h"
#include "vtt_app/ui/text_style.h"

namespace app {

class BrindleChevronTurn;

enum class BrindleSelectLook { bare, filled };

// Draws the select as a form field: a filled box with its label, which floats above the text once there is
// a text, and the focus outline while the select has the focus or its menu is open.
struct BrindleFieldDecoration {
  QString label;
};

struct BrindleSelectStyle {
  QColor fill, content, hint, chevron, disabled;
  double radius = 6;
  int filledHeight = 32;
  int chevronSize = 20;
  int chevronGap = 4;
  int turnDuration = 140;  // ms
  TextStyle text;
  // As a form field.
  QColor fieldFill, fieldFocusedBorder;
  double fieldFocusedBorderWidth = 1.5;
  int fieldHeight = 48;
  int fieldPadding = 12;
  TextStyle fieldText;   // and the label in its empty place
  TextStyle fieldLabel;  // floating

  static const BrindleSelectStyle& standard();
};

class BrindleSelect : public BrindlePressable {
  Q_OBJECT

 public:
  explicit BrindleSelect(std::vector<BrindleMenuItem> items, QWidget* parent = nullptr,
                         const BrindleSelectStyle& style = BrindleSelectStyle::standard());

  void setItems(std::vector<BrindleMenuItem> items);
  // The chosen value; one no item has chooses nothing.
  void setValue(const QVariant& value);
  const QVariant& value() const { return _value; }
  // None disables the select.
  void setOnChanged(std::function<void(const QVariant&)> onChanged);
  void setLook(BrindleSelectLook look);
  void setHint(QString hint);
  void setExpand(bool expand);
  void setTextStyle(std::optional<TextStyle> style);
  // A form field's look in place of the plain ones; it fills the width.
  void setDecoration(std::optional<BrindleFieldDecoration> decoration);

  // As a form field: no chosen item and no hint, so the label sits where the text would.
  bool isFieldEmpty() const;
  // As a form field: the select has the focus or its menu is open.
  bool looksFocused() const;

  // The first item with the chosen value.
  const BrindleMenuItem* chosen() const;
  // What the select shows: the chosen item's label, else the hint.
  QString shownText() const;
  QColor shownColor() const;
  BrindleMenuAnchor& menu() { return *_menu; }
  double chevronTurn() const;  // 0 closed, 1 half a turn

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintPress(QPainter& painter, const BrindlePressState& state) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void pick(const QVariant& value);
  void refresh();
  void refreshSemantics();
  QMargins padding() const;
  TextStyle textStyle() const;
  void paintField(QPainter& painter, const BrindlePressState& state);

  BrindleSelectStyle _style;
  std::vector<BrindleMenuItem> _items;
  QVariant _value;
  std::function<void(const QVariant&)> _onChanged;
  BrindleSelectLook _look = BrindleSelectLook::filled;
  QString _hint;
  bool _expand = false;
  std::optional<TextStyle> _textStyle;
  std::optional<BrindleFieldDecoration> _decoration;
  BrindleMenuAnchor* _menu = nullptr;
  BrindleChevronTurn* _turn = nullptr;
};

}  // namespace app
