/*
 * Packs a JSON document and named files into a zip archive and unpacks one again. The writer
 * stores everything uncompressed under a fixed date, so the same input gives the same bytes. The
 * reader also takes deflated entries and works in two passes: it checks the whole directory
 * against name, size and range limits, then extracts each file and compares its checksum. The
 * first check that fails fills in the problem and returns no contents, so a caller never gets half
 * an archive.
 */
#include "server/local_pack_archive.h"

#include <zlib.h>

#include <QStringList>
#include <set>
#include <vector>

namespace server {

namespace {

// Zip signatures as read32() returns them; in the file 0x04034b50 stands as the bytes 50 4B 03 04.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint16_t kUtf8Names = 0x0800;
const QString kDocumentName = QStringLiteral("pack.json");

void put16(QByteArray& out, std::uint32_t value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>((value >> 8) & 0xFF));
}

void put32(QByteArray& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

std::uint32_t crcOf(const QByteArray& bytes) {
  return static_cast<std::uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uInt>(bytes.size())));
}

// Little-endian numbers at `at`, none past the end.
std::optional<std::uint32_t> read16(const QByteArray& bytes, std::int64_t at) {
  if (at < 0 || at + 2 > bytes.size()) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
  return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
}

// None when either half lies past the end. None is unequal to every signature, so comparing with
// one also covers a file that is too short.
std::optional<std::uint32_t> read32(const QByteArray& bytes, std::int64_t at) {
  const auto low = read16(bytes, at);
  const auto high = read16(bytes, at + 2);
  if (!low || !high) return std::nullopt;
  return *low | (*high << 16);
}

// The reader reports longer as PACK_UNSAFE and damaged as PACK_FORMAT, so the two must stay apart.
enum class Inflated { whole, longer, damaged };

// A raw deflate stream that must give exactly `length` bytes; the output never grows past `length`, so a
// stream that would expand further stops there as `longer`.
Inflated inflated(const char* data, std::int64_t size, std::int64_t length, QByteArray& out) {
  out = QByteArray(static_cast<qsizetype>(length), Qt::Uninitialized);
  z_stream stream{};
  // Negative window bits mean raw deflate, as zip entries carry no zlib header or trailer.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return Inflated::damaged;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(length);
  int status = inflate(&stream, Z_FINISH);
  Inflated result = Inflated::damaged;
  // A stream that ends early is damaged: with length 100 and an end after 90 bytes, total_out is
  // 90, and the branch below is skipped too, since 10 bytes of room are left.
  if (status == Z_STREAM_END && stream.total_out == static_cast<uLong>(length)) {
    result = Inflated::whole;
  } else if (stream.avail_out == 0 && (status == Z_OK || status == Z_BUF_ERROR)) {
    // The buffer is full and the stream goes on: one more byte tells a longer file from a damaged one.
    char probe = 0;
    stream.next_out = reinterpret_cast<Bytef*>(&probe);
    stream.avail_out = 1;
    status = inflate(&stream, Z_FINISH);
    if (stream.avail_out == 0) {
      result = Inflated::longer;
    } else if (status == Z_STREAM_END && stream.total_out == static_cast<uLong>(length)) {
      result = Inflated::whole;  // the buffer was full with only the stream's end left to read
    }
  }
  // Reached on every path after a successful init, so the stream's state is freed whatever the
  // result.
  inflateEnd(&stream);
  return result;
}

// One file as the archive's directory gives it.
struct DirectoryEntry {
  QString name;
  std::uint32_t method = 0;
  std::uint32_t crc = 0;
  std::int64_t packed = 0;
  std::int64_t length = 0;
  std::int64_t dataAt = 0;
};

}  // namespace

// Accepts relative paths with forward slashes: maps/a.png passes, while /a.png, maps/../a.png,
// maps//a.png and maps/ fail.
bool localPackEntryNameSafe(const QString& name) {
  if (name.isEmpty() || name.size() > 1024 || name.startsWith(QLatin1Char('/'))) return false;
  for (const QChar c : name) {
    // Windows also reads a backslash as a separator and a colon as part of a drive, which the
    // split on / below wouldn't notice.
    if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20) return false;
  }
  const QStringList segments = name.split(QLatin1Char('/'));
  for (const QString& segment : segments) {
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) return false;
  }
  return true;
}

QByteArray localPackArchive(const base::Json& document, const std::map<QString, QByteArray>& files) {
  std::vector<std::pair<QByteArray, const QByteArray*>> entries;
  const QByteArray text = QByteArray::fromStdString(document.dump());
  entries.emplace_back(kDocumentName.toUtf8(), &text);
  for (const auto& [name, bytes] : files) entries.emplace_back(name.toUtf8(), &bytes);
  QByteArray out;
  QByteArray central;
  for (const auto& [name, bytes] : entries) {
    // Taken before the local header is appended, as the directory must point at that header.
    const auto offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crcOf(*bytes);
    const auto size = static_cast<std::uint32_t>(bytes->size());
    put32(out, kLocalHeader);
    put16(out, 20);
    put16(out, kUtf8Names);
    put16(out, 0);     // stored
    put16(out, 0);     // time
    put16(out, 0x21);  // 1 January 1980
    put32(out, crc);
    put32(out, size);
    put32(out, size);
    put16(out, static_cast<std::uint32_t>(name.size()));
    put16(out, 0);
    out += name;
    out += *bytes;
    put32(central, kCentralHeader);
    put16(central, 20);
    put16(central, 20);
    put16(central, kUtf8Names);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, size);
    put32(central, size);
    put16(central, static_cast<std::uint32_t>(name.size()));
    put16(central, 0);  // extra
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, offset);
    central += name;
  }
  const auto centralAt = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, kEndRecord);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, centralAt);
  // No comment, so the end record is the last 22 bytes and the reader finds it at its first try.
  put16(out, 0);
  return out;
}

std::optional<LocalPackContents> readLocalPackArchive(const QByteArray& file, LocalPackProblem& problem) {
  const auto refuse = [&problem](const char* code, std::string detail) -> std::optional<LocalPackContents> {
    problem = {code, std::move(detail)};
    return std::nullopt;
  };
  const auto damaged = [&refuse] { return refuse("PACK_FORMAT", "The archive's directory is damaged."); };
  const auto unsafe = [&refuse](std::string detail) { return refuse("PACK_UNSAFE", std::move(detail)); };
  // The end record sits in the last 22 bytes and a comment of at most 65,535 bytes.
  std::int64_t end = -1;
  // Runs backwards from the last place the 22-byte record fits, so the signature nearest the end
  // wins. A 100-byte file starts at 78; one under 22 bytes skips the loop.
  for (std::int64_t at = file.size() - 22; at >= 0 && at >= file.size() - 22 - 65535; --at) {
    if (read32(file, at) == kEndRecord) {
      end = at;
      break;
    }
  }
  if (end < 0) {
    if (read32(file, 0) == kLocalHeader) return refuse("PACK_FORMAT", "The archive is cut short: its directory is missing.");
    return refuse("PACK_FORMAT", "The file is not a zip archive.");
  }
  const std::int64_t count = read16(file, end + 10).value_or(0);
  const std::int64_t centralSize = read32(file, end + 12).value_or(0);
  const std::int64_t centralAt = read32(file, end + 16).value_or(0);
  if (count > localPackEntryCount) return unsafe("The archive holds too many files.");
  // The sum is 64-bit, so two large 32-bit fields can't wrap past the test.
  if (centralAt + centralSize > end) return damaged();

  // The whole directory first: names, lengths and expansions are checked before any file is read.
  std::vector<DirectoryEntry> entries;
  std::set<QString> names;
  std::int64_t total = 0;
  std::int64_t at = centralAt;
  for (std::int64_t index = 0; index < count; ++index) {
    if (read32(file, at) != kCentralHeader) return damaged();
    const auto method = read16(file, at + 10);
    const auto crc = read32(file, at + 16);
    const auto packed = read32(file, at + 20);
    const auto length = read32(file, at + 24);
    const auto nameLength = read16(file, at + 28);
    const auto extraLength = read16(file, at + 30);
    const auto commentLength = read16(file, at + 32);
    const auto localAt = read32(file, at + 42);
    if (!method || !crc || !packed || !length || !nameLength || !extraLength || !commentLength || !localAt ||
        at + 46 + *nameLength > end)
      return damaged();
    const QString name = QString::fromUtf8(file.mid(at + 46, *nameLength));
    // Moves on before the folder test, so that its continue doesn't read the same record again.
    at += 46 + *nameLength + *extraLength + *commentLength;
    // Folders leave before the name check, which would refuse their trailing slash as an empty
    // segment.
    if (name.endsWith(QLatin1Char('/'))) continue;  // a folder
    if (!localPackEntryNameSafe(name)) return unsafe("The archive names a file outside its folder.");
    if (*length > localPackEntryLimit || *packed > localPackEntryLimit)
      return unsafe("A file in the archive expands past 64 MB.");
    total += *length;
    if (total > localPackTotalLimit) return unsafe("The archive's files expand past 512 MB together.");
    // Multiplied instead of divided, so a packed size of 0 needs no special case: a length above
    // the floor is then refused. The cast keeps the product from wrapping at 32 bits.
    if (*length > localPackRatioFloor && *length > static_cast<std::int64_t>(*packed) * localPackRatioLimit)
      return unsafe("A file in the archive expands over 100 times its packed size.");
    if (*method != 0 && *method != 8) return refuse("PACK_FORMAT", "A file in the archive is packed in a way this service can't read.");
    if (*method == 0 && *packed != *length) return damaged();
    if (!names.insert(name).second) return refuse("PACK_FORMAT", "The archive holds a file twice.");
    // The local header has its own name and extra lengths, and its extra field may differ from the
    // directory's. For pack.json at offset 0 without extra, the data starts at 0 + 30 + 9 + 0 =
    // 39.
    const auto localName = read16(file, static_cast<std::int64_t>(*localAt) + 26);
    const auto localExtra = read16(file, static_cast<std::int64_t>(*localAt) + 28);
    if (read32(file, *localAt) != kLocalHeader || !localName || !localExtra) return damaged();
    const std::int64_t dataAt = static_cast<std::int64_t>(*localAt) + 30 + *localName + *localExtra;
    // Keeps the later reads inside the file and out of the directory.
    if (dataAt + *packed > centralAt) return damaged();
    entries.push_back({name, *method, *crc, *packed, *length, dataAt});
  }

  // Then the files, none growing past the length the directory gave.
  LocalPackContents contents;
  contents.archive = true;
  std::optional<QByteArray> document;
  for (const DirectoryEntry& entry : entries) {
    QByteArray bytes;
    if (entry.method == 0) {
      bytes = file.mid(entry.dataAt, entry.packed);
    } else {
      // The first pass has already checked this range and capped the length that sizes the output
      // buffer.
      const Inflated read = inflated(file.constData() + entry.dataAt, entry.packed, entry.length, bytes);
      if (read == Inflated::longer) return unsafe("A file in the archive expands past the length its directory gives.");
      if (read == Inflated::damaged) return refuse("PACK_FORMAT", "A file in the archive can't be read.");
    }
    if (crcOf(bytes) != entry.crc) return refuse("PACK_FORMAT", "A file in the archive can't be read.");
    // The names set lets through one such entry at most; it goes to document and stays out of
    // files.
    if (entry.name == kDocumentName) {
      document = std::move(bytes);
    } else {
      contents.files.emplace(entry.name, std::move(bytes));
    }
  }
  if (!document) return refuse("PACK_FORMAT", "The archive holds no pack document.");
  // With false the parser throws nothing and gives a discarded value for bad JSON.
  contents.document = base::Json::parse(document->toStdString(), nullptr, false);
  if (contents.document.is_discarded() || !contents.document.is_object())
    return refuse("PACK_FORMAT", "The archive's pack document is not a JSON object.");
  return contents;
}

}  // namespace server
