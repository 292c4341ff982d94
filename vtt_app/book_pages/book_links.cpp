/*
 * Tests the area key trimmed for blankness but writes it into the link untrimmed; a chapter's key
 * is ignored.
 */
#include "vtt_app/book_pages/book_links.h"

namespace app {

base::BookLink linkTo(const BookNode& node) {
  const std::optional<QString>& key = node.areaKey();
  if (!node.isChapter() && node.sectionKind() == SectionKind::area && key && !key->trimmed().isEmpty())
    return base::BookLink("area:" + key->toStdString());
  return base::BookLink(node.anchor().toStdString());
}

}  // namespace app
