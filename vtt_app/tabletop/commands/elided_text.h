#pragma once
// Plain text on one line in one text style, cut with an ellipsis when it does not fit; the palette's and
// the shortcut sheet's lines hold names other users typed, never rich text.
#include <QPainter>
#include <QWidget>

#include "vtt_app/ui/text_style.h"

namespace app {

class ElidedText final : public QWidget {
  Q_OBJECT

 public:
  ElidedText(QString text, const TextStyle& style, QWidget* parent = nullptr)
      : QWidget(parent), _text(std::move(text)), _style(style) {
    setAccessibleName(_text);
    setFont(_style.font());
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }

  const QString& text() const { return _text; }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(_text), fontMetrics().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(_style.color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(_text, Qt::ElideRight, width()));
  }

 private:
  QString _text;
  TextStyle _style;
};

}  // namespace app
