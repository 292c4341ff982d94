/*
 * Each edit makes a full copy of the draft with one change, which the notifier stores as its new
 * state before returning that state.
 */
#include "vtt_app/feedback/feedback_draft.h"

namespace app {

FeedbackDraft FeedbackDraft::withKind(FeedbackKind next) const {
  FeedbackDraft copy = *this;
  copy.kind = next;
  // A fresh draft switched to idea turns the details off, and back to bug turns them on; after
  // withInclude(true) a switch to idea leaves them on.
  if (!includeChosen) copy.includeDetails = next == FeedbackKind::bug;
  return copy;
}

FeedbackDraft FeedbackDraft::withMessage(QString text) const {
  FeedbackDraft copy = *this;
  copy.message = std::move(text);
  return copy;
}

FeedbackDraft FeedbackDraft::withInclude(bool value) const {
  FeedbackDraft copy = *this;
  copy.includeDetails = value;
  copy.includeChosen = true;
  return copy;
}

const FeedbackDraft& FeedbackDraftNotifier::setKind(FeedbackKind kind) {
  setState(state().withKind(kind));
  return state();
}

const FeedbackDraft& FeedbackDraftNotifier::setMessage(QString text) {
  setState(state().withMessage(std::move(text)));
  return state();
}

const FeedbackDraft& FeedbackDraftNotifier::setInclude(bool value) {
  setState(state().withInclude(value));
  return state();
}

void FeedbackDraftNotifier::clear() { setState(FeedbackDraft{}); }

}  // namespace app
