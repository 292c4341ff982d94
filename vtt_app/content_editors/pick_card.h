#pragma once
// The selectable card of a choice of one among a few ways to go (a species with or without lineages, a
// spell's roll kind): a rounded box of a fixed width holding the selection mark, an optional icon and the
// title wrapping within the width (under the marks when a word of it is too wide beside them), with an
// explaining line below. The card keeps no choice: its caller says whether it is selected and what a tap does,
// and passes the new look with `setOptions`, which changes over 200 ms (at once under reduced motion). Callers place the cards of one choice in a `WrapLayout(8, 8)`.
//
//   auto* card = new PickCard({.title = "Lineages", .subtitle = "Players pick one", .selected = on,
//                              .onTap = [this] { choose(true); }, .width = 300});
//   card->setObjectName("lineages-yes");
#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/text_style.h"

class QVariantAnimation;

namespace app::content_editors {

struct PickCardOptions {
  QString title = {};
  // Empty shows no second line.
  QString subtitle = {};
  bool selected = false;
  // None leaves the card inert.
  std::function<void()> onTap = nullptr;
  double width = 300;
  // A glyph of the app's icon font, before the title.
  std::optional<char32_t> icon = std::nullopt;
};

struct PickCardStyle {
  QColor selectedBorder, selectedFill, border, fill;
  QColor selectedMark, mark;
  TextStyle title, subtitle;
  double radius = 6;
  int padding = 12;
  int markSize = 16;
  int iconSize = 18;
  int gap = 8;
  int subtitleGap = 4;
  int duration = 200;

  static const PickCardStyle& standard();
};

class PickCard : public BrindlePress {
  Q_OBJECT

 public:
  explicit PickCard(PickCardOptions options, QWidget* parent = nullptr,
                    const PickCardStyle& style = PickCardStyle::standard());

  void setOptions(PickCardOptions options);
  const PickCardOptions& options() const { return _options; }
  // 1 in the selected look, 0 in the other, between while it changes.
  double look() const { return _look; }
  // Where the title is drawn at `width`: beside the marks, or under them across the card when one of its words
  // is too wide to stand beside them, so no word is ever broken.
  QRectF titleBox(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  void refresh();
  // The row of the selection mark and icon, as high as a line of the title.
  double marksHeight() const;
  // From the top padding to the bottom of the title or the marks, whichever is lower.
  double headHeight(const QRectF& title) const;

  PickCardStyle _style;
  PickCardOptions _options;
  QVariantAnimation* _motion;
  double _look;
};

}  // namespace app::content_editors
