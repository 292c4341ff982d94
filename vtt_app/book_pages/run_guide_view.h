#pragma once
// The run guide at the top of the GM's Book tab: "Run your adventure" with how many of its three required
// steps are done (or "Ready to run." once they all are), and a row per step whose "Show me" takes the GM
// where the step is done. It follows its controller by itself; the tab hands it the book and the reveals.
//
//   auto* guide = new RunGuide(*controller, actions);
//   guide->setInputs(book, revealed);   // made again only when a tick or the open step changes
//
// It takes no keyboard focus on a click, so the table keeps its keys.
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/state/subscription.h"
#include "table_state/revealed_book.h"
#include "vtt_app/book/book.h"
#include "vtt_app/book/run_guide.h"
#include "vtt_app/ui/guide_views.h"

namespace app {

// One step's row (the guide's shared row), keyed "run-guide-step-<n>"; it takes no focus on a click.
class RunStepRow final : public GuideStepRow {
  Q_OBJECT

 public:
  RunStepRow(RunStep step, int number, bool done, bool expanded, QWidget* parent = nullptr);
};

class RunGuide final : public QWidget {
  Q_OBJECT

 public:
  RunGuide(RunGuideController& controller, RunGuideActions actions, QWidget* parent = nullptr);

  void setInputs(const Book& book, const table_state::RevealedBook& revealed);

  // The finished guide's steps show again.
  bool expanded() const { return _expanded; }
  int doneCount() const;
  // The step open now: the chosen one, else the first required step not done.
  std::optional<RunStep> openStep() const;
  // How often the content was made, the first time included.
  int builds() const { return _builds; }

 private:
  struct Shown {
    std::vector<bool> done;
    std::optional<RunStep> open;
    bool expanded = false;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  Shown shown() const;
  void refresh();
  QWidget* build();

  RunGuideController& _controller;
  RunGuideActions _actions;
  Book _book;
  table_state::RevealedBook _revealed;
  bool _expanded = false;
  std::optional<Shown> _last;
  int _builds = 0;
  QWidget* _content = nullptr;
  platform::Subscription _watch;
};

}  // namespace app
