/*
 * Puts one character's sheet on a page of its own and keeps its size matched to that page.
 * SheetScreenLayout::of() turns the page size into fixed sizes and two decisions, whether the
 * sheet folds and whether the chat shows; fit() applies them at the end of the constructor and
 * again on each resize. The chat is built by the first fit() that has room for it and is
 * afterwards only shown, hidden and resized. The constructor must make the sheet, its panel and
 * the row before it calls fit(), which uses them.
 */
#include "vtt_app/characters/sheet/character_sheet_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/chat/chat_panel.h"
#include "vtt_app/realtime/brindle_connection_badge.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"

namespace app::characters {

// The 48 is the 24 margin on both sides. A page 948 wide leaves 900, just enough for the open
// sheet; 947 leaves 899, so the sheet folds to min(899, 480) = 480. A page of 48 or less would
// leave nothing, and the max() still gives a width of 1.
SheetScreenLayout SheetScreenLayout::of(QSize room, bool session) {
  SheetScreenLayout layout;
  const int available = room.width() - 48;
  layout.narrow = available < 900;
  layout.sheetWidth = layout.narrow ? std::max(1, std::min(available, 480)) : 900;
  // A page 800 high gives 752. One 300 high gives 252, raised to 320, so the panel can be taller
  // than the page.
  layout.height = std::clamp(room.height() - 48, 320, 940);
  layout.chat = session && !layout.narrow && available >= 900 + gap + chatWidth;
  return layout;
}

CharacterSheetScreen::CharacterSheetScreen(platform::ProviderContainer& container, CharacterHome home,
                                           QString characterId, SheetErrorWording describeError, QWidget* parent)
    : TitleBackdrop(new QWidget, parent), _container(container), _home(std::move(home)) {
  setObjectName(QStringLiteral("sheet-screen"));
  if (const std::optional<QString> campaignId = _home.campaignId()) {
    // The listener does nothing. Holding the subscription in _watching keeps the session listened
    // to for the life of the page, so buildChat() can read it later.
    _watching.push_back(_container.listen(campaignSessionProvider(*campaignId), [](const auto&) {}));
  }
  const bool session = _home.campaignId().has_value();
  _layout = SheetScreenLayout::of(size(), session);
  const QPointer<CharacterSheetScreen> self = this;
  _sheet = new CharacterSheetSpread(_container,
                                    {.home = _home,
                                     .characterId = std::move(characterId),
                                     .onClose =
                                         [self] {
                                           Route* route = self ? Route::of(self) : nullptr;
                                           // maybePop() acts on the stack, so the close is passed
                                           // on only while this page is the one on top.
                                           if (route && route->isCurrent()) route->stack()->maybePop();
                                         },
                                     .showClose = true,
                                     .narrow = _layout.narrow,
                                     .compact = false,
                                     .titlePage = true,
                                     .describeError = std::move(describeError)});
  _panel = new TitleSpreadPanel(_sheet);
  _panel->setObjectName(QStringLiteral("sheet-panel"));
  // The row of the sheet and, where there is room, the campaign's chat beside it.
  _row = new QWidget;
  auto* row = new QHBoxLayout(_row);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(SheetScreenLayout::gap);
  row->addWidget(_panel);
  auto* centring = new QVBoxLayout(content());
  centring->setContentsMargins(24, 24, 24, 24);
  centring->addStretch(1);
  centring->addWidget(new TitleSettleIn(_row, 0), 0, Qt::AlignHCenter);
  centring->addStretch(1);
  fit();
}

Route* CharacterSheetScreen::open(QWidget* context, platform::ProviderContainer& container, CharacterHome home,
                                  QString characterId, SheetErrorWording describeError) {
  auto page = std::make_unique<CharacterSheetScreen>(container, std::move(home), std::move(characterId),
                                                     std::move(describeError));
  // Taken before the page is moved away, and used only if a route came back.
  CharacterSheetSpread* sheet = page->sheet();
  Route* route = openTitlePage(context, std::move(page), QStringLiteral("character-sheet"));
  if (route) route->setAutofocus(sheet);
  return route;
}

void CharacterSheetScreen::resizeEvent(QResizeEvent* event) {
  TitleBackdrop::resizeEvent(event);
  fit();
}

void CharacterSheetScreen::fit() {
  const SheetScreenLayout layout = SheetScreenLayout::of(size(), _home.campaignId().has_value());
  _panel->setFixedSize(layout.sheetWidth, layout.height);
  // Later fits find _chatPanel set, so a page that shrinks and grows again gets the same chat
  // back.
  if (layout.chat && !_chatPanel) buildChat();
  if (_chatPanel) {
    _chatPanel->setFixedSize(SheetScreenLayout::chatWidth, layout.height);
    _chatPanel->setVisible(layout.chat);
  }
  // Compared with what the sheet has now, because setConfiguration() rebuilds the sheet; a resize
  // that leaves the folding alone changes only the panel sizes.
  if (layout.narrow != _sheet->configuration().narrow) {
    CharacterSheetConfig config = _sheet->configuration();
    config.narrow = layout.narrow;
    _sheet->setConfiguration(std::move(config));
  }
  _layout = layout;
}

void CharacterSheetScreen::buildChat() {
  const std::optional<QString> campaignId = _home.campaignId();
  if (!campaignId) return;
  const std::shared_ptr<CampaignSession> session = _container.read(campaignSessionProvider(*campaignId));
  auto* badge = new BrindleConnectionBadge(session->status(), session->lastError());
  _chat = new ChatPanel(_container, {.campaignId = *campaignId,
                                     .trailing = badge,
                                     .emptyText = QStringLiteral("Rolls and messages land here."),
                                     .showRollVisibility = false});
  _chatPanel = new TitleSpreadPanel(_chat);
  _chatPanel->setObjectName(QStringLiteral("sheet-chat-panel"));
  setFlatCards(_chatPanel);
  _row->layout()->addWidget(_chatPanel);
}

}  // namespace app::characters
