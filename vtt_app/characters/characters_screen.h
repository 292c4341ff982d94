#pragma once
// A campaign's characters as a title page (route "characters"): who plays each, its classes and levels,
// which are unfinished, and the ways to open, continue, edit or delete one, to make a new one and to bring
// one of the user's other characters here. The campaign page opens it as a page of its own; the live table
// opens it with `onOpenSheet`, so that choosing a character closes the page and the table shows the sheet.
//
//   CharactersScreen::open(this, container, campaign, QStringLiteral("The table"),
//                          [this](const QString& id) { openSheet(id); });
//
// The page keeps no data of its own: it follows the campaign's character list (and so keeps it loaded), the
// campaign's content library for class names, its members for owners' names and the signed-in user.
// "New character", "Edit", "Continue" and Ctrl+N exist only while the character builder does. Who may
// edit is shown only; the service decides deletes.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/sheet/sheet_seams.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_press.h"

class QLabel;
class QVBoxLayout;

namespace rules {
class ContentLibrary;
}  // namespace rules

namespace app {
class BrindleMenuButton;
class Route;
}  // namespace app

namespace app::characters {

using OpenSheet = std::function<void(const QString& characterId)>;

// The character builder the page opens: the sheet's builder seam, none until the builder exists. Tests
// put their own.
inline const platform::Provider<SheetBuilderOpener> charactersBuilderProvider{
    [](platform::Ref&) { return sheetBuilderOpener(); }};

// One character: its portrait, the name with the AI mark, the subtitle, the menu for those who may edit
// (also on a right click) and a chevron. A press opens it.
class CharacterListRow : public BrindlePress {
  Q_OBJECT

 public:
  static constexpr int rowHeight = 60;

  struct Actions {
    std::function<void()> open = {};
    std::function<void()> edit = {};    // none: no "Edit" / "Continue"
    std::function<void()> remove = {};  // none: no "Delete"
  };

  CharacterListRow(Character character, QString subtitle, Actions actions, QWidget* parent = nullptr);

  const Character& character() const { return _character; }
  const QString& subtitle() const { return _subtitle; }
  // None when the user may not edit the character.
  BrindleMenuButton* menuButton() const { return _menu; }
  void openMenu();

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QRectF textBox() const;

  Character _character;
  QString _subtitle;
  Actions _actions;
  QWidget* _portrait;
  BrindleMenuButton* _menu = nullptr;
  QWidget* _aiMark = nullptr;
};

class CharactersScreen : public TitleScreen {
  Q_OBJECT

 public:
  static constexpr int pageWidth = 600;

  CharactersScreen(platform::ProviderContainer& container, Campaign campaign, std::optional<QString> backLabel = {},
                   OpenSheet onOpenSheet = {}, QWidget* parent = nullptr);

  // Pushes the page; it completes when the page is popped.
  static Route* open(QWidget* context, platform::ProviderContainer& container, Campaign campaign,
                     std::optional<QString> backLabel = std::nullopt, OpenSheet onOpenSheet = {});

  // "No characters yet.", "3 characters · all yours", "1 character · 1 yours", "2 characters".
  static QString summary(const std::vector<Character>& characters, const std::optional<QString>& userId);
  // "Unfinished · Wizard 3 / Cleric 1 · Yours": the class names from `library` ("Class" without it or the
  // entry), the owner's name from `members` (user id → name; none: not loaded, and no owner part).
  static QString subtitleOf(const Character& character, const rules::ContentLibrary* library,
                            const std::optional<std::map<QString, QString>>& members,
                            const std::optional<QString>& userId);

  std::vector<CharacterListRow*> rows() const;
  QLabel* summaryLine() const { return _summary; }

  // The page's operations, as its controls run them.
  void newCharacter();
  void openCharacter(const Character& character, bool mayEdit);
  QCoro::Task<> deleteCharacter(Character character);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuildLater();
  void rebuild();
  QWidget* buildRows(const std::vector<Character>& characters);
  QWidget* buildButtons(QWidget* parent, bool full);
  bool isGm() const;
  SheetBuilderOpener builder() const;
  void openSheet(const QString& characterId);

  platform::ProviderContainer& _container;
  Campaign _campaign;
  OpenSheet _onOpenSheet;
  QLabel* _summary;
  QVBoxLayout* _body;
  QWidget* _built = nullptr;
  std::vector<QPointer<QWidget>> _focusFields;
  bool _rebuildQueued = false;
  platform::Subscription _list;
  platform::Subscription _library;
  platform::Subscription _members;
  platform::Subscription _auth;
};

}  // namespace app::characters
