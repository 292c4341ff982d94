#pragma once
// One glyph of the app's icons in a fixed square box, for rows laid out with widgets: a text label cannot
// show these glyphs, which are drawings, not a font.
//
//   row->addWidget(new BrindleIconMark(icons::edit, palette::secondary, 14));
#include <QColor>
#include <QWidget>

namespace app {

class BrindleIconMark final : public QWidget {
 public:
  BrindleIconMark(char32_t codePoint, QColor color, int size, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  char32_t _codePoint;
  QColor _color;
};

}  // namespace app
