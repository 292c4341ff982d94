#pragma once
// The full sheet page: the character sheet in a title panel on the map backdrop, 900 wide with both pages
// where there is room, else folded and at most 480 wide; 320 to 940 high. Beside it, for a campaign
// character and from an available width of 1212, the campaign's chat (296 wide, 16 apart) with the
// connection badge in its header.
//
//   Route* page = CharacterSheetScreen::open(this, container, home, characterId, describeError);
//   co_await page->result();   // once the sheet closed
#include <QSize>
#include <QString>
#include <QWidget>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/characters/sheet/sheet_configuration.h"
#include "vtt_app/title/title_views.h"

namespace app {
class ChatPanel;
class Route;
}  // namespace app

namespace app::characters {

class CharacterSheetSpread;

// How the page lays the sheet out in the room it has.
struct SheetScreenLayout {
  bool narrow = false;
  int sheetWidth = 900;
  int height = 940;
  bool chat = false;

  static constexpr int chatWidth = 296;
  static constexpr int gap = 16;

  // `room` is the page's size; `session` whether the character has a campaign (and so a chat).
  static SheetScreenLayout of(QSize room, bool session);
  friend bool operator==(const SheetScreenLayout&, const SheetScreenLayout&) = default;
};

class CharacterSheetScreen : public TitleBackdrop {
  Q_OBJECT

 public:
  CharacterSheetScreen(platform::ProviderContainer& container, CharacterHome home, QString characterId,
                       SheetErrorWording describeError = {}, QWidget* parent = nullptr);

  // Pushes the page as a title page over `context`'s page stack; null without one. Its result completes
  // when the sheet closes.
  static Route* open(QWidget* context, platform::ProviderContainer& container, CharacterHome home,
                     QString characterId, SheetErrorWording describeError = {});

  CharacterSheetSpread* sheet() const { return _sheet; }
  const SheetScreenLayout& sheetLayout() const { return _layout; }
  // The panel around the sheet.
  QWidget* sheetPanel() const { return _panel; }
  // The chat beside the sheet, once there was room for it.
  ChatPanel* chat() const { return _chat; }
  QWidget* chatPanel() const { return _chatPanel; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fit();
  void buildChat();

  platform::ProviderContainer& _container;
  CharacterHome _home;
  CharacterSheetSpread* _sheet;
  QWidget* _panel;
  QWidget* _row;
  ChatPanel* _chat = nullptr;
  QWidget* _chatPanel = nullptr;
  SheetScreenLayout _layout;
  std::vector<platform::Subscription> _watching;
};

}  // namespace app::characters
