#pragma once
// The parts a step-by-step guide panel is made of: its header ("Ready to …" once every required step is done,
// else the title, how many are done and the close button) and one row per step with its round mark.
//
//   column->addLayout(guideHeader(content, {.keyPrefix = "run-guide", .title = "Run your adventure", ...}));
//   column->addWidget(new GuideStepRow({.key = "run-guide-step-1", .number = 1, .total = 4, ...}, content));
#include <QHBoxLayout>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "vtt_app/ui/brindle_press.h"

namespace app {

struct GuideStepFacts {
  QString key;
  int number = 0;
  int total = 0;
  QString label;
  bool done = false;
  bool optional = false;
  bool expanded = false;
};

// One step's row, 36 px high: its mark, its label and "Optional"; one button for assistive technologies. A long
// label wraps onto a second line rather than being cut: the row grows past its 36 px.
class GuideStepRow : public BrindlePress {
  Q_OBJECT

 public:
  static constexpr int rowHeight = 36;

  explicit GuideStepRow(const GuideStepFacts& facts, QWidget* parent = nullptr);

  bool done() const { return _done; }
  bool expanded() const { return _expanded; }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  bool _done = false;
  bool _expanded = false;
};

struct GuideHeaderFacts {
  // "<prefix>-ready", "<prefix>-count" and "<prefix>-close".
  QString keyPrefix;
  QString title;
  QString readyLabel;
  QString closeTooltip;
  bool ready = false;
  bool expanded = false;
  // "<done> of <count>"; no count shown without it.
  std::optional<std::pair<int, int>> count;
  // A guide beside the table keeps the table's keys: its header takes no focus on a click.
  bool takesFocus = true;
  std::function<void()> toggle;
  std::function<void()> close;
};

QHBoxLayout* guideHeader(QWidget* content, const GuideHeaderFacts& facts);

}  // namespace app
