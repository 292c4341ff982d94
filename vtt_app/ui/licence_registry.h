#pragma once
// The licence registry that the legal page lists: each entry names the packages it covers and reads its
// text only when the licences are collected, so registering costs nothing at start-up.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace app {

struct Licence {
  QStringList packages;
  QString text;  // with its line breaks
};

class LicenceRegistry {
 public:
  // The app's one registry.
  static LicenceRegistry& shared();

  // `read` gives the text, or none when it cannot be read.
  void add(QStringList packages, std::function<std::optional<QString>()> read);
  // A text kept in a file or a resource (":/...").
  void addFile(QStringList packages, QString path);

  // Every licence in the order added; one whose text cannot be read is left out.
  std::vector<Licence> collect() const;

 private:
  struct Entry {
    QStringList packages;
    std::function<std::optional<QString>()> read;
  };
  std::vector<Entry> _entries;
};

}  // namespace app
