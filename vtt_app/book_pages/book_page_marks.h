#pragma once
// The controls a chapter page carries for the GM: beside a block the eye that reveals or hides it (and the
// show-on-table button of a picture), and on each section heading "Edit this section" and, for an area,
// the pin glyph with its menu. They stay invisible, yet hit-testable, until their block or section is under
// the pointer or one of them has the keyboard focus.
//
//   auto* marks = new PageMarksFade(block.id(), page);   // buttons go inside; the page shows and hides it
//   marks->setShown(page->shows(block.id()));
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/book/book.h"
#include "vtt_app/ui/brindle_menu_entry.h"

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace app {

class BrindleMenuButton;
class SceneInfo;
struct BookTabActions;
struct ReaderPageScope;

// A group of mark buttons for one block or section that fades in and out as one: opaque while shown,
// fully transparent otherwise. It is no stop in focus traversal; the buttons inside are.
class PageMarksFade final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFadeMs = 120;

  PageMarksFade(QString markedId, QWidget* parent);

  // The block's id, or the section's node id.
  const QString& markedId() const { return _markedId; }
  bool shown() const { return _shown; }
  // Fades towards shown or hidden (at once under reduced motion).
  void setShown(bool shown);
  double opacity() const;

 private:
  void setOpacity(double opacity);

  QString _markedId;
  bool _shown = false;
  QGraphicsOpacityEffect* _effect = nullptr;
  QVariantAnimation* _fade = nullptr;
};

// The pin of an area section on its heading: a face that says whether the area is pinned and, at the
// table, a menu to place, find or remove the pin. Its entries follow the campaign's scenes and the scene
// the table shows.
class PinGlyph final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBox = 28;
  static constexpr int kFace = 18;

  PinGlyph(platform::ProviderContainer& container, BookNode node, std::optional<AreaPin> pin,
           std::optional<QString> sceneName, const ReaderPageScope& scope, QWidget* parent);
  ~PinGlyph() override;

  // "No pin yet", "Pinned on <scene>", or "Pinned on a scene" when the scene is not known.
  static QString tooltipOf(const std::optional<AreaPin>& pin, const std::optional<QString>& sceneName);
  // "Place pin" without a pin; with one "Go to pin" (on the scene shown now, or on a scene not in the list)
  // or "Go to pin on <scene>", "Move it here", a divider and "Remove pin".
  static std::vector<BrindleMenuEntry> entriesOf(const std::optional<AreaPin>& pin,
                                                 const std::vector<SceneInfo>* scenes,
                                                 const std::optional<QString>& sceneShown);

  // Where "go" leads: to the pin on the scene shown now, to the pin's scene when it is known, else nowhere.
  struct GoTo {
    enum class Kind { lookAtPin, openScene, nowhere };
    Kind kind = Kind::nowhere;
    const SceneInfo* scene = nullptr;  // for `openScene`, into the list given
  };
  static GoTo goToOf(const AreaPin& pin, const std::vector<SceneInfo>* scenes, const std::optional<QString>& sceneShown);

  // What a menu entry does: "place" arms the pin, "go" finds it, "remove" removes it.
  void choose(const QString& value);
  // The menu at the table; none away from it.
  BrindleMenuButton* menuButton() const { return _menu; }

 private:
  void refreshEntries();
  const std::vector<SceneInfo>* scenes() const;

  platform::ProviderContainer& _container;
  BookNode _node;
  std::optional<AreaPin> _pin;
  QString _campaignId;
  const BookTabActions* _tab = nullptr;
  std::function<void(const QString& nodeId)> _removePin;
  BrindleMenuButton* _menu = nullptr;
  std::vector<platform::Subscription> _watching;
};

}  // namespace app
