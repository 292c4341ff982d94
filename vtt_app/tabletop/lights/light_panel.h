#pragma once
// The GM's light controls outside the table. `LightPanel` (the light tool's drawer; the stand-alone
// table's side column) chooses what new lights are, explains how to place and pick them, edits every field
// of the selected lights and counts the scene's lights; `lightStrip` is the drawer strip's row. Nothing is
// kept: they read the light tool, the game and the scene. A new-light pick makes the light tool active;
// each edit of the selected lights leaves as one `LightUpdate` of the lights it changes (none when it
// changes none), and removing goes through the light tool.
//
//   auto* panel = new LightPanel(game);   // a GM's game
//   auto* strip = new DrawerStrip({.tool = game.lightTool(), .home = select, .controls = lightStrip(game)});
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/subscription.h"
#include "vtt_app/ui/brindle_menu_entry.h"
#include "vtt_app/ui/setting_fields.h"

class QLabel;

namespace app {

class BrindleSelect;
class LightTool;
class TabletopGame;

// A radius as the panel writes it: whole numbers without decimals ("20"), others in their shortest form
// ("7.5").
QString lightFeet(double feet);
// Every preset but "Off" with its radii, then "Magical darkness (15 ft)"; the darkness entry's value is
// `darknessChoice`, a preset's its index.
inline constexpr int darknessChoice = -1;
std::vector<BrindleMenuItem> newLightChoices();

// A decimal field of the selected-lights editor under its label: empty with the hint "—" while the lights
// differ. Enter or losing the focus commits a number within its limits (both included) unless it is the
// shown one; anything else puts the shown value back, without a message.
class LightNumberField final : public QWidget {
  Q_OBJECT

 public:
  using Field = SettingFieldOf<std::optional<double>>;

  LightNumberField(const QString& key, const QString& label, std::optional<double> value, double minimum,
                   double maximum, std::function<void(double)> onChanged, QWidget* parent = nullptr);

  // A new value from outside: shown unless the field is being typed in.
  void setValue(std::optional<double> value);
  Field& field() const { return *_field; }

 private:
  void refreshMixed();

  Field* _field = nullptr;
};

class LightPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int panelWidth = 280;

  // Throws base::ArgumentError for a table without the light tool (a player's).
  explicit LightPanel(TabletopGame& game, QWidget* parent = nullptr);
  ~LightPanel() override;

  // "1 light" or "<n> lights", then " · they show once the scene is dim or dark" unless the scene's vision
  // is dynamic and not bright.
  QString statusText() const;

  // The parts, for tests.
  BrindleSelect& presetSelect() const { return *_preset; }
  // The selected-lights editor; none while no light is selected.
  QWidget* selectedEditor() const { return _editor; }
  QLabel& statusLabel() const { return *_status; }

 private:
  void refresh();

  TabletopGame& _game;
  LightTool& _lights;
  BrindleSelect* _preset = nullptr;
  QWidget* _editorBox = nullptr;
  QWidget* _editor = nullptr;
  // What the editor was built for: the selected ids and whether they hold lights, darkness or both.
  std::string _editorKey;
  QLabel* _status = nullptr;
  std::vector<platform::Subscription> _listening;
};

// The new-light select and the snap toggle; the views are unparented, the strip takes them.
std::vector<QWidget*> lightStrip(TabletopGame& game);

}  // namespace app
