#pragma once
// The one-token HUD's controls that need more than a field (private to the HUD): the GM's light presets,
// a player's light source menu and douse button, the senses popover and the wild-shape menu. None keeps
// the token: each is given what it shows and hands every pick to its callback.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tabletop_core/vision/light_preset.h"
#include "tabletop_core/vision/token_light.h"
#include "tabletop_core/vision/token_vision.h"
#include "vtt_app/tabletop/tokens/token_hud_link.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_menu_button.h"

class QLabel;
class QVBoxLayout;

namespace app {

class BrindlePopover;
template <class T>
class SettingFieldOf;

namespace hud {

// Names others chose (characters, members, content entries) reach tooltips, which Qt reads as rich text
// when it looks like markup: such a text is shown as plain text.
QString safeTooltip(const QString& text);
// A menu button's tooltip and spoken label, shown as plain text.
void setPlainTooltip(BrindleMenuButton& button, const QString& text);

// Bright plus dim above 0.
bool lightIsOn(const tabletop::TokenLight& light);
// The preset the GM's menu checks: none for a sourced light.
std::optional<tabletop::LightPreset> gmLightPreset(const tabletop::TokenLight& light);
// "No light: click to change", "Torch (20/20 ft): click to change", "Lantern (30/30 ft, doused): …".
QString gmLightTooltip(const tabletop::TokenLight& light, const std::optional<QString>& sourceName);
// "candle", "torch", "lamp", "lantern", else "light".
QString douseWord(const tabletop::TokenLight& light);
// A light option's menu value: "ITEM:torch", "SPELL:light".
QString lightOptionKey(const rules::LightSourceOption& option);
// The vision with the stat block's darkvision, blindsight, truesight and tremorsense.
tabletop::TokenVision withSenses(const tabletop::TokenVision& vision, const LinkedSenses& senses);
// "Senses", "DV 60", "DV 60 +1".
QString sensesText(const tabletop::TokenVision& vision);
QString sensesTooltip(const tabletop::TokenVision& vision);
QString wildShapeTooltip(const WildShapeOffer& offer);

// The GM's light presets (key "token-light").
class LightButton final : public BrindleMenuButton {
 public:
  LightButton(const tabletop::TokenLight& light, const std::optional<QString>& sourceName,
              std::function<void(const tabletop::TokenLight&)> onPick, QWidget* parent = nullptr);
};

// What the player who plays the character lights (key "hud-light").
class LightSourceButton final : public BrindleMenuButton {
 public:
  LightSourceButton(const tabletop::TokenLight& light, const QString& lightName,
                    const std::optional<std::vector<LightSourceOffer>>& options, std::function<void(bool)> onLit,
                    std::function<void(const LightSourceOffer&)> onPick, QWidget* parent = nullptr);

  // What a pick of the menu value does.
  void picked(const QString& value);

 private:
  tabletop::TokenLight _light;
  std::vector<LightSourceOffer> _options;
  std::function<void(bool)> _onLit;
  std::function<void(const LightSourceOffer&)> _onPick;
};

// Another mover's douse and relight (key "hud-douse").
class DouseButton final : public BrindleIconButton {
 public:
  DouseButton(const tabletop::TokenLight& light, std::function<void(bool)> onLit, QWidget* parent = nullptr);
};

// The GM's senses (key "token-senses") and their popover. Kept for one token and updated in place, so a
// sense being typed keeps its text.
class SensesButton final : public BrindleButton {
 public:
  explicit SensesButton(std::function<void(const tabletop::TokenVision&)> onChanged, QWidget* parent = nullptr);
  ~SensesButton() override;

  // `characterName`: the linked character's name ("its character" when unknown) or none without one.
  // `seenWith`: the senses the token sees with, when they are not its own (a character's sheet gives its
  // darkvision and blindsight): shown in place of the stored ones, while edits still change the stored vision.
  void refresh(const tabletop::TokenVision& vision, const std::optional<LinkedSenses>& statBlock,
               const std::optional<QString>& characterName,
               const std::optional<tabletop::TokenVision>& seenWith = std::nullopt);
  BrindlePopover& popover() const { return *_popover; }

 private:
  struct Row;
  void change(const tabletop::TokenVision& vision);

  std::function<void(const tabletop::TokenVision&)> _onChanged;
  tabletop::TokenVision _vision;
  std::optional<LinkedSenses> _statBlock;
  BrindlePopover* _popover = nullptr;
  std::vector<Row> _rows;
  QLabel* _fromSheet = nullptr;
  BrindleButton* _reset = nullptr;
};

// The wild-shape forms and revert (key "hud-wild-shape").
class WildShapeMenu final : public BrindleMenuButton {
 public:
  WildShapeMenu(const QString& characterName, const WildShapeOffer& offer,
                std::function<void(const std::string&)> onShape, std::function<void()> onRevert,
                QWidget* parent = nullptr);
};

}  // namespace hud
}  // namespace app
