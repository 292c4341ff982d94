#pragma once
// A small turning arc for work in progress; a still arc under reduced motion. It takes no pointer events,
// so it can sit on a disabled button.
//
//   auto* spinner = new BrindleSpinner(16, palette::primary, button);
#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace app {

class BrindleSpinner final : public QWidget {
 public:
  BrindleSpinner(int size, QColor colour, QWidget* parent = nullptr);

  // Turning now: shown and motion not reduced.
  bool turning() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _colour;
  QVariantAnimation* _turn;
};

}  // namespace app
