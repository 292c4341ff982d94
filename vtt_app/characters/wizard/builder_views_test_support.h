/*
 * Builds content entries from JSON text and puts a view into a real window for the tests. The
 * entries refer to one another: the subclasses name the fighter's id as parent, and the sage names
 * a feat, one of its options and two items. `builderLibrary` gathers a matching set, so a change
 * to an id, key or name here has to be made on both sides of such a reference. BuilderViewWindow
 * then shows the view under test and finds its parts by object name.
 */
#pragma once
// What the builder views' tests share: library entries written inline and a themed window that shows one
// view at a size and saves its snapshot for review.
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace app::characters::builder_test {

using rules::sheet_test::entryOf;

// A fighter: Strength and Dexterity (`all` as given), two skills from `skills`, a table with a column of
// ten values and the stored proficiency bonus column.
inline rules::ContentEntry fighterEntry(bool all = false, const char* skills = R"(["ATHLETICS","PERCEPTION"])",
                                        int skillCount = 2, const char* source = "SRD_5_2") {
  // `skills` is spliced in as raw JSON, so it must be a complete array. The defaults give
  // "choose":2,"from":["ATHLETICS","PERCEPTION"]. Some features lack levels and Extra Attack lacks
  // a description, which gives views those gaps to handle.
  const std::string data = std::string(R"({"description":"A master of martial combat.","hitDie":10,
    "primaryAbility":{"abilities":["STR","DEX"],"all":)") + (all ? "true" : "false") + R"(},
    "savingThrows":["STR","CON"],"skills":{"choose":)" + std::to_string(skillCount) + R"(,"from":)" + skills + R"(},
    "armor":["Light","Medium","Heavy","Shields"],"weapons":["Simple","Martial"],"subclassLevel":3,
    "table":[{"name":"Proficiency Bonus","values":["+2"]},
             {"name":"Second Wind","values":["2","2","2","3","3","3","3","3","3","4"]}],
    "features":[{"key":"fighting-style","name":"Fighting Style","levels":[1],"description":"Pick a style."},
                {"key":"second-wind","name":"Second Wind","description":"Regain hit points."},
                {"key":"action-surge","name":"Action Surge","levels":[2,17],"description":"One more action."},
                {"key":"extra-attack","name":"Extra Attack","levels":[5]}]})";
  // `data` is a named string because the pointer from c_str is valid only while it lives.
  return entryOf("CLASS", "fighter-id", "Fighter", data.c_str(), source);
}

// The contrast to the fighter: a full caster on Intelligence, no skills to choose and no table. It
// names a subclass level, yet no subclass in `builderLibrary` has it as parent.
inline rules::ContentEntry wizardEntry() {
  return entryOf("CLASS", "wizard-id", "Wizard", R"({"description":"A scholar of magic.","hitDie":6,
    "primaryAbility":{"abilities":["INT"]},"savingThrows":["INT","WIS"],"skills":{"choose":0},
    "spellcasting":{"progression":"FULL","ability":"INT"},"subclassLevel":3,
    "features":[{"key":"spellcasting","name":"Spellcasting","description":"You cast spells."}]})", "SRD_5_2");
}

// Written as a whole record because it needs a parentId, which the `entryOf` calls here do not
// pass. The features stand out of level order, 15 before 3 and then one without levels, so a view
// cannot pass off the stored order as sorted. Another `parent` moves the subclass to a different
// class.
inline rules::ContentEntry champion(const char* parent = "fighter-id") {
  base::Json object = {{"id", "champion-id"}, {"source", "SRD_5_2"}, {"kind", "SUBCLASS"}, {"key", "champion"},
                       {"name", "Champion"},  {"parentId", parent},
                       {"data", base::Json::parse(R"({"description":"Raw physical power.",
    "table":[{"name":"Crit Range","values":["20","20","19"]}],
    "features":[{"key":"superior","name":"Superior Critical","levels":[15]},
                {"key":"improved","name":"Improved Critical","levels":[3],"description":"Crit on 19."},
                {"key":"plain","name":"Remarkable Athlete"}]})")}};
  return rules::ContentEntry::fromJson(object);
}

// The sparse case: a custom subclass with one-third spellcasting and neither description, features
// nor table.
inline rules::ContentEntry knightEntry() {
  base::Json object = {{"id", "knight-id"}, {"source", "CUSTOM"}, {"kind", "SUBCLASS"}, {"key", "knight"},
                       {"name", "Knight"},  {"parentId", "fighter-id"},
                       {"data", base::Json::parse(R"({"spellcasting":{"progression":"THIRD","ability":"INT"}})")}};
  return rules::ContentEntry::fromJson(object);
}

// An elf: Medium or Small, a trait with a choice of lineage, one from level 3 and one without levels.
inline rules::ContentEntry elfEntry() {
  // Lineage asks for one of three options. Trance has a level but no description, while Darkvision
  // has a description but no levels.
  return entryOf("SPECIES", "elf-id", "Elf", R"({"description":"People of the fey wilds.","creatureType":"Humanoid",
    "sizes":["SMALL","MEDIUM"],"sizeDescription":"About 4 to 6 feet tall.","speed":30,
    "traits":[{"key":"darkvision","name":"Darkvision","description":"You see in the dark."},
              {"key":"lineage","name":"Elven Lineage","description":"Pick a lineage.",
               "choice":{"count":{"type":"fixed","value":1},"options":[
                 {"key":"drow","name":"Drow","description":"Darkvision to 120 feet."},
                 {"key":"high-elf","name":"High Elf","description":"A wizard cantrip."},
                 {"key":"wood-elf","name":"Wood Elf","description":"Speed 35."}]}},
              {"key":"trance","name":"Trance","levels":[1]},
              {"key":"keen","name":"Keen Senses","levels":[3],"description":"Perception."}]})", "SRD_5_2");
}

// A feat whose single benefit needs no choice, so it can be shown without a pick.
inline rules::ContentEntry alertFeat() {
  return entryOf("FEAT", "alert-id", "Alert", R"({"category":"ORIGIN","description":"Always on watch.",
    "benefits":[{"key":"initiative","name":"Initiative Proficiency","description":"Add your bonus."}]})", "SRD_5_2");
}

// The feat with a choice inside a benefit. The sage's default names this feat and its "wizard"
// option, so renaming either breaks that pair.
inline rules::ContentEntry magicInitiate() {
  return entryOf("FEAT", "magic-initiate-id", "Magic Initiate", R"({"category":"ORIGIN","description":"Learn magic.",
    "benefits":[{"key":"list","name":"Spell List","choice":{"count":{"type":"fixed","value":1},"options":[
      {"key":"cleric","name":"Cleric"},{"key":"wizard","name":"Wizard"}]}}]})", "SRD_5_2");
}

// `feat` replaces a whole JSON value and may be an object, whereas `equipment` lands between
// quotes and must already be escaped. Package A holds a quarterstaff, two robes and 8 gold;
// package B is 50 gold alone.
inline rules::ContentEntry sageEntry(const char* feat = R"({"key":"magic-initiate","choice":"wizard"})",
                                     const char* equipment = "") {
  const std::string data = std::string(R"({"description":"Years of study.","abilityScores":["CON","INT","WIS"],
    "feat":)") + feat + R"(,"skills":["ARCANA","HISTORY"],"tools":["Calligrapher's Supplies"],"equipment":")" +
                           equipment + R"(","startingPackages":[
      {"label":"A","items":[{"item":"quarterstaff"},{"item":"robe","quantity":2}],"gold":8},
      {"label":"B","gold":50}]})";
  return entryOf("BACKGROUND", "sage-id", "Sage", data.c_str(), "SRD_5_2");
}

// The smallest entry with a name. It serves as starting equipment and, in a feat list, as an entry
// that is no feat.
inline rules::ContentEntry itemEntry(const std::string& id, const std::string& name) {
  return entryOf("ITEM", id, name, R"({"category":"GEAR"})", "SRD_5_2");
}

// Uses the defaults throughout and builds a new library on each call, so tests share no state. A
// test that needs a variant entry has to assemble its own list.
inline rules::ContentLibrary builderLibrary() {
  return rules::ContentLibrary({fighterEntry(), wizardEntry(), champion(), knightEntry(), elfEntry(), alertFeat(),
                                magicInitiate(), sageEntry(), itemEntry("quarterstaff-id", "Quarterstaff"),
                                itemEntry("robe-id", "Robe")});
}

// Shows a view alone as the page of a kit window of the given size (menus and selects open there).
class BuilderViewWindow {
 public:
  // The layout makes the page the parent of `view`, so the window owns it and the caller must not
  // delete it. The margins take 32 pixels from each direction, leaving at most 768 of an 800 pixel
  // width.
  explicit BuilderViewWindow(QWidget* view, QSize size = {760, 900}) : _kit(size, ReduceMotion::on) {
    auto page = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(page.get());
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(view);
    _kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
    // Runs the event loop briefly so that the pushed page is laid out before a test asks for sizes
    // or focus.
    QTest::qWait(20);
  }

  QWidget& window() { return _kit.window(); }
  // Gives null when no widget has both the name and the type T, so tests check the pointer before
  // using it.
  template <class T = QWidget>
  T* keyed(const QString& key) {
    return _kit.window().findChild<T*>(key);
  }
  // Saves the window under `name` when snapshots are on.
  void snapshot(const QString& name) {
    // The wait also outlasts the 200 ms highlight fade of the choice rows.
    QTest::qWait(250);  // fades and layouts settle
    testing_support::saveSnapshot(_kit.window(), name);
  }

 private:
  KitTestWindow _kit;
};

}  // namespace app::characters::builder_test
