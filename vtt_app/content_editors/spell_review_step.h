#pragma once
// The spell wizard's review step: what is still missing, each row going to the step that lacks it; then the
// spell as the sheet and the chat show it, and what casting it rolls for a sample caster (DC 13, +5 to hit,
// +3) at its lowest and highest sample levels. It holds no text fields, so `show` builds the whole view
// again from the preview and the gaps; the samples are worked out once per build.
//
//   auto* review = new SpellReviewStep(goTo);
//   review->show(controller.preview(), controller.spellGapList());   // after every change
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/rules_steps.h"
#include "vtt_rules/spell_gaps.h"

class QVBoxLayout;

namespace app::content_editors {

class SpellReviewStep : public QWidget {
  Q_OBJECT

 public:
  explicit SpellReviewStep(std::function<void(rules::SpellStep)> goTo, QWidget* parent = nullptr);

  // `preview`: none when the data can't be read as a spell.
  void show(const std::optional<rules::ContentEntry>& preview, const std::vector<rules::SpellGap>& gaps);

 private:
  std::function<void(rules::SpellStep)> _goTo;
  QVBoxLayout* _column;
  QWidget* _body = nullptr;
};

}  // namespace app::content_editors
