/*
 * Looks through a Pack's document for the first thing that would spoil a campaign made from it and
 * answers with one "PACK_FORMAT" problem, or none. localPackDocumentProblem runs up to three
 * passes in a fixed order: names, then the types of other fields, then, for a zip archive, the
 * pictures. A pass starts only when the one before it found nothing, so a Pack with several faults
 * is told about one at a time. The passes change nothing and share only the document, which they
 * read through listAt and fieldAt.
 */
#include "server/local_pack_document_check.h"

#include <QString>
#include <set>
#include <string>

namespace server {

namespace {

// What a problem repeats of a text from the Pack, so a million characters never reach a detail.
constexpr qsizetype kEchoLimit = 80;

// The limit counts UTF-16 code units: a text of 80 comes back unchanged, one of 81 as its first 80
// and an ellipsis.
std::string echo(const std::string& text) {
  const QString whole = QString::fromStdString(text);
  return whole.size() <= kEchoLimit ? text : whole.left(kEchoLimit).toStdString() + "…";
}

// A missing key, a value that is no list and a parent that is no object all read as an empty list,
// so callers loop without checking. Where a wrong type must be refused, the caller checks first,
// as picturesProblem does for "assets". The empty list is static because a reference to it is
// returned.
const base::Json& listAt(const base::Json& object, const char* key) {
  static const base::Json none = base::Json::array();
  if (!object.is_object()) return none;
  const auto found = object.find(key);
  return found != object.end() && found->is_array() ? *found : none;
}

// Null counts as absent, so optional fields may be either. The pointer leads into `object` and
// lasts no longer than it does.
const base::Json* fieldAt(const base::Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

// Why a name can't be kept; none when it can.
std::optional<std::string> nameProblem(const base::Json& name, bool needed) {
  // The type comes first because get<std::string>() throws on any other type.
  if (!name.is_string()) return std::string("is not a text");
  const QString text = QString::fromStdString(name.get<std::string>());
  // Only this test trims: a needed name of three spaces is empty, but the length below counts the
  // spaces too.
  if (needed && text.trimmed().isEmpty()) return std::string("is empty");
  // 200 units pass, 201 are refused.
  if (text.size() > localPackNameLimit) return "is over " + std::to_string(localPackNameLimit) + " characters";
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return std::string("holds a control character");
  }
  return std::nullopt;
}

// Returns an optional rather than the bare problem, so a pass can return it directly or pair it
// with std::nullopt in one conditional.
std::optional<LocalPackProblem> format(std::string detail) { return LocalPackProblem{"PACK_FORMAT", std::move(detail)}; }

// Scenes are plain texts in their list and need a name; the other lists hold objects whose name
// field may be missing, null or empty. Scenes are counted from 1, so a number in second place
// gives "Scene 2's name is not a text."
std::optional<LocalPackProblem> namesProblem(const base::Json& document) {
  std::size_t index = 0;
  for (const base::Json& scene : listAt(document, "scenes")) {
    ++index;
    if (const auto why = nameProblem(scene, true)) return format("Scene " + std::to_string(index) + "'s name " + *why + ".");
  }
  const struct {
    const char* list;
    const char* field;
    const char* what;
  } named[] = {{"entries", "name", "An entry's name"},          {"handouts", "title", "A handout's title"},
               {"tables", "name", "A table's name"},            {"tableImages", "name", "A table picture's name"},
               {"assets", "name", "A picture's name"}};
  for (const auto& each : named) {
    for (const base::Json& item : listAt(document, each.list)) {
      const base::Json* name = fieldAt(item, each.field);
      if (!name) continue;
      if (const auto why = nameProblem(*name, false)) return format(std::string(each.what) + " " + *why + ".");
    }
  }
  return std::nullopt;
}

enum class FieldType { text, boolean, number };

bool hasType(const base::Json& value, FieldType type) {
  switch (type) {
    case FieldType::text:
      return value.is_string();
    case FieldType::boolean:
      return value.is_boolean();
    case FieldType::number:
      return value.is_number();
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return false;
}

const char* typeName(FieldType type) {
  switch (type) {
    case FieldType::text:
      return "a text";
    case FieldType::boolean:
      return "true or false";
    case FieldType::number:
      return "a number";
  }
  return "";
}

// The other fields the service reads with a type when it previews a Pack or makes a campaign of it: one of
// another type is refused here rather than failing the work halfway.
std::optional<LocalPackProblem> typesProblem(const base::Json& document) {
  // One row per field, so a new field of the document or of a top-level list needs only a new row
  // here. Anything nested deeper needs its own loop, as table rows have below.
  const struct {
    const char* list;  // none: the document itself
    const char* field;
    FieldType type;
    const char* what;
  } typed[] = {{nullptr, "summary", FieldType::text, "The Pack's summary"},
               {nullptr, "verified", FieldType::boolean, "The Pack's verified mark"},
               {"entries", "kind", FieldType::text, "An entry's kind"},
               {"handouts", "body", FieldType::text, "A handout's text"},
               {"sceneData", "fogEnabled", FieldType::boolean, "A scene's fog setting"},
               {"assets", "kind", FieldType::text, "A picture's kind"},
               {"nonSrd", "kind", FieldType::text, "A listed entry's kind"},
               {"nonSrd", "name", FieldType::text, "A listed entry's name"},
               {"changedSrd", "kind", FieldType::text, "A listed entry's kind"},
               {"changedSrd", "name", FieldType::text, "A listed entry's name"}};
  for (const auto& each : typed) {
    // Passes a missing or null field. An entry whose kind is 5 gives "An entry's kind is not a
    // text."
    const auto check = [&each](const base::Json& object) {
      const base::Json* value = fieldAt(object, each.field);
      return value && !hasType(*value, each.type) ? format(std::string(each.what) + " is not " + typeName(each.type) + ".")
                                                  : std::nullopt;
    };
    if (!each.list) {
      if (auto problem = check(document)) return problem;
      continue;
    }
    for (const base::Json& item : listAt(document, each.list))
      if (auto problem = check(item)) return problem;
  }
  for (const base::Json& table : listAt(document, "tables")) {
    for (const base::Json& row : listAt(table, "rows")) {
      const base::Json* weight = fieldAt(row, "weight");
      const base::Json* text = fieldAt(row, "text");
      if (weight && !weight->is_number()) return format("A table row's weight is not a number.");
      if (text && !text->is_string()) return format("A table row's text is not a text.");
    }
  }
  return std::nullopt;
}

// Works in two steps: it gathers the ids of the picture records whose files are all in the
// archive, then requires every id named elsewhere in the document to be among them.
std::optional<LocalPackProblem> picturesProblem(const LocalPackContents& contents) {
  const base::Json& document = contents.document;
  const base::Json* records = fieldAt(document, "assets");
  // Needed before listAt, which would read a wrong type as no pictures at all.
  if (records && !records->is_array()) return format("The Pack's pictures are not a list.");
  std::set<std::string> held;
  for (const base::Json& record : listAt(document, "assets")) {
    const base::Json* id = fieldAt(record, "id");
    // The id becomes one folder name in an entry path. The extra search for "/" is needed because
    // an entry name may have several segments: "a1" passes, "a/b" does not.
    if (!id || !id->is_string() || !localPackEntryNameSafe(QString::fromStdString(id->get<std::string>())) ||
        id->get<std::string>().find('/') != std::string::npos)
      return format("A picture of the Pack has no plain id.");
    const std::string name = id->get<std::string>();
    const base::Json* files = fieldAt(record, "files");
    if (!files || !files->is_array()) return format("The Pack's picture " + echo(name) + " lists no files.");
    for (const base::Json& path : *files) {
      if (!path.is_string()) return format("The Pack's picture " + echo(name) + " lists a file that is not a text.");
      // Id "a1" with file "image" looks for the entry "assets/a1/image". The name is only compared
      // with the entries already read.
      const QString entry = QStringLiteral("assets/") + QString::fromStdString(name) + QLatin1Char('/') +
                            QString::fromStdString(path.get<std::string>());
      if (!contents.files.contains(entry))
        return format("The Pack names a picture file it doesn't hold: " + echo(entry.toStdString()) + ".");
    }
    held.insert(name);
  }
  // The walk can't be stopped from inside, so the visitor keeps the first problem and ignores the
  // ids after it.
  std::optional<LocalPackProblem> problem;
  forEachNamedPicture(document, [&](const base::Json& id) {
    if (problem) return;
    if (!id.is_string()) {
      problem = format("The Pack names a picture by something that is not a text.");
    } else if (!held.count(id.get<std::string>())) {
      problem = format("The Pack names a picture it doesn't hold: " + echo(id.get<std::string>()) + ".");
    }
  });
  return problem;
}

}  // namespace

std::optional<LocalPackProblem> localPackDocumentProblem(const LocalPackContents& contents) {
  if (std::optional<LocalPackProblem> names = namesProblem(contents.document)) return names;
  if (std::optional<LocalPackProblem> types = typesProblem(contents.document)) return types;
  // Without an archive there are no entries to compare with, so a record that lists a file would
  // be refused here.
  if (contents.archive) return picturesProblem(contents);
  return std::nullopt;
}

}  // namespace server
