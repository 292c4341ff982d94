#pragma once
// The link that points at a book node, as the editor's "Link to section" writes it into a text:
//
//   base::BookLink link = linkTo(section);   // "area:B3" for an area with a key, else the section's anchor
#include "base/rich_text/book_link.h"
#include "vtt_app/book/book.h"

namespace app {

// "area:" and the key for an area section with a key; the node's anchor otherwise, also for an area
// section whose key is missing or blank, since a link to "area:" alone leads nowhere.
base::BookLink linkTo(const BookNode& node);

}  // namespace app
