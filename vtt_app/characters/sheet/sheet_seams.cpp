#include "vtt_app/characters/sheet/sheet_seams.h"

namespace app::characters {

// None of these parts exists yet; each answers its opener once it does.
SheetBuilderOpener sheetBuilderOpener() { return {}; }
SheetLevelUpOpener sheetLevelUpOpener() { return {}; }
SheetMover sheetMover() { return {}; }
SheetEntryEditorOpener sheetEntryEditorOpener() { return {}; }
SheetFeatureEditorOpener sheetFeatureEditorOpener() { return {}; }
SheetRecentEntries sheetRecentEntries() { return {}; }

}  // namespace app::characters
