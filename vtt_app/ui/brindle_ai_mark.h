#pragma once
// The marks of content that a connected AI assistant made or edited: `BrindleAiGlyph`, the glyph alone or
// followed by "Made with AI" in a line of text, and `BrindleAiMark`, the same as a small fixed chip. Both
// are read out as "Made with AI" and explain themselves in a tooltip.
//
//   row->addWidget(new BrindleAiGlyph(/*withText=*/true));
//   header->addWidget(new BrindleAiMark);
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "vtt_app/ui/text_style.h"

namespace app {

inline const QString aiMarkLabel = QStringLiteral("Made with AI");
inline const QString aiMarkTooltip = QStringLiteral("Made or edited with an AI assistant through Connected apps.");

struct BrindleAiGlyphStyle {
  TextStyle text;  // the default text style
  QColor glyph;    // the glyph alone, and beside a text style without a colour
  int glyphSize = 14;
  int gap = 4;

  static const BrindleAiGlyphStyle& standard();
};

class BrindleAiGlyph : public QWidget {
  Q_OBJECT

 public:
  explicit BrindleAiGlyph(bool withText = false, std::optional<TextStyle> textStyle = std::nullopt,
                          QWidget* parent = nullptr,
                          const BrindleAiGlyphStyle& style = BrindleAiGlyphStyle::standard());

  bool withText() const { return _withText; }
  TextStyle textStyle() const { return _textStyle.value_or(_style.text); }
  QColor glyphColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrindleAiGlyphStyle _style;
  bool _withText;
  std::optional<TextStyle> _textStyle;
};

// The fixed chip's look: the kit chip's, not pressable.
struct BrindleAiMarkStyle {
  QColor fill, glyph;
  TextStyle label;
  int height = 28;
  double radius = 4;
  int glyphSize = 16;
  int startPadding = 6;  // before the glyph
  int gap = 6;           // between glyph and label
  int endPadding = 10;

  static const BrindleAiMarkStyle& standard();
};

class BrindleAiMark : public QWidget {
  Q_OBJECT

 public:
  explicit BrindleAiMark(QWidget* parent = nullptr, const BrindleAiMarkStyle& style = BrindleAiMarkStyle::standard());

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrindleAiMarkStyle _style;
};

}  // namespace app
