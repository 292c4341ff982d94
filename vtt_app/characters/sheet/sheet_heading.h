#pragma once
// A section heading of a sheet page and its add button. The heading is one line: an optional glyph, the
// title, an optional count, a rule filling the free space, an optional note (up to 220, hidden below 48 of
// room) and the add button, which turns compact (a 28 icon button) when the full one does not fit.
//
//   auto* heading = new SheetHeading({.title = "Spells", .count = "4", .note = "Drag spells here",
//                                     .add = SheetAddButtonSpec{.label = "Add spell", .onPressed = [] {}}});
#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "vtt_app/ui/text_style.h"

namespace app {
class BrindleButton;
class BrindleIconButton;
}  // namespace app

namespace app::characters {

struct SheetRowStyle {
  TextStyle title;     // the title style
  TextStyle count;     // the body style with tabular figures
  TextStyle note;      // the small body style
  TextStyle addLabel;  // the semi-bold label style
  QColor muted;
  QColor light;   // the light text colour
  QColor border;  // the border colour
  QColor rule;

  static const SheetRowStyle& standard();
};

struct SheetAddButtonSpec {
  QString label;
  std::function<void()> onPressed = {};
  // Given: the button is disabled and this is its tooltip.
  std::optional<QString> disabledReason = std::nullopt;
  bool compact = false;
  QString key = QStringLiteral("sheet-add");
};

// The full form is a text button with a plus after the label, the compact form a plus icon button.
class SheetAddButton : public QWidget {
  Q_OBJECT

 public:
  explicit SheetAddButton(SheetAddButtonSpec spec, QWidget* parent = nullptr);

  void setCompact(bool compact);
  bool isCompact() const { return _spec.compact; }
  const SheetAddButtonSpec& spec() const { return _spec; }
  // The full form's width: its label in the semi-bold label style plus 36.
  static double fullWidth(const QString& label);
  // The button drawn now.
  QWidget* button() const;

  QSize sizeHint() const override;

 private:
  void build();

  SheetAddButtonSpec _spec;
  BrindleButton* _full = nullptr;
  BrindleIconButton* _compact = nullptr;
};

struct SheetHeadingSpec {
  QString title;
  std::optional<QString> note = std::nullopt;
  std::optional<QString> count = std::nullopt;
  std::optional<QColor> countColor = std::nullopt;  // none: muted
  std::optional<SheetAddButtonSpec> add = std::nullopt;
  std::optional<char32_t> glyph = std::nullopt;
  bool first = false;  // the first heading of its page: no space above
};

// What the heading's texts measure, single-line in their styles.
struct SheetHeadingWidths {
  bool glyph = false;
  double title = 0;
  std::optional<double> count = std::nullopt;
  std::optional<double> note = std::nullopt;
  std::optional<double> addButton = std::nullopt;  // the full form's width
};

// How a heading fits a width.
struct SheetHeadingFit {
  bool compact = false;
  double note = 0;      // the note's width; 0 hides it
  double titleMax = 0;  // the title is cut with an ellipsis beyond this

  friend bool operator==(const SheetHeadingFit&, const SheetHeadingFit&) = default;
};

class SheetHeading : public QWidget {
  Q_OBJECT

 public:
  explicit SheetHeading(SheetHeadingSpec spec, QWidget* parent = nullptr,
                        const SheetRowStyle& style = SheetRowStyle::standard());

  static SheetHeadingFit fit(double width, const SheetHeadingWidths& widths);

  const SheetHeadingSpec& spec() const { return _spec; }
  SheetAddButton* addButton() const { return _add; }
  QLabel* noteLabel() const { return _note; }
  QLabel* titleLabel() const { return _title; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  SheetHeadingWidths measure() const;
  void place();
  int top() const { return _spec.first ? 0 : 28; }
  int lineHeight() const;

  SheetHeadingSpec _spec;
  SheetRowStyle _style;
  QLabel* _title = nullptr;
  QLabel* _count = nullptr;
  QLabel* _note = nullptr;
  SheetAddButton* _add = nullptr;
  QRectF _rule;
};

}  // namespace app::characters
