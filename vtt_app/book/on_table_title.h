#pragma once
// How the table names what is on it: the record's title, else the untitled word of its source's kind, so
// "On the table: " is never left without a name.
//
//   chip.setText(onTableTitleOf(record));   // "Untitled handout" for a handout without a title
#include <QString>

#include "vtt_protocol/table_show.h"

namespace app {

// The title; when it is empty, "Untitled handout" for a handout, "Untitled section" for a book picture and
// "Untitled picture" for a table picture.
QString onTableTitleOf(const protocol::OnTableDto& record);

}  // namespace app
