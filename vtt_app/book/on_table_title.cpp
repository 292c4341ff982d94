/*
 * Picks the name shown for a record on the table, from its own title or by its source's kind.
 */
#include "vtt_app/book/on_table_title.h"

#include "vtt_app/app/untitled_handout.h"

namespace app {

QString onTableTitleOf(const protocol::OnTableDto& record) {
  if (!record.title().empty()) return QString::fromStdString(record.title());
  switch (record.source().kind()) {
    case protocol::TableSourceKind::handout:
      return QString::fromLatin1(untitledHandout);
    case protocol::TableSourceKind::block:
      return QStringLiteral("Untitled section");
    // Leaves the switch for the last return, which also serves a kind value that matches no case.
    case protocol::TableSourceKind::image:
      break;
  }
  return QStringLiteral("Untitled picture");
}

}  // namespace app
