#pragma once
// The GM's four-step checklist for running an adventure from the book: write a section, pin an area, reveal
// a read-aloud, see what the players see. Each step ticks itself from the book and the reveals; the GM may
// close the guide, which is remembered per campaign (run_guide_store.h).
//
//   RunGuideController guide(campaignId, container.read(runGuideStoreProvider));   // starts reading
//   platform::Subscription s = guide.listen([&] { showGuide(guide.loaded() && !guide.closed()); });
//   bool ticked = runStepDone(RunStep::pin, book, revealed, guide.seen());
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/change_notice.h"
#include "platform/state/subscription.h"

namespace table_state {
class RevealedBook;
}

namespace app {

class Book;
class RunGuideStore;

enum class RunStep { write, pin, reveal, see };

inline constexpr std::array<RunStep, 4> runSteps{RunStep::write, RunStep::pin, RunStep::reveal, RunStep::see};

QString runStepLabel(RunStep step);
QString runStepHelp(RunStep step);
// Only `see` is optional: it never counts towards the guide being done.
bool runStepOptional(RunStep step);
// `write`: the book has a block; `pin`: it has an area pin; `reveal`: anything (block or pin) is revealed;
// `see`: the GM looked through a test player's eyes in this opening of the table.
bool runStepDone(RunStep step, const Book& book, const table_state::RevealedBook& revealed, bool seen);

// What each step's "Show me" does, given by the table screen.
struct RunGuideActions {
  std::function<void()> write;
  std::function<void()> pin;
  std::function<void()> reveal;
  std::function<void()> see;
};

class RunGuideController {
 public:
  // Starts reading whether the campaign's guide was closed.
  RunGuideController(QString campaignId, std::shared_ptr<RunGuideStore> store);
  RunGuideController(const RunGuideController&) = delete;
  RunGuideController& operator=(const RunGuideController&) = delete;
  ~RunGuideController();

  const QString& campaignId() const { return _campaignId; }
  const std::shared_ptr<RunGuideStore>& store() const { return _store; }
  bool closed() const { return _state->closed; }
  // The closed flag has been read, or set by the GM's reopening.
  bool loaded() const { return _state->loaded; }
  // "Show me" was pressed on `see` during this opening of the table; never stored.
  bool seen() const { return _state->seen; }
  const std::optional<RunStep>& openStep() const { return _state->openStep; }
  bool disposed() const { return _state->disposed; }

  // Expands the step, or folds it when it is the open one.
  void open(RunStep step);
  // Closes the guide and records it, without waiting for the write.
  void close();
  // Brings the guide back and records it; a read still running is then ignored.
  void reopen();
  void markSeen();

  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;
  // Ends every listener; the controller changes no more.
  void dispose();

 private:
  struct State {
    bool closed = false;
    bool loaded = false;
    bool seen = false;
    std::optional<RunStep> openStep;
    bool disposed = false;
    platform::ChangeNotice changes;
  };

  void changed();
  void record(bool closed);

  QString _campaignId;
  std::shared_ptr<RunGuideStore> _store;
  // Shared with the read, which may end after the controller.
  std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace app
