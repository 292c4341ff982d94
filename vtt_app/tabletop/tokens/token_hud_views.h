#pragma once
// The token HUD's own small views (private to the HUD): the card they are drawn on and the selection,
// drawings and prop HUDs. Each is a card with fixed view keys; none writes scene data.
#include <QWidget>
#include <string>
#include <vector>

#include "tabletop_core/drawing.h"
#include "tabletop_core/scene_model.h"
#include "tabletop_core/token_model.h"

class QLabel;

namespace app {

class BrindleSegmented;
class HideButton;
class TabletopGame;
struct TokenHudLink;
template <class T>
class SettingFieldOf;

// Paints the HUD's card (and the door row's) over the whole widget.
void paintHudCard(QWidget& card);

// "1 " + word for one, else the count, a blank, the word and "s".
QString hudPlural(std::size_t count, const QString& word);

class HudCard : public QWidget {
 public:
  explicit HudCard(const QString& key, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The GM's several selected tokens: their count, hide and, with the hook, "Add to initiative".
class SelectionHud final : public HudCard {
 public:
  SelectionHud(TabletopGame& game, QWidget* parent = nullptr);
  // Updates the controls in place; whether anything is left to show.
  bool refresh(const tabletop::SceneModel& scene, const std::vector<std::string>& ids);

 private:
  TabletopGame& _game;
  QLabel* _count = nullptr;
  HideButton* _hide = nullptr;
  std::vector<std::string> _tokenIds;
};

// Selected drawings (and, for the GM, tokens among them). Its controls depend on the selection's shape, so
// a changed selection gets a new one; `sameAs` tells whether it still shows what it was made for.
class DrawingsHud final : public HudCard {
 public:
  DrawingsHud(TabletopGame& game, const std::vector<tabletop::Drawing>& drawings,
              const std::vector<tabletop::TokenModel>& tokens, const TokenHudLink* link, QWidget* parent = nullptr);
  bool sameAs(const std::vector<tabletop::Drawing>& drawings, const std::vector<tabletop::TokenModel>& tokens) const;

  // The words after a drawing's kind that name its author.
  static QString byWhom(const std::optional<std::string>& author, const std::optional<std::string>& userId,
                        const TokenHudLink* link);

 private:
  std::vector<tabletop::Drawing> _drawings;
  std::vector<tabletop::TokenModel> _tokens;
};

// The GM's one selected prop: its name, its layer, hide and delete. Kept for the same prop and updated in
// place, so its name field keeps what is being typed.
class PropHud final : public HudCard {
 public:
  PropHud(TabletopGame& game, const tabletop::TokenModel& prop, QWidget* parent = nullptr);
  void refresh(const tabletop::TokenModel& prop);

 private:
  void edit(const tabletop::TokenModel& changed);

  TabletopGame& _game;
  tabletop::TokenModel _prop;
  SettingFieldOf<QString>* _name = nullptr;
  BrindleSegmented* _layer = nullptr;
  HideButton* _hide = nullptr;
};

}  // namespace app
