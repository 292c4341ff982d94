/*
 * Keeps rows of text in one SQLite file. The constructor moves from cheap file checks to the
 * version, health and tables inside, and sets the file up only when those pass; a refusal throws
 * `StoreError`. `readAll` joins kind and id into one key and `write` splits keys the same way,
 * both on the single connection in `_db`. These two and `exec` report failures through `fail`,
 * which adds SQLite's own message.
 */
#include "server/store.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace server {

namespace {

std::string storeText(const QString& text) { return text.toStdString(); }

// A statement that ends with its scope.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { _ok = sqlite3_prepare_v2(db, sql, -1, &_statement, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(_statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return _ok; }
  sqlite3_stmt* get() const { return _statement; }
  bool bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may end before the
    // statement runs.
    return sqlite3_bind_text(_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
  }
  // Runs a statement that returns no rows; true when it was done.
  bool run() {
    const bool done = sqlite3_step(_statement) == SQLITE_DONE;
    sqlite3_reset(_statement);
    sqlite3_clear_bindings(_statement);
    return done;
  }

 private:
  sqlite3_stmt* _statement = nullptr;
  bool _ok = false;
};

// The first column of the first row of a query as text; empty when there is none.
std::string storeFirst(sqlite3* db, const char* sql, int* code) {
  Statement statement(db, sql);
  if (!statement.ok()) {
    *code = sqlite3_errcode(db);
    return {};
  }
  const int step = sqlite3_step(statement.get());
  *code = step == SQLITE_ROW || step == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
  if (step != SQLITE_ROW) return {};
  // The text belongs to the statement; the returned std::string is built before the destructor
  // finalizes it.
  const unsigned char* text = sqlite3_column_text(statement.get(), 0);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

}  // namespace

Store::Store(const QString& path) : _path(path) {
  const QFileInfo info(path);
  const std::string name = storeText(QDir::toNativeSeparators(info.absoluteFilePath()));
  // A constructor that throws never runs the destructor, so the handle is closed here. `reason` is
  // a finished string by then, so callers can build it from sqlite3_errmsg.
  const auto refuse = [&](const std::string& reason) {
    if (_db) sqlite3_close_v2(std::exchange(_db, nullptr));
    throw StoreError("The data file " + name + " " + reason);
  };
  const bool existed = info.exists();
  if (existed) {
    if (!info.isFile()) refuse("is not a file.");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) refuse("may not be read by this process.");
    const QByteArray head = file.read(16);
    // An empty file passes: SQLite reads it as a database with version 0 and no tables, so it is
    // set up like a new one. The length 16 takes in the header's closing zero byte.
    if (!head.isEmpty() && head != QByteArray("SQLite format 3\0", 16)) refuse("is not a database.");
    if (!info.isWritable()) refuse("may not be written by this process (it is read-only).");
    // WAL mode keeps its -wal and -shm files beside the database, so the folder has to be writable
    // too.
    if (!QFileInfo(info.absolutePath()).isWritable())
      refuse("cannot be written: its folder may not be written by this process.");
  } else if (!QDir().mkpath(info.absolutePath())) {
    refuse("cannot be made: its folder cannot be made.");
  }
  // Without SQLITE_OPEN_CREATE, a file that vanishes after the check above makes the open fail
  // instead of coming back empty. SQLITE_OPEN_NOMUTEX means two threads must not use one Store at
  // the same time.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (existed ? 0 : SQLITE_OPEN_CREATE);
  if (sqlite3_open_v2(storeText(path).c_str(), &_db, flags, nullptr) != SQLITE_OK)
    refuse(std::string("cannot be opened: ") + (_db ? sqlite3_errmsg(_db) : "out of memory") + ".");
  // Primary codes only, since the checks below compare with SQLITE_NOTADB and SQLITE_CORRUPT
  // themselves.
  sqlite3_extended_result_codes(_db, 0);
  if (sqlite3_db_readonly(_db, "main") == 1) refuse("may not be written by this process (it is read-only).");

  // Nothing below writes until the file is known to be ours, whole and of a version this program reads.
  int code = SQLITE_OK;
  const std::string version = storeFirst(_db, "PRAGMA user_version", &code);
  if (code == SQLITE_NOTADB) refuse("is not a database.");
  if (code == SQLITE_CORRUPT) refuse("is damaged.");
  if (code != SQLITE_OK) refuse(std::string("cannot be read: ") + sqlite3_errmsg(_db) + ".");
  const int found = std::atoi(version.c_str());
  if (found > schemaVersion) {
    refuse("was written by a newer version of the server (data version " + std::to_string(found) +
           "; this one knows up to " + std::to_string(schemaVersion) + "). Start the newer version on it.");
  }
  // quick_check reads through the whole file, so opening takes longer as it grows. Its first row
  // is "ok" or the first problem found.
  const std::string check = storeFirst(_db, "PRAGMA quick_check", &code);
  if (code == SQLITE_NOTADB) refuse("is not a database.");
  if (code != SQLITE_OK || check != "ok") refuse("is damaged (" + (check.empty() ? std::string(sqlite3_errmsg(_db)) : check) + ").");
  const std::string tables = storeFirst(_db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", &code);
  const std::string ours =
      storeFirst(_db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'rows'", &code);
  if (code != SQLITE_OK) refuse(std::string("cannot be read: ") + sqlite3_errmsg(_db) + ".");
  // Version 0 is SQLite's default, so tables in a file at 0 belong to something else; above 0 the
  // `rows` table has to be there.
  if ((found == 0 && tables != "0") || (found > 0 && ours != "1")) refuse("holds no data of this server.");

  if (storeFirst(_db, "PRAGMA journal_mode = WAL", &code) != "wal")
    refuse(std::string("cannot be written ahead: ") + sqlite3_errmsg(_db) + ".");
  exec("PRAGMA synchronous = FULL", "cannot be set up");
  sqlite3_busy_timeout(_db, 5000);
  if (found == 0) {
    // Table and version are committed together, so after a crash in between the next open finds
    // version 0 and no tables and starts the setup again.
    exec("BEGIN IMMEDIATE", "cannot be set up");
    try {
      exec("CREATE TABLE rows (kind TEXT NOT NULL, id TEXT NOT NULL, body TEXT NOT NULL, PRIMARY KEY (kind, id)) WITHOUT ROWID",
           "cannot be set up");
      exec(("PRAGMA user_version = " + std::to_string(schemaVersion)).c_str(), "cannot be set up");
      exec("COMMIT", "cannot be set up");
    } catch (const StoreError&) {
      sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close_v2(std::exchange(_db, nullptr));
      throw;
    }
  }
}

Store::~Store() {
  if (_db) sqlite3_close_v2(_db);
}

void Store::exec(const char* sql, const char* what) const {
  if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(what);
}

// Uses the connection's latest error, so it has to come before another call on `_db`, such as the
// ROLLBACK in a catch block.
void Store::fail(const char* what) const {
  throw StoreError("The data file " + storeText(QDir::toNativeSeparators(QFileInfo(_path).absoluteFilePath())) + " " +
                   what + ": " + sqlite3_errmsg(_db) + ".");
}

std::map<std::string, std::string> Store::readAll() const {
  std::map<std::string, std::string> rows;
  Statement statement(_db, "SELECT kind, id, body FROM rows");
  if (!statement.ok()) fail("cannot be read");
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
    const auto column = [&](int index) {
      const unsigned char* text = sqlite3_column_text(statement.get(), index);
      return std::string(text ? reinterpret_cast<const char*>(text) : "",
                         static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), index)));
    };
    rows.emplace(column(0) + '/' + column(1), column(2));
  }
  // The loop also ends on an error; without this check a partly read map would pass as the whole.
  if (step != SQLITE_DONE) fail("cannot be read");
  return rows;
}

void Store::write(const std::vector<std::pair<std::string, std::string>>& put, const std::vector<std::string>& gone) {
  if (put.empty() && gone.empty()) return;
  // Only the first slash splits: "campaign/a/b" becomes kind "campaign" and id "a/b", which
  // `readAll` joins to the same key. A key without a slash gets an empty id.
  const auto split = [](const std::string& key) {
    const std::size_t slash = key.find('/');
    return slash == std::string::npos ? std::pair(key, std::string()) : std::pair(key.substr(0, slash), key.substr(slash + 1));
  };
  exec("BEGIN IMMEDIATE", "cannot be written");
  try {
    Statement insert(_db, "INSERT OR REPLACE INTO rows (kind, id, body) VALUES (?, ?, ?)");
    Statement remove(_db, "DELETE FROM rows WHERE kind = ? AND id = ?");
    if (!insert.ok() || !remove.ok()) fail("cannot be written");
    for (const auto& [key, body] : put) {
      const auto [kind, id] = split(key);
      if (!insert.bind(1, kind) || !insert.bind(2, id) || !insert.bind(3, body) || !insert.run()) fail("cannot be written");
    }
    // Deletes come after puts, so a key in both lists ends up gone. Deleting a key that has no row
    // still finishes with SQLITE_DONE and is no error.
    for (const std::string& key : gone) {
      const auto [kind, id] = split(key);
      if (!remove.bind(1, kind) || !remove.bind(2, id) || !remove.run()) fail("cannot be written");
    }
    exec("COMMIT", "cannot be written");
  } catch (const StoreError&) {
    // A failed statement may have ended the transaction already; what is left of it goes.
    sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void Store::limitPages(std::int64_t pages) {
  exec(("PRAGMA max_page_count = " + std::to_string(pages)).c_str(), "cannot be limited");
}

std::int64_t Store::pageCount() const {
  int code = SQLITE_OK;
  return std::atoll(storeFirst(_db, "PRAGMA page_count", &code).c_str());
}

}  // namespace server
