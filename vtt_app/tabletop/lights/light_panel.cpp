/*
 * Builds the widgets with which a GM picks what the next placed light will be and edits the
 * selected lights. Changes in the scene, the tool controller and the light tool's preset, darkness
 * and selection lead to `LightPanel::refresh`, which writes the current state into the widgets.
 * Widget callbacks run the other way: a pick goes into the light tool, a field edit becomes one
 * `LightUpdate` for the game, and the changed scene then comes back through the listeners. The
 * selected-lights editor is rebuilt only when the selected ids or their kind change. The strip's
 * select uses the same read and pick helpers as the panel's, which keeps the two in step.
 */
#include "vtt_app/tabletop/lights/light_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "base/errors.h"
#include "base/number_text.h"
#include "tabletop_core/vision/light_preset.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/lights/light_color_picker.h"
#include "vtt_app/tabletop/lights/light_tool.h"
#include "vtt_app/tabletop/tools/snap_toggles.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/tabletop/tools/tool_panel_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

using tabletop::LightAnimation;
using tabletop::LightPreset;
using tabletop::PlacedLight;

constexpr int lightPanelMargin = 12;
constexpr int lightPanelSpacing = 8;
// Upper limit, itself allowed, of the radius, bright and dim fields: 10000 is taken, 10001 is
// refused.
constexpr double lightMaxFeet = 10000;
// Has to match the id the tool controller knows the light tool by, as `activate` is given nothing
// else.
const char* const lightToolId = "light";

// Turns the game's nullable pointer into a reference, so that the callers need no null checks. The
// panel calls it in its initialiser list, so a table without the tool throws before a child widget
// is made.
LightTool& lightToolOf(TabletopGame& game) {
  LightTool* lights = game.lightTool();
  if (lights == nullptr) throw base::ArgumentError("game", "must be a GM's table with the light tool");
  return *lights;
}

// Folds the tool's two values into the single integer a select entry carries. Darkness wins: with
// darkness on and the lamp preset stored, the result is -1 and the lamp stays stored underneath.
int newLightChoiceOf(const LightTool& tool) {
  return tool.darkness.value() ? darknessChoice : static_cast<int>(tool.preset.value());
}

// The reverse of `newLightChoiceOf`. Picking darkness leaves the stored preset alone, while
// picking a preset must also switch darkness off, or darkness would go on hiding it.
void pickNewLight(TabletopGame& game, LightTool& tool, int choice) {
  if (choice == darknessChoice) {
    tool.darkness.set(true);
  } else {
    // The two values are set one after the other, so a listener called in between reads darkness
    // off with the earlier preset; setting the preset next puts that right.
    tool.darkness.set(false);
    tool.preset.set(static_cast<LightPreset>(choice));
  }
  // Comes last, so the tool already holds the new choice when it becomes active.
  game.tools().activate(lightToolId);
}

// The kinds a selection holds. It decides which fields the editor gets, and its number starts the
// panel's editor key.
enum class LightMix { lights, darkness, both };

// One pass sets a flag for each kind met: a torch and a darkness set both flags and give `both`.
// An empty list would give `lights`; the panel asks only for a selection that is not empty.
LightMix lightMixOf(const std::vector<PlacedLight>& lights) {
  bool light = false;
  bool darkness = false;
  for (const PlacedLight& each : lights) (each.darkness() ? darkness : light) = true;
  return light && darkness ? LightMix::both : darkness ? LightMix::darkness : LightMix::lights;
}

// The lights' common value of one field; none when they differ.
template <class F>
auto lightsCommon(const std::vector<PlacedLight>& lights, F field) {
  // `lights.front()` stands inside `decltype` and is never run, so an empty list does no harm
  // here. The decay makes the vector hold values even if the getter returns a reference.
  std::vector<std::decay_t<decltype(field(lights.front()))>> values;
  for (const PlacedLight& light : lights) values.push_back(field(light));
  return commonValue(values);
}

// The selected lights' editor, built for one set of ids of one kind; the panel makes a new one when the
// selection changes, so its fields start with fresh text.
class SelectedLightsEditor final : public QWidget {
 public:
  // The mix is not kept. It decides which fields are made, and the pointers left null tell
  // `showLights` what to skip. The header and the remove button have no text until the panel calls
  // `showLights`, which it does right after building the editor.
  SelectedLightsEditor(TabletopGame& game, LightTool& tool, LightMix mix) : _game(game), _tool(tool) {
    setObjectName(QStringLiteral("light-selected"));
    const TextTheme& text = appTheme().text;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(lightPanelSpacing);
    _header = toolPanelText(QString(), text.bodyMedium);
    _header->setObjectName(QStringLiteral("light-selected-count"));
    column->addWidget(_header);

    const QString onTitle = mix == LightMix::both       ? QStringLiteral("On")
                            : mix == LightMix::darkness ? QStringLiteral("Magical darkness")
                                                        : QStringLiteral("Lit");
    _mixedText = mix == LightMix::lights ? QStringLiteral("Some are lit") : QStringLiteral("Some are on");
    if (mix == LightMix::darkness) _subtitle = QStringLiteral("Only truesight, devil's sight and blindsight see into it");
    // The callback receives the wanted state and gives it to each selected light, so a mixed
    // selection ends up all on or all off instead of each light being flipped.
    _on = new BrindleToggleRow(BrindleToggleLook::switchTrack, onTitle, false, [this](bool on) {
      edit([on](const PlacedLight& light) { return light.copyWith({.enabled = on}); });
    });
    _on->setObjectName(QStringLiteral("light-on"));
    _on->setPadding(QMargins());
    letRowWrap(_on);
    column->addWidget(_on);

    if (mix == LightMix::both) {
      column->addWidget(toolPanelText(QStringLiteral("Lights and magical darkness: select one kind to edit the rest."),
                                      text.bodySmall.withColor(palette::secondary)));
    } else if (mix == LightMix::darkness) {
      // Darkness is edited as one radius, kept wholly in the bright part. A darkness stored as 10
      // bright and 5 dim shows 15; typing 30 makes it 30 and 0. Without clearing dim it would then
      // show 35.
      _radius = new LightNumberField(QStringLiteral("light-radius"), QStringLiteral("Radius (ft)"), std::nullopt, 0,
                                     lightMaxFeet, [this](double r) {
                                       edit([r](const PlacedLight& light) {
                                         return light.copyWith({.bright = r, .dim = 0.0});
                                       });
                                     });
      column->addWidget(_radius);
    } else {
      // The setters passed to `numberField` capture nothing, which is what lets them convert to
      // the plain function pointer it takes.
      _bright = numberField(QStringLiteral("light-bright"), QStringLiteral("Bright (ft)"), 0, lightMaxFeet,
                            [](const PlacedLight& light, double v) { return light.copyWith({.bright = v}); });
      _dim = numberField(QStringLiteral("light-dim"), QStringLiteral("Dim (ft)"), 0, lightMaxFeet,
                         [](const PlacedLight& light, double v) { return light.copyWith({.dim = v}); });
      column->addLayout(sideBySide(_bright, _dim));
      // The width starts at 1, so a typed 0 is refused and cannot leave a light with no opening.
      _angle = numberField(QStringLiteral("light-angle"), QStringLiteral("Width (°)"), 1, 360,
                           [](const PlacedLight& light, double v) { return light.copyWith({.angle = v}); });
      // The facing stops short of a full turn: 360 is refused, as it would be a second way to
      // write 0.
      _rotation = numberField(QStringLiteral("light-rotation"), QStringLiteral("Facing (°)"), 0, 359.99,
                              [](const PlacedLight& light, double v) { return light.copyWith({.rotation = v}); });
      column->addLayout(sideBySide(_angle, _rotation));

      column->addWidget(toolPanelText(QStringLiteral("Colour"), text.bodySmall));
      // An empty colour is a real choice here, a light without a tint, and is written into the
      // copies like any other.
      _colour = new LightColorPicker(std::nullopt, true, [this](std::optional<std::uint32_t> colour) {
        edit([colour](const PlacedLight& light) { return light.copyWith({.color = colour}); });
      });
      column->addWidget(_colour);

      column->addWidget(toolPanelText(QStringLiteral("Motion"), text.bodySmall));
      _motion = new BrindleSegmented({{.value = static_cast<int>(LightAnimation::none), .label = QStringLiteral("Steady")},
                                      {.value = static_cast<int>(LightAnimation::torch), .label = QStringLiteral("Flicker")},
                                      {.value = static_cast<int>(LightAnimation::pulse), .label = QStringLiteral("Pulse")}});
      _motion->setObjectName(QStringLiteral("light-animation"));
      _motion->setOnChanged([this](const std::optional<QVariant>& value) {
        // No chosen segment names no animation to apply, so the lights stay as they are.
        if (!value) return;
        const auto animation = static_cast<LightAnimation>(value->toInt());
        edit([animation](const PlacedLight& light) { return light.copyWith({.animation = animation}); });
      });
      column->addWidget(_motion);
    }

    auto* removeRow = new QHBoxLayout;
    removeRow->addStretch(1);
    _remove = new BrindleButton(QString(), BrindleButtonKind::text);
    _remove->setObjectName(QStringLiteral("light-remove"));
    _remove->setIcon(icons::trash);
    // The selection is read when the button is pressed, so the lights removed are those selected
    // at that moment.
    _remove->setOnPressed([this] { _tool.remove(_tool.selectedLights()); });
    removeRow->addWidget(_remove);
    column->addLayout(removeRow);
  }

  // Writes the lights' present values into the fields that exist. It runs on each panel refresh,
  // also after the editor's own edits, so a field shows what the scene holds and not merely what
  // was typed.
  void showLights(const std::vector<PlacedLight>& lights) {
    const auto n = static_cast<int>(lights.size());
    _header->setText(n == 1 ? QStringLiteral("1 light selected") : QString::number(n) + QStringLiteral(" lights selected"));
    const std::optional<bool> on = lightsCommon(lights, [](const PlacedLight& l) { return l.enabled(); });
    // Lights that differ are drawn as off; the mixed text below tells this apart from lights that
    // are all off.
    _on->setValue(on.value_or(false));
    _on->setSubtitle(on ? _subtitle : _mixedText);
    _on->setProperty("mixed", !on.has_value());
    // Adds both parts, so darkness stored as 15 and 0 and darkness stored as 10 and 5 count as
    // equal and show 15.
    if (_radius) _radius->setValue(lightsCommon(lights, [](const PlacedLight& l) { return l.bright() + l.dim(); }));
    // The constructor makes `_bright` together with the other fields used in this block, so this
    // one test covers them all.
    if (_bright) {
      _bright->setValue(lightsCommon(lights, [](const PlacedLight& l) { return l.bright(); }));
      _dim->setValue(lightsCommon(lights, [](const PlacedLight& l) { return l.dim(); }));
      _angle->setValue(lightsCommon(lights, [](const PlacedLight& l) { return l.angle(); }));
      _rotation->setValue(lightsCommon(lights, [](const PlacedLight& l) { return l.rotation(); }));
      const auto colour = lightsCommon(lights, [](const PlacedLight& l) { return l.color(); });
      // There are two levels of optional. The outer one is empty when the lights differ, the inner
      // one when they agree on having no tint. Both cases pass an empty colour, so the second
      // argument is what tells them apart.
      _colour->setValue(colour ? *colour : std::nullopt, !colour.has_value());
      const auto animation = lightsCommon(lights, [](const PlacedLight& l) { return l.animation(); });
      // An invalid variant leaves no segment selected, which is how differing animations are
      // shown.
      _motion->setSelected(animation ? QVariant(static_cast<int>(*animation)) : QVariant());
    }
    _remove->setLabel(n == 1 ? QStringLiteral("Remove") : QStringLiteral("Remove ") + QString::number(n) + QStringLiteral(" lights"));
  }

 private:
  // Every selected light changed; those that differ go as one update, none when nothing changes.
  void edit(const std::function<PlacedLight(const PlacedLight&)>& change) {
    std::vector<PlacedLight> changed;
    for (const PlacedLight& light : _tool.selectedLights()) {
      PlacedLight next = change(light);
      // Compares whole lights after the change: with 25 typed over lights of 20 and 25, only the
      // first goes into the update.
      if (!(next == light)) changed.push_back(std::move(next));
    }
    if (!changed.empty()) _game.commitLight(tabletop::LightUpdate(std::move(changed)));
  }

  // The field starts empty and is filled by `showLights`. `set` is a function pointer copied into
  // the callback, so it stays valid after the constructor returns.
  LightNumberField* numberField(const QString& key, const QString& label, double minimum, double maximum,
                                PlacedLight (*set)(const PlacedLight&, double)) {
    return new LightNumberField(key, label, std::nullopt, minimum, maximum, [this, set](double value) {
      edit([set, value](const PlacedLight& light) { return set(light, value); });
    });
  }

  // Equal stretch gives both fields half the width. The row has no owner until the caller adds it
  // to a layout.
  static QHBoxLayout* sideBySide(QWidget* a, QWidget* b) {
    auto* row = new QHBoxLayout;
    row->setSpacing(lightPanelSpacing);
    row->addWidget(a, 1);
    row->addWidget(b, 1);
    return row;
  }

  // Held by reference and used by the callbacks, so the game and its light tool must outlive the
  // editor.
  TabletopGame& _game;
  LightTool& _tool;
  QString _mixedText;
  QString _subtitle;
  QLabel* _header = nullptr;
  BrindleToggleRow* _on = nullptr;
  // Made only when the selection is all darkness; null otherwise.
  LightNumberField* _radius = nullptr;
  // This field and the five after it are made together, only for a selection without darkness;
  // otherwise all six are null.
  LightNumberField* _bright = nullptr;
  LightNumberField* _dim = nullptr;
  LightNumberField* _angle = nullptr;
  LightNumberField* _rotation = nullptr;
  LightColorPicker* _colour = nullptr;
  BrindleSegmented* _motion = nullptr;
  BrindleButton* _remove = nullptr;
};

}  // namespace

QString lightFeet(double feet) {
  // Below 1e15 a whole double is exact and fits a `long long`, so the cast loses nothing: 20.0
  // gives "20". Fractions such as 7.5, larger values, infinities and NaN go to `formatNumber`.
  if (std::isfinite(feet) && feet == std::floor(feet) && std::abs(feet) < 1e15)
    return QString::number(static_cast<long long>(feet));
  return QString::fromStdString(base::formatNumber(feet));
}

std::vector<BrindleMenuItem> newLightChoices() {
  std::vector<BrindleMenuItem> items;
  for (LightPreset preset : tabletop::lightPresets) {
    if (preset == LightPreset::off) continue;
    const tabletop::TokenLight light = tabletop::asTokenLight(preset);
    // The value is the preset's own enum number, which `pickNewLight` casts back. The numbers in
    // the label are bright, then dim, as in "Lamp (15/30 ft)".
    items.push_back({.value = static_cast<int>(preset),
                     .label = QString::fromStdString(tabletop::label(preset)) + QStringLiteral(" (") +
                              lightFeet(light.bright()) + QStringLiteral("/") + lightFeet(light.dim()) +
                              QStringLiteral(" ft)"),
                     .key = QString::fromStdString("light-preset-" + tabletop::name(preset))});
  }
  items.push_back({.value = darknessChoice,
                   .label = QStringLiteral("Magical darkness (") + lightFeet(LightTool::darknessFeet) +
                            QStringLiteral(" ft)"),
                   .key = QStringLiteral("light-preset-darkness")});
  return items;
}

LightNumberField::LightNumberField(const QString& key, const QString& label, std::optional<double> value,
                                   double minimum, double maximum, std::function<void(double)> onChanged,
                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName(key + QStringLiteral("-box"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  // The label stays above the field, where a floated label sits.
  column->addWidget(toolPanelText(label, appTheme().text.bodySmall.withColor(palette::secondary)));
  // The field's value is itself optional, because empty stands for lights that differ. `parse`
  // therefore returns an optional of an optional: the outer one says whether the text is accepted,
  // the inner one is the value.
  _field = new Field({.key = key,
                      .value = value,
                      .commit = [onChanged = std::move(onChanged)](const std::optional<double>& typed) {
                        // An empty value is no number to apply, so it never reaches the lights.
                        if (typed && onChanged) onChanged(*typed);
                      },
                      .format = [](const std::optional<double>& shown) { return shown ? lightFeet(*shown) : QString(); },
                      .parse = [minimum, maximum](const QString& typed) -> std::optional<std::optional<double>> {
                        // `parseNumber` takes the upper limit before the lower. With limits 0 and
                        // 10000, "12.50" becomes 12.5, while "-1" gives nothing and is refused.
                        const std::optional<double> number = SettingField::parseNumber(typed, maximum, minimum);
                        if (!number) return std::nullopt;
                        return std::optional<double>(*number);
                      },
                      .width = 100,
                      .hint = QStringLiteral("—")});
  _field->setAccessibleName(label);
  _field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // With both bounds opened, the layout decides the width, so two fields can share a row evenly.
  _field->setMinimumWidth(0);
  _field->setMaximumWidth(QWIDGETSIZE_MAX);
  column->addWidget(_field);
  refreshMixed();
}

// The description is worked out from the field afterwards, not from the argument, so it follows
// what the field really holds.
void LightNumberField::setValue(std::optional<double> value) {
  _field->setValue(value);
  refreshMixed();
}

void LightNumberField::refreshMixed() {
  // Says in words what the dash hint shows only to the eye.
  _field->setAccessibleDescription(_field->value() ? QString() : QStringLiteral("Mixed"));
}

LightPanel::LightPanel(TabletopGame& game, QWidget* parent) : QWidget(parent), _game(game), _lights(lightToolOf(game)) {
  setObjectName(QStringLiteral("light-panel"));
  setFixedWidth(panelWidth);
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(lightPanelMargin, lightPanelMargin, lightPanelMargin, lightPanelMargin);
  column->setSpacing(lightPanelSpacing);
  column->addWidget(toolPanelText(QStringLiteral("Lights"), text.titleMedium));
  column->addWidget(new SnapToGridRow(_game.toolContext(), std::nullopt));

  _preset = new BrindleSelect(newLightChoices());
  _preset->setObjectName(QStringLiteral("light-preset"));
  _preset->setDecoration(BrindleFieldDecoration{QStringLiteral("New lights")});
  _preset->setOnChanged([this](const QVariant& value) { pickNewLight(_game, _lights, value.toInt()); });
  column->addWidget(_preset);
  column->addWidget(toolPanelText(
      QStringLiteral("Click the map to place one. Click a light to edit it here; Shift-click or drag a box for several."),
      text.bodySmall.withColor(palette::secondary)));

  _editorBox = toolPanelBox();
  column->addWidget(_editorBox);
  column->addWidget(toolPanelDivider());
  _status = toolPanelText(QString(), text.bodySmall);
  _status->setObjectName(QStringLiteral("light-count"));
  column->addWidget(_status);
  column->addStretch(1);

  // The listeners come after the widgets because `refresh` uses `_preset`, `_editorBox` and
  // `_status` without null checks. The callbacks capture `this`, so the panel itself holds the
  // subscriptions.
  _listening.push_back(_game.scene().listen([this](const auto&) { refresh(); }));
  _listening.push_back(_game.tools().listen([this] { refresh(); }));
  _listening.push_back(_lights.preset.listen([this](LightPreset) { refresh(); }));
  _listening.push_back(_lights.darkness.listen([this](bool) { refresh(); }));
  _listening.push_back(_lights.selected.listen([this](const auto&) { refresh(); }));
  // Fills the widgets for the first time without waiting for a change.
  refresh();
}

LightPanel::~LightPanel() = default;

QString LightPanel::statusText() const {
  const auto& scene = _game.scene().value();
  // No scene counts as 0 lights; it also fails the test below, so the text becomes "0 lights" with
  // the hint.
  const int count = scene ? static_cast<int>(scene->lights()->size()) : 0;
  QString text = count == 1 ? QStringLiteral("1 light") : QString::number(count) + QStringLiteral(" lights");
  // The scene test has to stay first, as it guards the two reads through `scene` after it.
  const bool shows = scene && scene->vision().mode() == tabletop::VisionMode::dynamic &&
                     scene->vision().light() != tabletop::SceneLight::bright;
  if (!shows) text += QStringLiteral(" · they show once the scene is dim or dark");
  return text;
}

void LightPanel::refresh() {
  _preset->setValue(newLightChoiceOf(_lights));
  const std::vector<PlacedLight> selected = _lights.selectedLights();
  if (selected.empty()) {
    if (_editor) replaceBoxContent(_editorBox, nullptr);
    _editor = nullptr;
    // Without this, selecting the same lights again would match the old key, skip the building and
    // call `showLights` on a null editor.
    _editorKey.clear();
  } else {
    const LightMix mix = lightMixOf(selected);
    // One light l1 gives "0,l1", and a darkness dk gives "1,dk". The kind is part of the key
    // because the same id needs other fields if its light turns into darkness.
    std::string key = std::to_string(static_cast<int>(mix));
    for (const PlacedLight& light : selected) key += "," + light.id();
    // With the same key the editor stays, so an edit that comes back through the scene changes the
    // values but keeps the focus and any text being typed.
    if (key != _editorKey) {
      // A divider, then the editor.
      auto* editor = new QWidget;
      auto* layout = new QVBoxLayout(editor);
      layout->setContentsMargins(0, 4, 0, 4);
      layout->setSpacing(lightPanelSpacing);
      layout->addWidget(toolPanelDivider());
      auto* fields = new SelectedLightsEditor(_game, _lights, mix);
      layout->addWidget(fields);
      replaceBoxContent(_editorBox, editor);
      // Points at the fields inside the wrapper, not at the wrapper the box was given.
      _editor = fields;
      _editorKey = std::move(key);
    }
    // The cast holds because `_editor` is only ever set to null or to a `SelectedLightsEditor`, a
    // type the header cannot name as it is local to this file.
    static_cast<SelectedLightsEditor*>(_editor)->showLights(selected);
  }
  _status->setText(statusText());
}

// The callbacks keep references to the game and its light tool, so both must outlive the returned
// select.
std::vector<QWidget*> lightStrip(TabletopGame& game) {
  LightTool& lights = lightToolOf(game);
  std::vector<QWidget*> views;
  auto* preset = new BrindleSelect(newLightChoices());
  preset->setObjectName(QStringLiteral("strip-light-preset"));
  preset->setLook(BrindleSelectLook::bare);
  preset->setToolTip(QStringLiteral("New lights"));
  preset->setValue(newLightChoiceOf(lights));
  preset->setOnChanged([&game, &lights](const QVariant& value) { pickNewLight(game, lights, value.toInt()); });
  const auto show = [preset, &lights] { preset->setValue(newLightChoiceOf(lights)); };
  // No panel holds subscriptions here. The listening is tied to the select, because the callback
  // uses its raw pointer.
  followWhileAlive(preset, lights.preset, [show](LightPreset) { show(); });
  followWhileAlive(preset, lights.darkness, [show](bool) { show(); });
  views.push_back(preset);
  views.push_back(new StripSnapToggle(game.toolContext(), std::nullopt));
  for (QWidget* view : views) keepOutOfFocus(view);
  return views;
}

}  // namespace app
