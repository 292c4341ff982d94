#pragma once
// The spell wizard's review step: what is still missing, each row going to the step that lacks it; then the
// spell as the sheet and the chat show it, and what casting it rolls for a sample caster (DC 13, +5 to hit,
// +3) at its lowest and highest sample levels. `show` updates the view in place: a part whose content is the
// same is kept (a changed name or sample line is set on its label), one whose shape changed is made again.
//
//   auto* review = new SpellReviewStep(goTo);
//   review->show(controller.preview(), controller.spellGapList());   // after every change
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vtt_rules/content_entry.h"
#include "vtt_rules/rules_steps.h"
#include "vtt_rules/spell_gaps.h"

class QLabel;
class QVBoxLayout;

namespace app {
class ContentCard;
}

namespace app::content_editors {

class ReviewSamples;

class SpellReviewStep : public QWidget {
  Q_OBJECT

 public:
  explicit SpellReviewStep(std::function<void(rules::SpellStep)> goTo, QWidget* parent = nullptr);

  // `preview`: none when the data can't be read as a spell.
  void show(const std::optional<rules::ContentEntry>& preview, const std::vector<rules::SpellGap>& gaps);

 private:
  // Makes the whole view again, for other gaps or when the data turns readable or unreadable.
  void rebuild(const std::optional<rules::ContentEntry>& preview, const std::vector<rules::SpellGap>& gaps);
  // False when the readable spell's view can't take this preview in place.
  bool refreshSpell(const rules::ContentEntry& preview);

  std::function<void(rules::SpellStep)> _goTo;
  QVBoxLayout* _column;
  QWidget* _body = nullptr;
  // What the view was made for: the gaps, and whether the preview was a readable spell.
  std::vector<rules::SpellGap> _gaps;
  bool _readable = false;
  // The readable spell's parts, each with what it shows.
  QLabel* _name = nullptr;
  QWidget* _text = nullptr;
  QStringList _textKey;
  ContentCard* _card = nullptr;
  QStringList _cardKey;
  ReviewSamples* _samples = nullptr;
};

}  // namespace app::content_editors
