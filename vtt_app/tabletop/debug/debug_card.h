#pragma once
// The card the developer panels of the stand-alone table stand on: 280 logical pixels wide, a rounded
// surface with a column of rows, and plain texts in the theme's styles. Failures are worded by the app's
// wording when the host gives one (the app frame's lives above the table), else by `fallbackWording`.
// The cards float over the map, so every frame of a pan repaints them: the surface is drawn once per size
// into a picture and copied from it.
#include <QImage>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <exception>
#include <functional>

#include "vtt_app/ui/text_style.h"

namespace app {

// The app's sentence for a failure.
using ErrorWording = std::function<QString(const std::exception_ptr&)>;

class DebugCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr int cardWidth = 280;

  explicit DebugCard(QWidget* parent = nullptr);

  QVBoxLayout* column() const { return _column; }
  static QLabel* cardText(const QString& text, const TextStyle& style, QWidget* parent = nullptr);
  // The tiler's message for a picture it cannot read, else the app's general one.
  static QString fallbackWording(const std::exception_ptr& error);
  // "Failed: " and the wording's (or the fallback's) sentence.
  static QString failureText(const ErrorWording& wording, const std::exception_ptr& error);
  // The card's surface, `size` logical pixels, drawn straight onto `painter`: what the kept picture holds.
  static void paintSurface(QPainter& painter, QSizeF size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* _column = nullptr;
  QImage _surface;  // the surface at the widget's size and pixel ratio
};

}  // namespace app
