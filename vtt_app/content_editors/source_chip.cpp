/*
 * Labels a chip with an entry's origin and colours it for the campaign when the entry is custom
 * and has no owner, with construction and reuse sharing one path.
 */
#include "vtt_app/content_editors/source_chip.h"

#include "vtt_app/content/entry_summary.h"
#include "vtt_app/ui/palette.h"

namespace app {

SourceChip::SourceChip(const rules::ContentSummary& summary, std::optional<QString> ownerName, QWidget* parent)
    : BrindleChip(QString(), parent) {
  setObjectName(QStringLiteral("source-chip"));
  setDense(true);
  setFocusPolicy(Qt::NoFocus);
  showEntry(summary, ownerName);
}

void SourceChip::showEntry(const rules::ContentSummary& summary, const std::optional<QString>& ownerName) {
  const QString text = sourceChipText(summary, ownerName);
  _campaign = !summary.ownerId() && summary.source() == rules::ContentSource::custom;
  setLabel(text);
  // Both colours are written on every call, as a reused chip would otherwise keep the campaign
  // colours of its previous entry.
  setBackground(_campaign ? std::optional<QColor>(palette::tertiaryContainer) : std::nullopt);
  setForeground(_campaign ? std::optional<QColor>(palette::onTertiaryContainer) : std::nullopt);
}

}  // namespace app
