/*
 * Stores a reader per entry and runs the readers in `collect`, afresh on each call, so no text is
 * cached.
 */
#include "vtt_app/ui/licence_registry.h"

#include <QFile>

namespace app {

LicenceRegistry& LicenceRegistry::shared() {
  static LicenceRegistry registry;
  return registry;
}

void LicenceRegistry::add(QStringList packages, std::function<std::optional<QString>()> read) {
  _entries.push_back(Entry{std::move(packages), std::move(read)});
}

void LicenceRegistry::addFile(QStringList packages, QString path) {
  // The path is moved into the closure, which outlives this call.
  add(std::move(packages), [path = std::move(path)]() -> std::optional<QString> {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
  });
}

std::vector<Licence> LicenceRegistry::collect() const {
  std::vector<Licence> licences;
  for (const Entry& entry : _entries) {
    // An entry without a reader counts as unreadable, but an empty text is still listed.
    if (std::optional<QString> text = entry.read ? entry.read() : std::nullopt) {
      licences.push_back(Licence{entry.packages, std::move(*text)});
    }
  }
  return licences;
}

}  // namespace app
