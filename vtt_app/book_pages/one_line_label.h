#pragma once
// A text on one line, cut with an ellipsis where it does not fit, its whole text as the tooltip. Plain text
// only.
#include <QWidget>

#include "vtt_app/ui/text_style.h"

namespace app {

class OneLineLabel final : public QWidget {
  Q_OBJECT

 public:
  OneLineLabel(QString text, TextStyle style, QWidget* parent = nullptr);

  const QString& text() const { return _text; }
  // What fits at the present width.
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  TextStyle _style;
};

}  // namespace app
