#pragma once
// The live table's "Book" and "Journal" panels, filled into the table's book views at start-up (and by tests
// that open real tables).
//
//   TableBookViews views = withBookTabs(tableBookViews());
#include "vtt_app/scenes/table_book_views.h"

namespace app {

// The views with `bookTab` (the GM's Book tab over the table's book state) and `journalTab` (everyone's
// Journal) set.
TableBookViews withBookTabs(TableBookViews views);

}  // namespace app
