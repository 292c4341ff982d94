#pragma once
// The pips of limited uses: up to five dots, open for each use left and struck rings for the spent ones;
// above five, the text "left/total". Spoken as "3 of 4 left". A pip repaints only when its spent state or
// colour changes.
//
//   auto* pips = new QuickPipsView(QuickUses{.total = 4, .spent = 1}, appTheme().text.bodySmall, false);
#include <QColor>
#include <QWidget>

#include "vtt_app/tabletop/tokens/quick_items.h"
#include "vtt_app/ui/text_style.h"

namespace app {

struct QuickPipsStyle {
  QColor open, mutedOpen, ring, slash;
  int pip = 8;  // each pip's square
  double openRadius = 3;
  double ringRadius = 2.5;
  int mostPips = 5;  // more uses are written as text

  static const QuickPipsStyle& standard();
};

class QuickPipsView : public QWidget {
  Q_OBJECT

 public:
  QuickPipsView(QuickUses uses, TextStyle text, bool muted, QWidget* parent = nullptr,
                const QuickPipsStyle& style = QuickPipsStyle::standard());

  void setUses(QuickUses uses);
  void setMuted(bool muted);
  const QuickUses& uses() const { return _uses; }
  bool isMuted() const { return _muted; }
  // Whether the uses are drawn as text rather than pips.
  bool showsText() const { return _uses.total > _style.mostPips; }
  // "7/10", what the text form shows.
  QString text() const;

  // The width the uses take in `text`'s style.
  static int widthOf(const QuickUses& uses, const TextStyle& text,
                     const QuickPipsStyle& style = QuickPipsStyle::standard());

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect pipRect(int index) const;
  void repaintChanged(const QuickUses& before, bool mutedBefore);

  QuickPipsStyle _style;
  QuickUses _uses;
  TextStyle _text;
  bool _muted;
};

}  // namespace app
