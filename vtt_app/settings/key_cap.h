#pragma once
// A key cap: one key's text ("Ctrl", "⇧", "↑ ↓ ← →") in a rounded box, in the normal size (the shortcut
// sheet) or the small one (the command palette's lines). `KeyCap::paint` draws the same cap into a view
// that paints its own content.
//
//   row->addWidget(new KeyCap(QStringLiteral("Ctrl"), KeyCapSize::normal));
//   x += KeyCap::paint(painter, {x, y}, QStringLiteral("K"), KeyCapSize::small) + 4;
#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>

#include "vtt_app/ui/text_style.h"

class QPainter;

namespace app {

enum class KeyCapSize { normal, small };

struct KeyCapStyle {
  int height = 22;
  int minWidth = 22;
  int sidePadding = 6;
  double radius = 4;
  QColor fill;
  TextStyle text;

  static const KeyCapStyle& of(KeyCapSize size);
};

class KeyCap final : public QWidget {
  Q_OBJECT

 public:
  explicit KeyCap(QString text, KeyCapSize size = KeyCapSize::normal, QWidget* parent = nullptr);

  const QString& text() const { return _text; }

  // The cap's width for the text.
  static int widthOf(const QString& text, KeyCapSize size);
  // Paints the cap with its top left at `topLeft`; returns its width.
  static int paint(QPainter& painter, QPointF topLeft, const QString& text, KeyCapSize size);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _text;
  KeyCapSize _size;
  int _width;  // measured once: the text and its style never change
};

}  // namespace app
