/*
 * Draws the preparation guide as a section with a row for each step, as a one-step line for use
 * beside a tool or the library, and as a button that brings a closed guide back. Each of these
 * listens to the controller and redraws itself from the controller's state. Presses go the other
 * way, to the controller, the map loader or the move callback, and the display follows when the
 * listeners are told of a change. The section builds its content anew on each refresh, while the
 * line and the button keep their widgets and change only text or visibility.
 */
#include "vtt_app/scenes/prep_guide/prep_guide_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "vtt_app/scenes/discovery_panels.h"
#include "vtt_app/scenes/map_loader.h"
#include "vtt_app/scenes/prep_guide/prep_guide_controller.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app {

namespace {

// Both the button loop and the menu loop split the players at this index; if they differed, a
// player would appear twice or not at all.
constexpr int prepViewAsShown = 3;

// Word wrap makes a label's height depend on its width, and prepHeightAt relies on that when it
// measures a layout.
QLabel* prepText(const QString& text, const TextStyle& style, QWidget* parent) {
  QLabel* label = styledLabel(text, style, parent);
  label->setWordWrap(true);
  return label;
}

// Hides the view, or shows it again once it sits in a parent: a view made unparented must not open as a
// window of its own.
void prepShowIf(QWidget& view, bool shows) {
  if (!shows) {
    view.hide();
  } else if (view.isHidden() && view.parentWidget()) {
    // isHidden looks at the view's own state, whereas isVisible is also false while a parent is
    // hidden. A view in a hidden tab is therefore not shown over and over.
    view.show();
  }
}

// The key becomes the object name, by which the tests find and press the button, so changing a key
// breaks them.
BrindleButton* prepButton(const QString& label, BrindleButtonKind kind, const QString& key, QWidget* parent) {
  auto* button = new BrindleButton(label, kind, parent);
  if (!key.isEmpty()) button->setObjectName(key);
  return button;
}

// The layout's height at a width; its plain height when nothing in it wraps.
int prepHeightAt(const QLayout& layout, int width) {
  // Qt answers -1 when nothing in the layout has a height that depends on its width.
  const int height = layout.totalHeightForWidth(width);
  return height >= 0 ? height : layout.totalSizeHint().height();
}

// The same name serves as a segment's value, as the end of its key and for turning a chosen value
// back into a level, so the three stay in step.
QString prepLightName(tabletop::SceneLight light) { return QString::fromStdString(tabletop::name(light)); }

}  // namespace

// The row.

PrepStepRow::PrepStepRow(const PrepGuide& guide, const PrepGuideStep& step, bool expanded, QWidget* parent)
    : GuideStepRow({.key = QStringLiteral("prep-step-") + prepStepName(step.id),
                    .number = guide.numberOf(step.id).value_or(0),
                    .total = static_cast<int>(guide.steps().size()),
                    .label = prepStepInfo(step.id).label,
                    .done = step.done,
                    .optional = step.optional,
                    .expanded = expanded},
                   parent) {}

// The section.

PrepGuideSection::PrepGuideSection(std::shared_ptr<PrepGuideController> controller, std::function<void()> movePlayers,
                                   std::shared_ptr<MapLoader> loader, QWidget* parent)
    : QWidget(parent), _controller(std::move(controller)), _movePlayers(std::move(movePlayers)), _loader(std::move(loader)) {
  setObjectName(QStringLiteral("prep-guide"));
  setFixedWidth(panelWidth);
  // The column has to exist before the first refresh, which adds the content through layout().
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The callbacks capture `this`, so they must not run once the section is gone; what listen
  // returns is kept in members beside it. The loader may be null, and then only changes of the
  // guide cause a refresh.
  _guideWatch = _controller->listen([this] { refresh(); });
  if (_loader) _loaderWatch = _loader->listen([this] { refresh(); });
  refresh();
}

PrepGuideSection::~PrepGuideSection() = default;

// Swaps the whole content for a newly built one. What must outlast a rebuild therefore lives
// elsewhere: the open step in the controller, the folded state in `_expanded`.
void PrepGuideSection::refresh() {
  // The old content may hold the button whose press got here: it goes once the press has returned.
  if (_content) {
    _content->hide();
    // Leaving the parent at once takes the old content out of the section and its layout, so while
    // it waits for deletion neither a search by name nor the size hint meets it.
    _content->setParent(nullptr);
    _content->deleteLater();
  }
  _content = build();
  ++_builds;
  layout()->addWidget(_content);
  // Made after the section was shown, the content shows only when told.
  _content->show();
  // Without a guide the content is an empty widget, and the section hides.
  prepShowIf(*this, _controller->guide().has_value());
  updateGeometry();
}

// Stacks the header, the note on an import and one row for each step, with the open step's block
// right under its row. It only reads state, so it can run at any refresh.
QWidget* PrepGuideSection::build() {
  auto* content = new QWidget(this);
  const std::optional<PrepGuide> guide = _controller->guide();
  if (!guide) return content;
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 12, 12, 12);
  column->setSpacing(4);

  const bool ready = guide->finished();
  // Callbacks that need only the controller hold their own shared pointer to it instead of going
  // through the section.
  std::shared_ptr<PrepGuideController> controller = _controller;
  // Stays empty while the guide has no total, which is the case before a way of discovery is
  // settled.
  std::optional<std::pair<int, int>> count;
  if (const std::optional<int> steps = guide->count()) count = std::pair<int, int>(guide->countDone(), *steps);
  QHBoxLayout* header = guideHeader(content, {.keyPrefix = QStringLiteral("prep-guide"),
                                              .title = QStringLiteral("Prep this scene"),
                                              .readyLabel = QStringLiteral("Ready to play."),
                                              .closeTooltip = QStringLiteral("Close the guide. Prep guide in this tab brings it back."),
                                              .ready = ready,
                                              .expanded = _expanded,
                                              .count = count,
                                              .toggle =
                                                  [this] {
                                                    _expanded = !_expanded;
                                                    // Folding is the section's own state. The controller
                                                    // knows nothing of it and sends no notice, so the
                                                    // refresh is called here.
                                                    refresh();
                                                  },
                                              .close = [controller] { controller->close(); }});
  column->addLayout(header);

  // Only a finished guide folds down to its header; while steps remain, the rows are shown
  // whatever `_expanded` says.
  if (ready && !_expanded) return content;
  if (_controller->imported()) {
    column->addWidget(prepText(QStringLiteral("Your export brought its walls and lights."),
                               text.bodySmall.withColor(palette::secondary), content));
  }
  const PrepGuideStep* current = guide->current();
  // A step the GM opened goes before the current one. With neither, or with an opened step that
  // the guide does not list, no row is expanded.
  const std::optional<PrepStepId> open =
      _controller->openStep() ? _controller->openStep()
                              : (current ? std::optional<PrepStepId>(current->id) : std::nullopt);
  for (const PrepGuideStep& step : guide->steps()) {
    const bool expanded = open == step.id;
    auto* row = new PrepStepRow(*guide, step, expanded, content);
    // Copied because `step` refers into the local guide, which is gone by the time the row is
    // tapped.
    const PrepStepId id = step.id;
    row->setOnTap([controller, id] { controller->open(id); });
    column->addWidget(row);
    if (expanded) column->addWidget(block(*guide, step, content));
  }
  return content;
}

// Collects a step's parts first and lays them out at the end: help text, then a control, then the
// buttons in a wrapping row. The order matters because the map and view steps still alter the help
// text, and the map step may put an error above it. The discovery step lays itself out and returns
// early.
QWidget* PrepGuideSection::block(const PrepGuide& guide, const PrepGuideStep& step, QWidget* parent) {
  auto* block = new QWidget(parent);
  block->setObjectName(QStringLiteral("prep-block-") + prepStepName(step.id));
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(34, 0, 4, 10);
  column->setSpacing(0);
  const TextTheme& text = appTheme().text;
  QLabel* help = prepText(prepStepInfo(step.id).help, text.bodySmall.withColor(palette::secondary), block);
  std::vector<QWidget*> buttons;
  // A control of the step between its text and its buttons.
  QWidget* control = nullptr;
  std::shared_ptr<PrepGuideController> controller = _controller;
  // A ticked step can be done again, but its main button is no longer the prominent one.
  const BrindleButtonKind main = step.done ? BrindleButtonKind::tonal : BrindleButtonKind::primary;
  const PrepStepId id = step.id;
  // Takes its surroundings by reference because it runs only within this call. The handler inside
  // outlives the call, so it copies the controller and the id.
  const auto showMe = [&] {
    auto* button = prepButton(QStringLiteral("Show me"), main, QStringLiteral("prep-show-me-") + prepStepName(id), block);
    button->setOnPressed([controller, id] { controller->showMe(id); });
    buttons.push_back(button);
  };
  switch (id) {
    case PrepStepId::map:
      // Without a loader the map step is its help text alone.
      if (_loader) {
        // Runs before the help is added to the column, so an error message lands above it; the
        // help is then hidden and the error takes its place.
        addMapActions(step, *column, buttons, block);
        if (_loader->error()) help->hide();
        if (_loader->progress()) help->setText(*_loader->progress());
      }
      break;
    case PrepStepId::grid:
      showMe();
      if (!step.done) {
        auto* lines = prepButton(QStringLiteral("It already lines up"), BrindleButtonKind::text,
                                 QStringLiteral("prep-grid-confirm"), block);
        lines->setOnPressed([controller] { controller->confirmGrid(); });
        buttons.push_back(lines);
      }
      break;
    case PrepStepId::discovery: {
      // Adds the help here because the return below skips the common ending, which would have
      // added it.
      column->addWidget(help);
      column->addSpacing(8);
      auto* choices = new DiscoveryChoices(
          guide.discovery(), [controller](PrepDiscovery discovery) { controller->choose(discovery); },
          QStringLiteral("prep-choose"), block);
      column->addWidget(choices);
      return block;
    }
    case PrepStepId::light: {
      using tabletop::SceneLight;
      std::vector<BrindleSegment> segments;
      for (const auto& [light, label] : {std::pair{SceneLight::bright, QStringLiteral("Bright")},
                                         std::pair{SceneLight::dim, QStringLiteral("Dim")},
                                         std::pair{SceneLight::dark, QStringLiteral("Dark")}}) {
        segments.push_back({.value = prepLightName(light), .label = label, .key = QStringLiteral("prep-light-") + prepLightName(light)});
      }
      auto* level = new BrindleSegmented(std::move(segments), block);
      level->setObjectName(QStringLiteral("prep-light"));
      const std::optional<tabletop::SceneModel>& scene = _controller->game().scene().value();
      // While no scene is loaded the level counts as bright, so that one segment is selected.
      const SceneLight now = scene ? scene->vision().light() : SceneLight::bright;
      // Selected before the handler is set, so filling in the present level cannot be taken for a
      // choice by the GM.
      level->setSelected(prepLightName(now));
      level->setOnChanged([controller](const std::optional<QVariant>& value) {
        if (!value) return;
        // Turns the segment's name back into a level; a name that matches none changes nothing.
        for (SceneLight light : {SceneLight::bright, SceneLight::dim, SceneLight::dark}) {
          if (value->toString() == prepLightName(light)) controller->setLight(light);
        }
      });
      control = level;
      showMe();
      // Bright is the one level that needs a confirmation, since a dim scene ticks the step by
      // itself.
      if (!step.done && now == SceneLight::bright) {
        auto* bright = prepButton(QStringLiteral("Keep it bright"), BrindleButtonKind::text,
                                  QStringLiteral("prep-light-confirm"), block);
        bright->setOnPressed([controller] { controller->confirmLight(); });
        buttons.push_back(bright);
      }
      break;
    }
    case PrepStepId::walls:
    case PrepStepId::start:
    case PrepStepId::reveal:
    case PrepStepId::startOptional:
    case PrepStepId::monsters:
      showMe();
      break;
    case PrepStepId::view:
      addViewActions(buttons, *help, block);
      break;
    case PrepStepId::move:
      // Once the players are here the step offers no button, and the block shows only its help.
      if (!step.done) {
        auto* move = prepButton(QStringLiteral("Move players here"), main, QStringLiteral("prep-move-players"), block);
        move->setOnPressed([this] {
          if (_movePlayers) _movePlayers();
        });
        buttons.push_back(move);
      }
      break;
  }
  column->addWidget(help);
  // The gap is added together with the control, and likewise with the buttons below, so a step
  // without them has no empty space under its text.
  if (control) {
    column->addSpacing(8);
    column->addWidget(control);
  }
  if (!buttons.empty()) {
    column->addSpacing(8);
    auto* row = new QWidget(block);
    auto* wrap = new WrapLayout(8, 6, row);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (QWidget* button : buttons) {
      // The buttons were made as children of the block. They move to `row`, the widget whose
      // layout wraps them.
      button->setParent(row);
      wrap->addWidget(button);
    }
    column->addWidget(row);
  }
  return block;
}

// Needs a loader: the first line dereferences it, and the caller has checked. The buttons go into
// the caller's list, while an error message goes straight into the column.
void PrepGuideSection::addMapActions(const PrepGuideStep& step, QVBoxLayout& column, std::vector<QWidget*>& buttons,
                                     QWidget* parent) {
  MapLoader& loader = *_loader;
  const bool idle = !loader.busy();
  if (const std::optional<QString>& error = loader.error()) {
    QLabel* problem = prepText(*error, appTheme().text.bodySmall.withColor(palette::error), parent);
    problem->setObjectName(QStringLiteral("prep-map-problem"));
    problem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column.addWidget(problem);
  }
  // The buttons hold the loader weakly, so they do not keep it alive, and a press after it is gone
  // does nothing.
  std::weak_ptr<MapLoader> weak = _loader;
  // Idleness is read once, at build time. During a load the buttons get an empty handler, and the
  // refresh on the loader's next notice builds them again with a working one.
  const auto whenIdle = [idle](std::function<void()> action) { return idle ? action : std::function<void()>(); };
  const std::optional<tabletop::SceneModel>& scene = _controller->game().scene().value();
  // The label follows the scene's map and the button's look follows the step's tick; these are two
  // separate tests.
  const bool hasMap = scene && scene->mapAssetId();
  auto* upload = prepButton(hasMap ? QStringLiteral("Replace map…") : QStringLiteral("Upload map…"),
                            step.done ? BrindleButtonKind::tonal : BrindleButtonKind::primary,
                            QStringLiteral("prep-upload-map"), parent);
  upload->setOnPressed(whenIdle([weak] {
    if (auto held = weak.lock()) held->uploadMap();
  }));
  buttons.push_back(upload);
  auto* import = prepButton(QStringLiteral("Import a VTT export…"), BrindleButtonKind::tonal,
                            QStringLiteral("prep-import-map"), parent);
  import->setOnPressed(whenIdle([weak, this] {
    if (auto held = weak.lock()) held->importVtt(this);
  }));
  buttons.push_back(import);
  if (loader.sampleMap()) {
    auto* sample = prepButton(QStringLiteral("Use the sample map"), BrindleButtonKind::text,
                              QStringLiteral("prep-sample-map"), parent);
    sample->setOnPressed(whenIdle([weak, this] {
      if (auto held = weak.lock()) held->useSample(this);
    }));
    buttons.push_back(sample);
  }
  if (loader.canRetry()) {
    auto* again = prepButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, QStringLiteral("prep-map-retry"),
                             parent);
    again->setOnPressed([weak] {
      if (auto held = weak.lock()) held->retry();
    });
    buttons.push_back(again);
  }
}

// `text` is the step's help label. With no players it is overwritten with a hint to invite some,
// and no buttons are added.
void PrepGuideSection::addViewActions(std::vector<QWidget*>& buttons, QLabel& text, QWidget* parent) {
  const std::vector<PrepPlayer>& players = _controller->players();
  if (players.empty()) {
    text.setText(QStringLiteral("No one to view as yet. Invite your players from Members & invites."));
    return;
  }
  std::shared_ptr<PrepGuideController> controller = _controller;
  const std::optional<QString> viewing = _controller->viewingAs();
  for (std::size_t i = 0; i < players.size() && i < prepViewAsShown; ++i) {
    const PrepPlayer& player = players[i];
    auto* button = prepButton(QStringLiteral("View as ") + player.name, BrindleButtonKind::tonal,
                              QStringLiteral("prep-view-as-") + player.id, parent);
    // The player being viewed gets a button without a handler. In the GM's own view `viewing` is
    // empty and equals no id, so each button works.
    if (viewing != player.id) {
      button->setOnPressed([controller, id = player.id] { controller->setViewingAs(id); });
    }
    buttons.push_back(button);
  }
  // With five players, those at 0 to 2 have buttons and those at 3 and 4 go into the menu.
  if (players.size() > prepViewAsShown) {
    std::vector<BrindleMenuEntry> entries;
    for (std::size_t i = prepViewAsShown; i < players.size(); ++i) {
      entries.push_back(BrindleMenuItem{.value = players[i].id, .label = players[i].name});
    }
    auto* more = new BrindleMenuButton(QStringLiteral("More players…"), std::move(entries), parent);
    more->setObjectName(QStringLiteral("prep-view-more"));
    // The value handed back is the player's id, put into the entry above, so it goes to the same
    // call as a button's.
    more->setOnSelected([controller](const QVariant& id) { controller->setViewingAs(id.toString()); });
    buttons.push_back(more);
  }
  // Depends only on whether someone is being viewed, so the way back is there for a player picked
  // from the menu too.
  if (viewing) {
    auto* back = prepButton(QStringLiteral("Back to GM view"), BrindleButtonKind::text,
                            QStringLiteral("prep-view-as-gm"), parent);
    back->setOnPressed([controller] { controller->setViewingAs(std::nullopt); });
    buttons.push_back(back);
  }
}

// The steps and their buttons wrap, so the height is the layout's at the card's fixed width.
QSize PrepGuideSection::sizeHint() const { return {panelWidth, prepHeightAt(*layout(), panelWidth)}; }

void PrepGuideSection::paintEvent(QPaintEvent*) {
  const CardStyle card = cardStyleFor(this);
  QPainter painter(this);
  // The card is drawn inside the widget's edge by its margin on every side.
  paintCard(painter, QRectF(rect()).adjusted(card.margin, card.margin, -card.margin, -card.margin), card);
}

// The line.

PrepGuideLine::PrepGuideLine(std::shared_ptr<PrepGuideController> controller, std::optional<QString> toolId,
                             bool library, QWidget* parent)
    : QWidget(parent), _controller(std::move(controller)), _toolId(std::move(toolId)), _library(library) {
  setObjectName(QStringLiteral("prep-guide-line"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 10, 16, 0);
  column->setSpacing(2);
  // Starts empty; the refresh at the end of the constructor fills it in if a step is underway.
  _text = prepText(QString(), appTheme().text.bodySmall, this);
  column->addWidget(_text);
  _back = prepButton(QStringLiteral("Back to guide"), BrindleButtonKind::text, QStringLiteral("prep-back-to-guide"), this);
  std::shared_ptr<PrepGuideController> held = _controller;
  _back->setOnPressed([held] { held->backToGuide(); });
  column->addWidget(_back, 0, Qt::AlignRight);
  column->addSpacing(4);
  column->addWidget(brindleDivider(this));
  _guideWatch = _controller->listen([this] { refresh(); });
  refresh();
}

PrepGuideLine::~PrepGuideLine() = default;

// The line shows when a step is underway and the controller also names this line's tool, or the
// library, as the place for it. While hidden it keeps its old text, which is replaced before it
// shows again.
void PrepGuideLine::refresh() {
  const std::optional<PrepStepId> step = _controller->underway();
  const bool shows = step && _controller->showsLine(_toolId, _library);
  if (shows) {
    const std::optional<PrepGuide> guide = _controller->guide();
    // The number is the step's place in the guide as it now stands, so grid, listed second, gives
    // "Step 2 · ". A step that the guide does not list gives 0.
    const int number = guide ? guide->numberOf(*step).value_or(0) : 0;
    _text->setText(QStringLiteral("Step %1 · %2").arg(number).arg(prepStepInfo(*step).line.value_or(QString())));
  }
  prepShowIf(*this, shows);
  // New text may wrap to another number of lines, so the parent layout has to ask for the size
  // again.
  updateGeometry();
}

QSize PrepGuideLine::sizeHint() const {
  // Wrapped text has no height without a width. Before the first layout the widget has none worth
  // using, so 300 stands in when it is 0; afterwards the real width decides.
  const int width = this->width() > 0 ? this->width() : 300;
  return {width, prepHeightAt(*layout(), width)};
}

// The reopen button.

PrepGuideReopen::PrepGuideReopen(std::shared_ptr<PrepGuideController> controller, QWidget* parent)
    : QWidget(parent), _controller(std::move(controller)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 8, 6);
  _button = prepButton(QStringLiteral("Prep guide"), BrindleButtonKind::text, QStringLiteral("prep-guide-reopen"), this);
  std::shared_ptr<PrepGuideController> held = _controller;
  _button->setOnPressed([held] { held->reopen(); });
  row->addWidget(_button, 0, Qt::AlignLeft);
  _guideWatch = _controller->listen([this] { refresh(); });
  refresh();
}

PrepGuideReopen::~PrepGuideReopen() = default;

// The reverse of the guide: the button is there while the controller reports the guide as not
// shown, and a refresh after reopening hides it.
void PrepGuideReopen::refresh() { prepShowIf(*this, !_controller->shown()); }

}  // namespace app
