#pragma once
// The kit's chip: a small rounded label that is a filter or toggle chip (selected or not), a tag with a
// remove mark, or a plain label. The chip keeps no selection: `onSelected` hears the opposite of what
// `setSelected` last gave it, and the owner passes the new selection back.
//
//   auto* chip = new BrindleChip(QStringLiteral("Undead"), parent);
//   chip->setSelected(filter.undead);
//   chip->setOnSelected([this](bool on) { setUndead(on); });
//   tag->setOnDeleted([this] { removeTag(id); });
//
// Its action is none while disabled, else `onSelected`, else `onPressed`. A chip with an action, and every
// disabled chip, is a button; an enabled chip without any action is a plain labelled node without a wash.
#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/text_style.h"

namespace app {

struct BrindleChipStyle {
  QColor background, foreground;  // the defaults of `setBackground` and `setForeground`
  QColor selectedBackground, selectedForeground;
  QColor disabledContent;
  double radius = 4;
  int height = 28;
  int denseHeight = 24;
  int iconSize = 16;
  int iconGap = 6;
  int leadingStart = 6;  // before a leading icon
  int side = 10;         // before the label and after it
  int denseSide = 8;
  int deleteGap = 2;  // between the label and the remove mark, and after the mark
  int deleteSize = 24;
  double deleteRadius = 4;
  int deleteGlyph = 16;
  double deleteAlpha = 0.8;
  TextStyle label, denseLabel;
  BrindleWashStyle wash;

  static const BrindleChipStyle& standard();
};

class BrindleChip : public BrindlePress {
  Q_OBJECT

 public:
  explicit BrindleChip(QString label, QWidget* parent = nullptr,
                       const BrindleChipStyle& style = BrindleChipStyle::standard());

  void setLabel(QString label);
  const QString& label() const { return _label; }
  // Given, the chip is a selectable one and reports its selection; none counts as not selected.
  void setSelected(std::optional<bool> selected);
  bool isSelected() const { return _selected.value_or(false); }
  void setOnSelected(std::function<void(bool)> onSelected);
  // The action when there is no `onSelected`.
  void setOnPressed(std::function<void()> onPressed);
  // Given, a remove mark at the end runs it (only it, not the chip's own action).
  void setOnDeleted(std::function<void()> onDeleted);
  // The remove mark's tooltip and what it is announced as ("Remove" when none).
  void setDeleteTooltip(QString tooltip);
  // The remove mark's object name.
  void setDeleteKey(QString key);
  void setLeadingIcon(std::optional<char32_t> icon);
  // Shown on hover over the chip, not read out separately.
  void setTooltip(QString tooltip);
  void setBackground(std::optional<QColor> color);
  void setForeground(std::optional<QColor> color);
  void setEnabledChip(bool enabled);
  bool isEnabledChip() const { return _enabled; }
  void setDense(bool dense);

  // The remove mark, or none without `onDeleted`.
  BrindlePress* deleteMark() const { return _delete; }
  QColor backgroundColor() const;
  QColor contentColor() const;
  // The remove mark's glyph: the content colour with its alpha set to 80 %.
  QColor deleteGlyphColor() const;
  bool hasAction() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  int startPadding() const;
  int endPadding() const;

  BrindleChipStyle _style;
  QString _label;
  std::optional<bool> _selected;
  std::function<void(bool)> _onSelected;
  std::function<void()> _onPressed;
  std::function<void()> _onDeleted;
  QString _deleteTooltip;
  QString _deleteKey;
  std::optional<char32_t> _leading;
  std::optional<QColor> _background;
  std::optional<QColor> _foreground;
  bool _enabled = true;
  bool _dense = false;
  BrindlePress* _delete = nullptr;
};

}  // namespace app
