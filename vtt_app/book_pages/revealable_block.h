#pragma once
// A book block in the GM's Book tab with what shows it to the players: the eye that reveals or hides it, a
// blue bar on its leading side while the players see it, and for a picture the button that puts it on the
// players' table. The eye pulses once when the tab points the block out (the run guide's "Show me").
//
//   auto* row = new RevealableBlock({.block = block, .revealed = true, .label = "B3 · Chapel, block 2",
//                                    .onReveal = [&](bool reveal) { ... }, .child = view});
#include <QString>
#include <QWidget>
#include <functional>

#include "vtt_app/book/book.h"
#include "vtt_app/ui/brindle_button.h"

class QVariantAnimation;

namespace app {

// The reveal eye, drawn scaled about its centre while it pulses.
class RevealEye final : public BrindleIconButton {
  Q_OBJECT

 public:
  explicit RevealEye(char32_t icon, QWidget* parent = nullptr) : BrindleIconButton(icon, parent) {}

  double scale() const { return _scale; }
  void setScale(double scale);

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  double _scale = 1.0;
};

// The eye's one-time pulse: 600 ms in which the eye grows to 1.35 times its size and back. It plays when made
// with `pulse` set and when `pulse` turns from false to true; it reports its start through `onPulsed` at once,
// then runs from the next frame, or not at all when the platform asks for reduced motion.
class RevealPulse final : public QObject {
  Q_OBJECT

 public:
  static constexpr int durationMs = 600;

  RevealPulse(RevealEye& eye, bool pulse, std::function<void()> onPulsed);

  void setPulse(bool pulse, std::function<void()> onPulsed);
  // How often it started playing.
  int plays() const { return _plays; }
  bool running() const;
  // The eye's scale at the fraction t of the pulse: 1 + 0.35 × easeInOut(1 − |2t − 1|).
  static double scaleAt(double t);

 private:
  void play(const std::function<void()>& onPulsed);

  RevealEye& _eye;
  bool _pulse = false;
  int _plays = 0;
  QVariantAnimation* _animation = nullptr;
};

struct RevealableBlockOptions {
  BookBlock block;
  bool revealed = false;
  // Only for picture blocks: puts the picture on the players' table.
  std::function<void()> onShowOnTable = {};
  bool pulse = false;
  std::function<void()> onPulsed = {};
  // "<section heading>, block <n>": what assistive technologies and the show-on-table button call it.
  QString label;
  // Given the wanted state: true reveals.
  std::function<void(bool reveal)> onReveal = {};
  // The block's own view; the row takes it.
  QWidget* child = nullptr;
};

class RevealableBlock final : public QWidget {
  Q_OBJECT

 public:
  explicit RevealableBlock(RevealableBlockOptions options, QWidget* parent = nullptr);

  const BookBlock& block() const { return _options.block; }
  bool revealed() const { return _options.revealed; }
  RevealEye& eye() const { return *_eye; }
  RevealPulse& pulse() const { return *_pulse; }
  // The show-on-table button of a picture block, else null.
  QWidget* showOnTable() const { return _showOnTable; }
  QWidget* child() const { return _options.child; }

  // The eye's tooltip for a block that can be revealed.
  static QString eyeTooltip(bool revealed);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RevealableBlockOptions _options;
  RevealEye* _eye = nullptr;
  RevealPulse* _pulse = nullptr;
  QWidget* _showOnTable = nullptr;
};

}  // namespace app
