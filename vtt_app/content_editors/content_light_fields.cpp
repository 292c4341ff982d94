/*
 * Shows an entry's light as a switch and, while it is on, its radii, colour and motion. The data
 * map holds the state: an edit goes through store() or switched() into the map, and changed() has
 * refresh() set the controls from it before the host is told. That call to the host ends both
 * paths, because the block may no longer exist once it returns. The lower controls are built once
 * and only hidden while there is no light.
 */
#include "vtt_app/content_editors/content_light_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/tabletop/lights/light_color_picker.h"
#include "vtt_app/ui/brindle_icon_mark.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_protocol/adapters/light_wire.h"
#include "vtt_rules/edited_json.h"

namespace app::content_editors {

using base::Json;

namespace {

constexpr int kMostFeet = 1000;

// The match is exact, and a missing or unknown animation shows as Steady. "SPIN", for example,
// selects NONE but stays in the map, since showing a light writes nothing.
QString storedMotion(const Json& light) {
  const std::string animation = rules::editedText(light, "animation");
  return animation == "TORCH" || animation == "PULSE" ? QString::fromStdString(animation) : QStringLiteral("NONE");
}

}  // namespace

// `data` must already point to a map, as the closing refresh() reads it; `kept` and `onChanged`
// may be null.
ContentLightFields::ContentLightFields(ContentLightFieldsOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(new characters::SectionHeading(QStringLiteral("Light"), nullptr, this));
  _sheds = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Sheds light"), false,
                                [this](bool on) { switched(on); }, this);
  _sheds->setObjectName(QStringLiteral("light-sheds"));
  _sheds->setSubtitle(_options.caption);
  column->addWidget(_sheds);

  _body = new QWidget(this);
  auto* body = new QVBoxLayout(_body);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(8);
  auto* radii = new QHBoxLayout;
  radii->setContentsMargins(0, 0, 0, 0);
  radii->setSpacing(12);
  // `key` is captured as a bare pointer and used long after this lambda returns, so it has to be a
  // string literal. An emptied field reports no value and is stored as 0.
  const auto radius = [this](const char* key, const QString& label, const QString& helper) {
    auto* field = new characters::NumberField(
        {.max = kMostFeet,
         .onChanged = [this, key](std::optional<int> feet) { store(key, Json(feet.value_or(0))); },
         .decoration = {.label = label, .helper = helper}},
        _body);
    field->setObjectName(QStringLiteral("light-%1").arg(QLatin1String(key)));
    return field;
  };
  _bright = radius("bright", QStringLiteral("Bright (ft)"), {});
  _dim = radius("dim", QStringLiteral("Dim (ft)"), QStringLiteral("Past the bright"));
  radii->addWidget(_bright, 1, Qt::AlignTop);
  radii->addWidget(_dim, 1, Qt::AlignTop);
  body->addLayout(radii);

  _problem = new QWidget(_body);
  _problem->setObjectName(QStringLiteral("light-problem"));
  auto* problem = new QHBoxLayout(_problem);
  problem->setContentsMargins(0, 0, 0, 0);
  problem->setSpacing(6);
  problem->addWidget(new BrindleIconMark(icons::errorMark, palette::error, 16, _problem), 0, Qt::AlignTop);
  _problemText = styledLabel({}, text.bodySmall.withColor(palette::error), _problem);
  _problemText->setWordWrap(true);
  problem->addWidget(_problemText, 1);
  body->addWidget(_problem);

  body->addWidget(styledLabel(QStringLiteral("Colour"), text.bodySmall, _body));
  // White has no stored form: picking it gives no wire value, and the "color" key then leaves the
  // map.
  _colour = new LightColorPicker(std::nullopt, false, [this](std::optional<std::uint32_t> colour) {
    const auto stored = ::protocol::LightWire::colorTo(colour);
    store("color", stored ? std::optional<Json>(Json(*stored)) : std::nullopt);
  }, _body);
  _colour->setObjectName(QStringLiteral("light-colour"));
  body->addWidget(_colour);

  body->addWidget(styledLabel(QStringLiteral("Motion"), text.bodySmall, _body));
  _motion = new BrindleSegmented({{.value = QStringLiteral("NONE"), .label = QStringLiteral("Steady"),
                                   .key = QStringLiteral("light-motion-steady")},
                                  {.value = QStringLiteral("TORCH"), .label = QStringLiteral("Flicker"),
                                   .key = QStringLiteral("light-motion-flicker")},
                                  {.value = QStringLiteral("PULSE"), .label = QStringLiteral("Pulse"),
                                   .key = QStringLiteral("light-motion-pulse")}},
                                 _body);
  _motion->setObjectName(QStringLiteral("light-motion"));
  _motion->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  _motion->setOnChanged([this](std::optional<QVariant> value) {
    if (!value) return;
    const QString motion = value->toString();
    // Steady is stored as the absence of the key, so NONE itself is not written. The optional is
    // spelled out to give both branches of the conditional one type.
    store("animation", motion == QStringLiteral("NONE") ? std::nullopt
                                                        : std::optional<Json>(Json(motion.toStdString())));
  });
  body->addWidget(_motion);
  column->addWidget(_body);
  // Has to come after the controls are built, since refresh() uses their pointers.
  refresh();
}

void ContentLightFields::refresh() {
  const Json* light = rules::editedObject(*_options.data, "light");
  _sheds->setValue(light != nullptr);
  _body->setVisible(light != nullptr);
  if (!light) return;
  // The field being typed in may stand empty for 0.
  const auto showRadius = [light](characters::NumberField* field, const char* key) {
    const int radius = rules::contentLightRadius(*light, key);
    const bool typing = field->lineEdit()->hasFocus();
    // Setting the text would disturb the typing, so a focused field is set only if it stands for
    // another number. Clearing a field stores 0; its empty text also reads as 0, so the two are
    // equal and the field stays empty.
    if (!typing || characters::numberFieldValue(field->text(), kMostFeet).value_or(0) != radius) {
      field->setValue(radius);
    }
  };
  showRadius(_bright, "bright");
  showRadius(_dim, "dim");
  const auto problem = rules::contentLightProblem(*_options.data);
  _problemText->setText(problem ? QString::fromStdString(*problem) : QString());
  _problem->setVisible(problem.has_value());
  const std::string colour = rules::editedText(*light, "color");  // anything unreadable shows as white
  _colour->setValue(::protocol::LightWire::colorFrom(std::optional<std::string_view>(colour)), false);
  _motion->setSelected(storedMotion(*light));
}

// No value removes the key. When setContentLightValue returns false, neither the refresh nor the
// host's callback runs.
void ContentLightFields::store(std::string_view key, std::optional<Json> value) {
  if (rules::setContentLightValue(*_options.data, key, std::move(value))) changed();
}

// Without a host's kept light, the one switched off goes into a local that ends with this call, so
// switching on again can't restore it.
void ContentLightFields::switched(bool on) {
  rules::KeptLight none;
  rules::switchContentLight(*_options.data, on, _options.kept ? *_options.kept : none);
  changed();
}

void ContentLightFields::changed() {
  refresh();
  // Last: the host may rebuild the page, this block with it.
  const auto onChanged = _options.onChanged;
  // The copy keeps the function alive if the host deletes this block, and `_options` with it,
  // during the call. No member may be used after this line.
  if (onChanged) onChanged();
}

}  // namespace app::content_editors
