#pragma once
// The light block of the spell and item editors: whether the entry sheds light on its token, and while it
// does its bright and dim radii, colour and motion. Every control writes into the entry's data map at once
// and then calls the host's change callback; the block reads the map afresh whenever it refreshes. Switching
// the light off keeps it in the editing session's `KeptLight`, so switching it on again brings it back.
//
//   auto* light = new ContentLightFields({.data = &controller.data(), .kept = &controller.keptLight(),
//                                         .onChanged = [&] { controller.touched(); },
//                                         .caption = "On its caster's token, lit from the token"});
#include <QString>
#include <QWidget>
#include <functional>

#include "base/json.h"
#include "vtt_rules/content_light_edit.h"

class QLabel;

namespace app {
class BrindleSegmented;
class BrindleToggleRow;
class LightColorPicker;
namespace characters {
class NumberField;
}
}  // namespace app

namespace app::content_editors {

struct ContentLightFieldsOptions {
  // The entry's data map, owned by the host and outliving the block.
  base::Json* data = nullptr;
  // The host's kept light, held for as long as the data map is being edited.
  rules::KeptLight* kept = nullptr;
  std::function<void()> onChanged = nullptr;
  // The line under the switch.
  QString caption = {};
};

class ContentLightFields : public QWidget {
  Q_OBJECT

 public:
  explicit ContentLightFields(ContentLightFieldsOptions options, QWidget* parent = nullptr);

  // Shows the data map as it now is (after the host changed it).
  void refresh();

 private:
  void store(std::string_view key, std::optional<base::Json> value);
  void switched(bool on);
  void changed();

  ContentLightFieldsOptions _options;
  BrindleToggleRow* _sheds;
  QWidget* _body;
  characters::NumberField* _bright;
  characters::NumberField* _dim;
  QWidget* _problem;
  QLabel* _problemText;
  LightColorPicker* _colour;
  BrindleSegmented* _motion;
};

}  // namespace app::content_editors
