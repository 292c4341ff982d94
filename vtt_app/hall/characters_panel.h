#pragma once
// "Your characters" in the hall: every character of the user, roster and campaigns together, newest change
// first, as rows (key "hall.character.<id>") with the portrait, the name, the AI mark and a summary line, a
// button for a new character, and per row a menu to move the character, send it back to the roster or
// delete it. The full form (beside the campaigns) sits on the title surface; the compact form (the empty
// hall) shows three rows and "and <n> more". The panel only reports choices; the hall carries them out.
//
//   auto* panel = new CharactersPanel(container, {.fill = true}, hall);
//   panel->setOnAction([=](const MyCharacter& character, CharacterAction action) { ... });
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/campaigns/campaign_actions.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/ui/brindle_menu_entry.h"
#include "vtt_app/hall/menu_press.h"

class QVBoxLayout;

namespace app {

class BrindleMenuButton;

struct CharactersPanelForm {
  bool fill = false;     // the list takes the remaining height and scrolls
  bool compact = false;  // the empty hall's form
};

// One character's row: 60 high, opened by a press or Enter or Space; its menu opens from its button, a right
// click, the context-menu key or Shift+F10.
class CharacterRow : public HallMenuPress {
  Q_OBJECT

 public:
  static constexpr int rowHeight = 60;

  explicit CharacterRow(characters::MyCharacter character, QWidget* parent = nullptr);

  const characters::MyCharacter& character() const { return _character; }
  void setOnAction(std::function<void(CharacterAction)> onAction) { _onAction = std::move(onAction); }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRectF textBox() const;

  characters::MyCharacter _character;
  std::function<void(CharacterAction)> _onAction;
  BrindleMenuButton* _menu;
  QWidget* _aiMark = nullptr;
};

class CharactersPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int compactRows = 3;

  CharactersPanel(platform::ProviderContainer& container, CharactersPanelForm form, QWidget* parent = nullptr);

  // "Draft · In your roster", "Wizard 3 · Moonfall", "No class yet · In your roster".
  static QString subline(const characters::MyCharacter& character);
  // "Mira, Wizard 3, at Moonfall".
  static QString rowLabel(const characters::MyCharacter& character);
  // "Move to campaign…", then "Back to roster" in a campaign or "Delete…" in the roster.
  static std::vector<BrindleMenuEntry> menuEntries(const characters::MyCharacter& character);

  void setOnOpen(std::function<void(const characters::MyCharacter&)> onOpen) { _onOpen = std::move(onOpen); }
  void setOnNew(std::function<void()> onNew) { _onNew = std::move(onNew); }
  void setOnAction(std::function<void(const characters::MyCharacter&, CharacterAction)> onAction) {
    _onAction = std::move(onAction);
  }

  std::vector<CharacterRow*> rows() const;

 private:
  void showRows(const platform::AsyncValue<std::vector<characters::MyCharacter>>& rows);
  QWidget* rowList(const std::vector<characters::MyCharacter>& rows, std::size_t count);
  void newCharacter();

  platform::ProviderContainer& _container;
  CharactersPanelForm _form;
  QVBoxLayout* _column;
  QWidget* _body = nullptr;
  bool _expanded = false;
  std::function<void(const characters::MyCharacter&)> _onOpen;
  std::function<void()> _onNew;
  std::function<void(const characters::MyCharacter&, CharacterAction)> _onAction;
  platform::Subscription _rows;
};

}  // namespace app
