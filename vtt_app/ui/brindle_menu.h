#pragma once
// The kit's drop-down menus. `BrindleMenuAnchor` is the engine behind every menu: it shows the menu in the
// overlay beside an anchor widget built by its owner, places it inside the window, runs the open and close
// motion, and closes it on a pick, Esc, Tab, a press outside the anchor and the menu, a change of the
// window's size or pixel ratio, or a scroll of the area that holds the anchor. The menu (`BrindleMenuList`)
// lists items, headings and dividers, highlights one item by pointer or keyboard, moves with the arrow keys,
// Home and End, jumps by type-ahead, and above `BrindleMenuStyle::filteredAbove` items shows a filter field.
// Rows are painted, not widgets (`BrindleMenuRows`), so a menu of thousands of items opens and filters at
// once.
//
//   auto* anchor = new BrindleMenuAnchor(button, {BrindleMenuItem{.value = "rename", .label = "Rename"}});
//   anchor->setOnSelected([this](const QVariant& value) { ... });
//   button->setOnTap([anchor] { anchor->toggle(); });
//
// `BrindleMenuButton` is the ready-made icon or text button that opens such a menu; `BrindlePressable` the
// light padded pressable it and the select are made of. `BrindleMenuSurface` is the menu's frame and motion,
// and `BrindleAnchoredSurface` its life beside the anchor, which the popover shares.
#include "vtt_app/ui/brindle_anchored_surface.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_menu_entry.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_menu_placement.h"
#include "vtt_app/ui/brindle_menu_style.h"
#include "vtt_app/ui/brindle_menu_surface.h"
#include "vtt_app/ui/brindle_pressable.h"
