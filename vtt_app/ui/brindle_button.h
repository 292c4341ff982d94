#pragma once
// The kit's text button in six kinds and its square icon button, both drawn on `BrindlePress`.
//
//   auto* save = new BrindleButton(QStringLiteral("Save"), BrindleButtonKind::primary, parent);
//   save->setOnPressed([this] { submit(); });
//   auto* more = new BrindleIconButton(icons::more, parent);
//   more->setTooltip(QStringLiteral("More"));
//
// A button without an `onPressed` is disabled: same size, muted text, a dimmed fill.
#include <QColor>
#include <QMargins>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/text_style.h"

namespace app {

enum class BrindleButtonKind { primary, tonal, outlined, text, danger, title };

// The look of one kind; `fill` transparent for none.
struct BrindleButtonKindStyle {
  QColor fill;
  QColor content;  // text and icon
  double radius = 6;
  int minHeight = 32;
  int sidePadding = 24;
  int iconSize = 18;
  int iconGap = 8;
  bool focusRing = false;  // a ring instead of the focus wash
};

struct BrindleButtonStyle {
  std::array<BrindleButtonKindStyle, 6> kinds;
  QColor outline;          // the outlined kind's border
  QColor disabledFill;     // in place of any fill
  QColor disabledContent;  // text and icons of every kind
  double disabledOutlineAlpha = 0.38;
  QColor focusRing;
  double focusRingWidth = 1.5;
  int iconSidePadding = 16;   // the padding on the side of an icon
  int trailingIconSize = 18;  // an icon after the label, in every kind
  int trailingIconGap = 8;
  TextStyle label;  // the title kind sets its own size
  int titleLabelSize = 16;
  BrindleWashStyle wash;

  const BrindleButtonKindStyle& of(BrindleButtonKind kind) const { return kinds[static_cast<std::size_t>(kind)]; }
  static const BrindleButtonStyle& standard();
};

class BrindleButton : public BrindlePress {
  Q_OBJECT

 public:
  explicit BrindleButton(QString label, BrindleButtonKind kind = BrindleButtonKind::tonal, QWidget* parent = nullptr,
                         const BrindleButtonStyle& style = BrindleButtonStyle::standard());

  // None disables the button.
  void setOnPressed(std::function<void()> onPressed) { setOnTap(std::move(onPressed)); }

  void setLabel(QString label);
  const QString& label() const { return _label; }
  void setKind(BrindleButtonKind kind);
  BrindleButtonKind kind() const { return _kind; }
  // A glyph before the label, or after it.
  void setIcon(std::optional<char32_t> icon, bool after = false);
  // The text colour of the outlined and text kinds.
  void setColor(std::optional<QColor> color);
  // The outlined kind's border colour.
  void setBorderColor(std::optional<QColor> color);
  // The minimum height, in place of the kind's.
  void setMinimumButtonHeight(std::optional<int> height);
  void setPadding(std::optional<QMargins> padding);
  void setTextStyle(std::optional<TextStyle> style);

  // The padding in force: the given one, else the kind's sides with 16 beside an icon.
  QMargins padding() const;
  TextStyle textStyle() const;
  QColor contentColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  void relayout();
  const BrindleButtonKindStyle& look() const { return _style.of(_kind); }
  int iconSize() const;
  int iconGap() const;

  BrindleButtonStyle _style;
  QString _label;
  BrindleButtonKind _kind;
  std::optional<char32_t> _icon;
  bool _iconAfter = false;
  std::optional<QColor> _color;
  std::optional<QColor> _borderColor;
  std::optional<int> _height;
  std::optional<QMargins> _padding;
  std::optional<TextStyle> _textStyle;
};

struct BrindleIconButtonStyle {
  QColor icon;          // enabled, not selected
  QColor selectedFill;  // gold selection
  QColor selectedIcon;
  QColor tonalFill;  // tonal selection
  QColor tonalIcon;
  QColor disabledIcon;
  double radius = 6;
  int iconSize = 24;
  int boxSize = 40;
  BrindleWashStyle wash;

  static const BrindleIconButtonStyle& standard();
};

class BrindleIconButton : public BrindlePress {
  Q_OBJECT

 public:
  explicit BrindleIconButton(char32_t icon, QWidget* parent = nullptr,
                             const BrindleIconButtonStyle& style = BrindleIconButtonStyle::standard());

  // None disables the button.
  void setOnPressed(std::function<void()> onPressed) { setOnTap(std::move(onPressed)); }

  void setIcon(char32_t icon);
  char32_t icon() const { return _icon; }
  // Shown on hover and read out as the button's label.
  void setTooltip(QString tooltip);
  // None leaves the selected state out of what assistive technologies hear.
  void setSelected(std::optional<bool> selected);
  bool isSelected() const { return _selected.value_or(false); }
  void setSelectedIcon(std::optional<char32_t> icon);
  // The selected look is tonal instead of gold.
  void setTonal(bool tonal);
  void setColor(std::optional<QColor> color);
  void setIconSize(int size);
  void setBoxSize(int size);

  // The fill (transparent for none) and the icon colour of the current state.
  QColor fillColor() const;
  QColor iconColor() const;
  char32_t shownIcon() const;

  QSize sizeHint() const override { return {_boxSize, _boxSize}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  void refreshSemantics();

  BrindleIconButtonStyle _style;
  char32_t _icon;
  QString _tooltip;
  std::optional<bool> _selected;
  std::optional<char32_t> _selectedIcon;
  bool _tonal = false;
  std::optional<QColor> _color;
  int _iconSize;
  int _boxSize;
};

}  // namespace app
