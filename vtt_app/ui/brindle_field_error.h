#pragma once
// The kit's field error: why a field refused what was typed, or changed it, on its own line under the field
// in the error colour (wrapped, at most three lines). Hidden while it has nothing to say.
//
//   auto* error = new BrindleFieldError(column->parentWidget());
//   column->addWidget(error);
//   error->say(QStringLiteral("At most 10000000."));   // say({}) hides it
#include <QLabel>
#include <QString>

namespace app {

class BrindleFieldError : public QLabel {
  Q_OBJECT

 public:
  explicit BrindleFieldError(QWidget* parent = nullptr);

  void say(const QString& why);
  // Over other content (a field whose row has no room for a line): on the surface of a popover.
  void setFloating(bool floating);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _floating = false;
};

}  // namespace app
