#pragma once
// The grid panel's switch and inline fields. Both hold no value of their own: the panel gives them the
// grid's value and they report what the user chose.
//
//   auto* snap = new GridPanelSwitch;
//   snap->setValue(grid.snap());
//   snap->setOnChanged([&](bool on) { model.setSnap(on); });
//   auto* size = GridPanelField::forNumber("grid-cell-size", 10000, 4, [&](const QString& typed) { ... });
//
// A field commits only when it loses the focus or on Enter, and only a valid value that differs from the
// current one; anything else snaps back to the current value. Enter hands the keyboard to the table's focus
// widget when there is one. While the field has the focus a new value from outside leaves the text alone.
#include <QColor>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

#include "vtt_app/ui/brindle_press.h"

class QVariantAnimation;

namespace app {

struct GridPanelSwitchStyle {
  QColor border, onFill, offFill, onThumb, offThumb;
  QSizeF track{34, 20};
  double thumb = 12;
  double innerPadding = 3;
  int motionMs = 140;
  double disabledOpacity = 0.38;
  BrindleWashStyle wash;

  static const GridPanelSwitchStyle& standard();
};

// An on/off switch: a 34 × 20 track in a 40 × 32 target whose thumb slides over 140 ms (at once under
// reduced motion).
class GridPanelSwitch final : public BrindlePress {
  Q_OBJECT

 public:
  explicit GridPanelSwitch(QWidget* parent = nullptr,
                           const GridPanelSwitchStyle& style = GridPanelSwitchStyle::standard());

  void setValue(bool value);
  bool value() const { return _value; }
  // Gets the opposite of the value on a press; none disables the switch.
  void setOnChanged(std::function<void(bool)> onChanged);
  // 0 off, 1 on; between while the thumb moves.
  double position() const { return _position; }

  QSize sizeHint() const override { return {40, 32}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  GridPanelSwitchStyle _style;
  bool _value = false;
  double _position = 0;
  std::function<void(bool)> _onChanged;
  QVariantAnimation* _motion = nullptr;
};

class GridPanelField final : public QLineEdit {
  Q_OBJECT

 public:
  using Commit = std::function<void(const QString& typed)>;

  // A real number within [minimum, maximum], 72 wide, shown with at most two decimals. `commit` gets the
  // trimmed typed text.
  static GridPanelField* forNumber(const QString& key, double maximum, double minimum, Commit commit,
                                   QWidget* parent = nullptr);
  // A trimmed, non-empty text of at most `maximumLength` UTF-16 units, 56 wide.
  static GridPanelField* forText(const QString& key, int maximumLength, Commit commit, QWidget* parent = nullptr);

  // The current value; shown unless the user is typing.
  void setValue(double value);
  void setValue(const QString& value);
  // Where Enter sends the keyboard; none: the field just lets go of the focus.
  void setTableFocus(QWidget* table) { _table = table; }

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  using Value = std::variant<double, QString>;
  using Parse = std::function<std::optional<Value>(const QString& typed)>;

  GridPanelField(const QString& key, int width, Parse parse, Commit commit, QWidget* parent);
  static QString shown(const Value& value);
  void setCurrent(Value value);
  void apply();

  Parse _parse;
  Commit _commit;
  std::optional<Value> _value;
  QWidget* _table = nullptr;
};

}  // namespace app
