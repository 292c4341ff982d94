#pragma once
// Where an entry comes from, as a small chip beside its name: "Homebrew · <owner>", "Homebrew", "Campaign"
// (in the campaign's own colours) or the publisher ("SRD" without one). Not interactive.
//
//   row->addWidget(new SourceChip(summary, ownerNames.value(ownerId)));
#include <QString>
#include <optional>

#include "vtt_app/ui/brindle_chip.h"
#include "vtt_rules/content_summary.h"

namespace app {

class SourceChip : public BrindleChip {
  Q_OBJECT

 public:
  explicit SourceChip(const rules::ContentSummary& summary, std::optional<QString> ownerName = std::nullopt,
                      QWidget* parent = nullptr);

  // Shows another entry (the library's pooled rows reuse their chips).
  void showEntry(const rules::ContentSummary& summary, const std::optional<QString>& ownerName);
  bool inCampaignColours() const { return _campaign; }

 private:
  bool _campaign = false;
};

}  // namespace app
