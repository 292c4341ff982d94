#pragma once
// How large a block of rich content is drawn: in a side panel or card (normal), or across the full-width
// book page (large).

namespace app {

enum class BrindleRichSize { normal, large };

}  // namespace app
