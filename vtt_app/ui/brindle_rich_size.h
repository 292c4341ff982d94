#pragma once
// How large a block of rich content is drawn, on the kit's type scale: small in chat cards and sheet
// descriptions (the small body style), medium in side panels and forms (the medium body style), large
// across the full-width book page (the large body style).

namespace app {

enum class BrindleRichSize { large, medium, small };

}  // namespace app
