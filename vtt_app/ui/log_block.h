#pragma once
// The report box: the report details of a feedback report (app details, where the user is, the recent log)
// in a read-only, selectable monospace box with the section headings picked out. The text never wraps and
// scrolls sideways; with a height the box also scrolls up and down, else it is as high as the text.
//
//   auto* details = new LogBlock(reportDetails, palette::secondaryContainer);
//   details->setFixedBoxSize(472, 200);
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "vtt_app/ui/text_style.h"

class QTextEdit;

namespace app {

struct LogBlockStyle {
  QStringList families;  // the first one found
  double size = 11.5;    // logical pixels
  double lineHeight = 1.5;
  QColor text, heading;
  int headingWeight = 500;
  int horizontalPadding = 12;
  int verticalPadding = 10;
  double radius = 6;

  static const LogBlockStyle& standard();
};

class LogBlock : public QWidget {
  Q_OBJECT

 public:
  LogBlock(QString text, QColor background, QWidget* parent = nullptr,
           const LogBlockStyle& style = LogBlockStyle::standard());

  // A fixed height makes the content scroll up and down inside it; none makes the box as high as the text.
  void setBoxHeight(std::optional<int> height);
  void setBoxWidth(std::optional<int> width);

  void setText(QString text);
  const QString& text() const { return _text; }
  // The lines that the headings' look picks out: exactly "App" or "Where", or starting with "Recent log".
  static bool isHeading(const QString& line);

  // The read-only text view inside the box.
  QTextEdit* view() const { return _view; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fill();
  void applySize();
  int contentHeight() const;

  LogBlockStyle _style;
  QString _text;
  QColor _background;
  std::optional<int> _height;
  std::optional<int> _width;
  QTextEdit* _view = nullptr;
};

}  // namespace app
