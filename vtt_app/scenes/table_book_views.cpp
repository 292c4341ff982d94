#include "vtt_app/scenes/table_book_views.h"

namespace app {

// The reader, the editor, the two tab panels and the handout dialog are not built yet: each answers none.
TableBookViews tableBookViews() { return {}; }

}  // namespace app
