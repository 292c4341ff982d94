#pragma once
// A line of text drawn for the eye only: assistive technologies do not read it. For decoration (a
// wordmark, a bullet) and for text that a surrounding live region announces in its own name.
//
//   auto* mark = new DecorativeText(QStringLiteral("Brindlemoor"), AppFonts::title(22, palette::primary));
#include <QString>
#include <QWidget>

#include "vtt_app/ui/text_style.h"

namespace app {

class DecorativeText : public QWidget {
  Q_OBJECT

 public:
  DecorativeText(QString text, TextStyle style, Qt::Alignment alignment = Qt::AlignHCenter, QWidget* parent = nullptr);

  void setText(QString text);
  const QString& text() const { return _text; }
  const TextStyle& style() const { return _style; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  TextStyle _style;
  Qt::Alignment _alignment;
};

}  // namespace app
