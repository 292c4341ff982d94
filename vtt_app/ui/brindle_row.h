#pragma once
// The kit's list rows: `BrindleListRow`, and the labelled toggle row `BrindleToggleRow`, which presses its
// switch or checkbox from anywhere on the row. All are drawn by
// `BrindleRow`: a leading icon, the title over an optional subtitle taking the remaining width (wrapping
// when it must), and a trailing control, with the press wash over the whole row.
//
//   auto* row = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Snap to grid"), settings.snap,
//                                    [this](bool on) { setSnap(on); }, parent);
//   row->setSubtitle(QStringLiteral("Tokens land on whole cells"));
//
// Like the toggle, the rows keep no value: the owner passes the new one back with `setValue`.
// A toggle row without `onChanged` is disabled and drawn dimmed; a list row without `onTap` is a plain row.
#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/text_style.h"

namespace app {

struct BrindleRowStyle {
  TextStyle title, subtitle;
  QColor disabledTitle, disabledSubtitle;
  QColor icon;  // leading and trailing icons
  int height = 44;
  int denseHeight = 36;
  int sidePadding = 16;
  int paddingWithSubtitle = 6;  // above and below
  int padding = 2;
  int iconSize = 20;
  int gap = 12;
  double radius = 6;
  BrindleWashStyle wash;

  static const BrindleRowStyle& standard();
};

// The row every list and toggle row is: a press over the whole row, enabled only with a tap callback.
class BrindleRow : public BrindlePress {
  Q_OBJECT

 public:
  void setTitle(QString title);
  const QString& title() const { return _title; }
  void setSubtitle(QString subtitle);
  const QString& subtitle() const { return _subtitle; }
  void setLeadingIcon(std::optional<char32_t> icon);
  void setDense(bool dense);
  bool isDense() const { return _dense; }
  // None: 16 on the sides, 6 above and below with a subtitle, else 2.
  void setPadding(std::optional<QMargins> padding);
  QMargins padding() const;
  int minimumRowHeight() const { return _dense ? _style.denseHeight : _style.height; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The height its title and subtitle take at its present width, without the padding, which gives way first
  // in a crowded column.
  int linesHeight() const;

 protected:
  BrindleRow(QString title, QWidget* parent, const BrindleRowStyle& style);

  // The trailing control's size and how it draws for the row's state.
  virtual QSizeF trailingSize() const { return {}; }
  virtual void paintTrailing(QPainter&, const QRectF&, const BrindlePressState&) {}
  // Whether a row without a tap dims its texts.
  virtual bool dimsWhenDisabled() const { return true; }
  // The area of the trailing control in a row of `size`.
  QRectF trailingArea(const QSizeF& size) const;
  void refreshSemantics(std::optional<bool> checked, bool button = true);
  const BrindleRowStyle& rowStyle() const { return _style; }

  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  double leadingWidth() const;
  double textWidth(double rowWidth) const;
  double textHeight(double width) const;
  // The wrapped heights of the title and the subtitle at `width`: a row is measured at a few widths (its
  // layout's passes, its paint), each kept until the texts change, as painting them again needs no new wrap.
  std::pair<double, double> lineHeights(double width) const;
  void relayout();

  struct Measured {
    double width = -1;
    double title = 0;
    double subtitle = 0;
  };

  BrindleRowStyle _style;
  QString _title;
  QString _subtitle;
  mutable std::array<Measured, 4> _measured;
  mutable std::size_t _nextMeasured = 0;
  std::optional<char32_t> _leading;
  bool _dense = false;
  std::optional<QMargins> _padding;
};

// A list row; pressable only with `onTap`, and never drawn dimmed.
class BrindleListRow : public BrindleRow {
  Q_OBJECT

 public:
  explicit BrindleListRow(QString title, QWidget* parent = nullptr,
                          const BrindleRowStyle& style = BrindleRowStyle::standard());

  // `setOnTap` with none (the default) makes it a plain row: no wash, no focus, not a button.
  void setTrailingIcon(std::optional<char32_t> icon);
  // A control at the row's end (a button, a value), in place of a trailing icon; the row takes it.
  void setTrailingWidget(QWidget* widget);

 protected:
  QSizeF trailingSize() const override;
  void paintTrailing(QPainter& painter, const QRectF& area, const BrindlePressState& state) override;
  bool dimsWhenDisabled() const override { return false; }
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::optional<char32_t> _trailingIcon;
  QPointer<QWidget> _trailingWidget;
};

// A row with a switch or a checkbox at its end, and an optional leading icon; the whole row toggles it.
class BrindleToggleRow : public BrindleRow {
  Q_OBJECT

 public:
  BrindleToggleRow(BrindleToggleLook look, QString title, bool value, std::function<void(bool)> onChanged = {},
                   QWidget* parent = nullptr, const BrindleRowStyle& style = BrindleRowStyle::standard(),
                   const BrindleSwitchStyle& switchStyle = BrindleSwitchStyle::standard());

  BrindleToggleLook look() const { return _look; }
  void setValue(bool value);
  bool value() const { return _value; }
  void setOnChanged(std::function<void(bool)> onChanged);
  // The switch's track; only for the switch look.
  const BrindleSwitchTrack& track() const;

 protected:
  QSizeF trailingSize() const override;
  void paintTrailing(QPainter& painter, const QRectF& area, const BrindlePressState& state) override;

 private:
  BrindleToggleLook _look;
  BrindleSwitchStyle _switchStyle;
  BrindleSwitchTrack* _track = nullptr;  // the switch look's
  bool _value;
  std::function<void(bool)> _onChanged;
};

}  // namespace app
