#pragma once
// The report being written in the feedback dialog. It lives as long as the app, so a report closed half
// written is there at the next opening; a successful send clears it. Bug reports carry the app details by
// default, ideas and other reports don't, until the user sets the choice by hand.
//
//   container.read(feedbackDraftProvider.notifier()).setKind(FeedbackKind::idea);
#include <QString>

#include "platform/state/state.h"
#include "vtt_app/feedback/feedback_records.h"

namespace app {

struct FeedbackDraft {
  FeedbackKind kind = FeedbackKind::bug;
  QString message;
  bool includeDetails = true;
  bool includeChosen = false;  // the user changed `includeDetails` by hand

  // Unless chosen by hand, the details follow the kind: on for bugs only.
  FeedbackDraft withKind(FeedbackKind next) const;
  FeedbackDraft withMessage(QString text) const;
  FeedbackDraft withInclude(bool value) const;
  bool operator==(const FeedbackDraft&) const = default;
};

class FeedbackDraftNotifier final : public platform::Notifier<FeedbackDraft> {
 public:
  const FeedbackDraft& setKind(FeedbackKind kind);
  const FeedbackDraft& setMessage(QString text);
  const FeedbackDraft& setInclude(bool value);
  void clear();

 private:
  FeedbackDraft build(platform::Ref&) override { return {}; }
};

inline const platform::NotifierProvider<FeedbackDraftNotifier> feedbackDraftProvider;

}  // namespace app
