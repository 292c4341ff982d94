#pragma once
// The kit's one pressable base. A `BrindlePress` owns keyboard activation (Enter, numpad Enter and Space
// without modifiers, repeats included), pointer presses, hover and focus tracking, the cursor and the
// accessibility node, and hands its look state to whatever draws the control: a subclass's `paintPress`
// or a builder. Every clickable control of the kit shows the same feedback colour, `BrindlePressState::wash`,
// over its own content.
//
//   auto* chip = new BrindlePress(parent);
//   chip->setOnTap([this] { toggle(); });
//   chip->setBuilder([](QPainter& p, const QRectF& box, const BrindlePressState& state) { ... });
//
// Without a tap callback the control is disabled: it takes no focus and shows no hover or press feedback.
// A pointer press never gives it the focus; that comes from Tab, `setAutofocus` or `setFocus()`.
#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace app {

struct BrindleWashStyle {
  QColor focus, pressed, hover;

  static const BrindleWashStyle& standard();
};

struct BrindlePressState {
  bool enabled = false;
  bool hovered = false;
  bool focused = false;
  bool pressed = false;

  // The overlay colour: none while disabled, then focus over press over hover; transparent for none.
  QColor wash(const BrindleWashStyle& style = BrindleWashStyle::standard()) const;

  friend bool operator==(const BrindlePressState&, const BrindlePressState&) = default;
};

// What assistive technologies hear of a press, in place of its defaults (enabled, a button). Given, its
// tooltip is the description; the toolkit's tooltip, shown on hover, is not read out a second time.
struct BrindleSemantics {
  QString label = {};
  QString tooltip = {};
  std::optional<bool> selected = std::nullopt;
  std::optional<bool> checked = std::nullopt;
  std::optional<bool> expanded = std::nullopt;
  // False for a control that is only a labelled node (a chip or row without an action): not a button, and
  // never announced as disabled.
  bool button = true;
  // What the control currently holds (a select's chosen item).
  QString value = {};
};

class BrindlePress : public QWidget {
  Q_OBJECT

 public:
  using Builder = std::function<void(QPainter&, const QRectF&, const BrindlePressState&)>;

  explicit BrindlePress(QWidget* parent = nullptr);

  // What a press does; none disables the control (a held press is let go at once).
  void setOnTap(std::function<void()> onTap);
  bool isEnabledPress() const { return static_cast<bool>(_onTap); }
  // Draws the whole control for the current look state, when no subclass does.
  void setBuilder(Builder builder);
  // Takes the focus when first shown (while enabled).
  void setAutofocus(bool autofocus) { _autofocus = autofocus; }
  void setSemantics(std::optional<BrindleSemantics> semantics);
  const std::optional<BrindleSemantics>& semantics() const { return _semantics; }

  BrindlePressState pressState() const;

  // Runs the tap callback, as a click or an activation key does.
  void press();

 signals:
  void pressStateChanged();

 protected:
  // Paints the control; the default calls the builder.
  virtual void paintPress(QPainter& painter, const BrindlePressState& state);

  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void setPressed(bool pressed);
  void setHovered(bool hovered);
  void setFocused(bool focused);
  void changed();
  void applyEnabled();

  std::function<void()> _onTap;
  Builder _builder;
  std::optional<BrindleSemantics> _semantics;
  bool _autofocus = false;
  bool _shownOnce = false;
  bool _hovered = false;
  bool _focused = false;
  bool _pressed = false;
};

// The activation keys of every kit control: Enter, numpad Enter and Space with no modifier held.
bool isActivationKey(const QKeyEvent& event);

}  // namespace app
