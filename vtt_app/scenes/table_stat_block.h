#pragma once
// The live table's stat blocks as the combat area draws them: a table stat block made into the dock's
// inputs, and the dock (or floating body) itself, which `tableCharacterViewsProvider` gives by default.
//
//   QWidget* dock = tableStatBlockDock(block);   // none when the block has no container
#include "vtt_app/combat/stat_block_dock.h"
#include "vtt_app/scenes/table_character_views.h"

namespace app {

StatBlockDockFields statBlockDockFieldsOf(const TableStatBlock& block);

}  // namespace app
