#include "vtt_app/tabletop/spawn/table_spawns.h"

#include <QTextBoundaryFinder>

namespace app {

TableSpawns::TableSpawns() {
  _following = _areas.listen([this](const tabletop::SpawnAreaList&) { dropGone(); });
}

void TableSpawns::commit(const tabletop::SpawnAreaEdit& edit) {
  if (onCommit) {
    onCommit(edit);
    return;
  }
  _areas.set(edit.applyTo(_areas.value()));
}

bool TableSpawns::allows(tabletop::WorldPoint point, const std::function<bool(tabletop::WorldPoint)>& fallback) const {
  const auto& areas = *_areas.value();
  if (areas.empty()) return fallback(point);
  for (const tabletop::SpawnArea& area : areas) {
    if (area.rect().contains(point)) return true;
  }
  return false;
}

std::optional<tabletop::SpawnArea> TableSpawns::byId(const std::optional<std::string>& id) const {
  if (!id) return std::nullopt;
  for (const tabletop::SpawnArea& area : *_areas.value()) {
    if (area.id() == *id) return area;
  }
  return std::nullopt;
}

std::string TableSpawns::labelOf(const tabletop::SpawnArea& area) const {
  const auto& areas = *_areas.value();
  std::size_t position = 0;
  while (position < areas.size() && areas[position].id() != area.id()) ++position;
  return area.label(position);
}

void TableSpawns::rename(const tabletop::SpawnArea& area, const QString& text) {
  const QString trimmed = text.trimmed();
  std::optional<std::string> name;
  if (!trimmed.isEmpty()) name = fitName(trimmed).toStdString();
  if (name == area.name()) return;
  commit(tabletop::SpawnAreaUpdate({area.copyWith({.name = name})}));
}

QString TableSpawns::fitName(const QString& text) {
  if (text.size() <= maxNameLength) return text;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  qsizetype end = 0;
  for (qsizetype next = graphemes.toNextBoundary(); next != -1 && next <= maxNameLength;
       next = graphemes.toNextBoundary()) {
    end = next;
  }
  QString cut = text.left(end);
  while (!cut.isEmpty() && cut.back().isSpace()) cut.chop(1);
  return cut;
}

void TableSpawns::dispose() {
  _following.cancel();
  *_alive = false;
}

void TableSpawns::dropGone() {
  if (_selectedId.value() && !byId(_selectedId.value())) _selectedId.set(std::nullopt);
  if (_highlightId.value() && !byId(_highlightId.value())) _highlightId.set(std::nullopt);
}

}  // namespace app
