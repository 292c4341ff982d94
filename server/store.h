#pragma once
// The server's storage: one SQLite file of rows (a kind, an id and a JSON body) in WAL mode. Each write is one
// transaction, on disk (synchronous=FULL) before `write` returns, or rolled back whole. The schema's version is
// the file's user_version. A file that is not a database, is damaged, may not be written, holds another
// program's tables or comes from a newer version is refused at open and left as it was: never repaired or
// made again.
//
//   server::Store store(folder + "/brindle.db");          // throws StoreError naming the file and why
//   std::map<std::string, std::string> rows = store.readAll();
//   store.write({{"campaign/c1", body}}, {"campaign/c0"});  // throws StoreError; nothing changed then
#include <QString>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace server {

// Why the store could not be opened or written, in words for the person running the server.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  // The version of the rows this program writes and reads.
  static constexpr int schemaVersion = 1;

  // Opens the file, making it (and its folder) when it does not exist.
  explicit Store(const QString& path);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Every row, by key ("kind/id").
  std::map<std::string, std::string> readAll() const;
  // The rows put (key and body) and the keys deleted, in one transaction.
  void write(const std::vector<std::pair<std::string, std::string>>& put, const std::vector<std::string>& gone);
  // The file may grow no further than this many pages, as a full disk stops it (tests).
  void limitPages(std::int64_t pages);
  std::int64_t pageCount() const;
  const QString& path() const { return _path; }

 private:
  // Runs one statement that returns nothing; throws with `what` and SQLite's message when it fails.
  void exec(const char* sql, const char* what) const;
  [[noreturn]] void fail(const char* what) const;

  QString _path;
  sqlite3* _db = nullptr;
};

}  // namespace server
