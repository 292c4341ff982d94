/*
 * Turns a remembered placement per kind into a current rectangle per panel and back. Reading goes
 * from the settings text through the parse cache and firstPlace into _places, and rectOf resolves
 * that place against the current screen. Drags change _places alone; settle, setFloats and
 * toggleCompact write back through remember, the one path to the settings. Changes made to the
 * settings elsewhere come in through settingsChanged. Where both are due, revision moves before
 * the listeners are notified, so a listener already sees the new count.
 */
#include "vtt_app/tabletop/panels/floating_panels.h"

#include <algorithm>

#include "base/errors.h"
#include "base/json_parse.h"

namespace app {

namespace {

// A place is one flat object; anything deeper is not ours.
constexpr std::size_t floatingPlaceMaxDepth = 8;

// Indexes the per-kind arrays, so the enum values must run from 0 and stay below
// floatingKinds.size().
std::size_t floatingKindIndex(tabletop::FloatingKind kind) { return static_cast<std::size_t>(kind); }

QString floatingKeyOf(tabletop::FloatingKind kind) {
  return QString::fromStdString(tabletop::floatingSettingsKey(kind));
}

// Also how firstPlace recognises sheets in the z-order, so ids of other kinds must not begin with
// it.
constexpr QLatin1StringView sheetPrefix{"sheet-"};

}  // namespace

// The baseline is taken before listening starts; otherwise the first change of an unrelated key
// would look like a restored placement for each kind that has stored text.
FloatingPanels::FloatingPanels(TableSettings& settings) : _settings(settings) {
  for (tabletop::FloatingKind kind : tabletop::floatingKinds) {
    _textSeen[floatingKindIndex(kind)] = _settings[floatingKeyOf(kind)];
    _floatsSeen[floatingKindIndex(kind)] = floats(kind);
  }
  // The settings are restored after the table opens: a placement that arrives then must show.
  _settingsListening = _settings.listen([this] { settingsChanged(); });
}

QString FloatingPanels::sheetId(const QString& characterId) { return QString(sheetPrefix) + characterId; }

tabletop::FloatingPlace FloatingPanels::placeOf(tabletop::FloatingKind kind) {
  const std::optional<QString> text = _settings[floatingKeyOf(kind)];
  if (!text) return {};
  std::optional<Parsed>& cached = _parsed[floatingKindIndex(kind)];
  if (cached && cached->text == *text) return cached->place;
  tabletop::FloatingPlace place;
  try {
    const base::Json json = base::parseJson(text->toStdString(), floatingPlaceMaxDepth, "A floating panel's place");
    if (json.is_object()) place = tabletop::FloatingPlace::fromJson(json);
  } catch (const base::FormatError&) {
    // Unreadable text reads as docked; it stays until the next write for the kind replaces it.
  }
  // Unreadable text is cached too, with the default place, so it is not parsed again on each read.
  cached = Parsed{*text, place};
  return place;
}

void FloatingPanels::setFloats(tabletop::FloatingKind kind, bool floats) {
  remember(kind, placeOf(kind).withDocked(!floats));
}

// The first sheet can move revision twice: once for the list and once when the kind goes from
// docked to floating. An already open sheet is only raised.
void FloatingPanels::openSheet(const QString& characterId) {
  if (std::ranges::find(_sheets, characterId) == _sheets.end()) {
    _sheets.push_back(characterId);
    revision.set(revision.value() + 1);
  }
  setFloats(tabletop::FloatingKind::sheet, true);
  raise(sheetId(characterId));
}

void FloatingPanels::closeSheet(const QString& characterId) {
  auto it = std::ranges::find(_sheets, characterId);
  if (it == _sheets.end()) return;
  _sheets.erase(it);
  revision.set(revision.value() + 1);
  forget(sheetId(characterId));
}

void FloatingPanels::forget(const QString& id) {
  _places.erase(id);
  std::erase(_zOrder, id);
  notify();
}

void FloatingPanels::raise(const QString& id) {
  if (!_zOrder.empty() && _zOrder.back() == id) return;
  std::erase(_zOrder, id);
  _zOrder.push_back(id);
  notify();
}

bool FloatingPanels::isCompact(const QString& id) const {
  auto it = _places.find(id);
  // A panel without a current place reads as not compact, even when the kind's remembered form is
  // compact.
  return it != _places.end() && it->second.compact();
}

void FloatingPanels::toggleCompact(const QString& id, tabletop::FloatingKind kind) {
  if (!tabletop::floatingCanCompact(kind)) return;
  auto it = _places.find(id);
  const tabletop::FloatingPlace current = it != _places.end() ? it->second : firstPlace(id, kind);
  const tabletop::FloatingRect fallback = fallbackOf(kind);
  const tabletop::ScreenSize minimum = tabletop::floatingMinimumSize(kind);
  const tabletop::FloatingPlace next =
      current.compact() ? current.expandIn(_screen, fallback, minimum) : current.compactIn(_screen, fallback, minimum);
  _places.insert_or_assign(id, next);
  std::erase(_zOrder, id);
  _zOrder.push_back(id);
  // The current place may say floating while the kind is docked, so the stored docked flag is
  // carried over: changing the form must not float the kind. The notice is held back so that the
  // place, the z-order and the settings change under a single one.
  remember(kind, next.withDocked(placeOf(kind).docked()), /*notifyAfter=*/false);
  notify();
}

tabletop::FloatingRect FloatingPanels::rectOf(const QString& id, tabletop::FloatingKind kind) {
  auto it = _places.find(id);
  // Placing a panel on first sight notifies nobody and writes no settings, so a layout pass can
  // call this without setting off another.
  if (it == _places.end()) it = _places.emplace(id, firstPlace(id, kind)).first;
  if (std::ranges::find(_zOrder, id) == _zOrder.end()) _zOrder.push_back(id);
  return it->second.rectIn(_screen, fallbackOf(kind), tabletop::floatingMinimumSize(kind));
}

void FloatingPanels::moveTo(const QString& id, tabletop::FloatingKind kind, const tabletop::FloatingRect& rect) {
  const tabletop::FloatingRect fitted = rect.clampTo(_screen, tabletop::floatingMinimumSize(kind));
  auto it = _places.find(id);
  const tabletop::FloatingPlace next =
      it == _places.end() ? tabletop::FloatingPlace::of(fitted, _screen) : it->second.movedTo(fitted, _screen);
  _places.insert_or_assign(id, next);
  notify();
}

void FloatingPanels::settle(const QString& id, tabletop::FloatingKind kind) {
  auto it = _places.find(id);
  // A panel without a current place has nothing to remember.
  if (it != _places.end()) remember(kind, it->second);
}

int FloatingPanels::zOf(const QString& id) const {
  auto it = std::ranges::find(_zOrder, id);
  // For an absent id the distance to the end is the list's size, one above the topmost index.
  return static_cast<int>(it - _zOrder.begin());
}

platform::Subscription FloatingPanels::listen(std::function<void()> onChange) const {
  return _listeners.add(std::move(onChange));
}

void FloatingPanels::dispose() {
  // The flag silences notify even if other methods are called later; cancelling only stops the
  // settings from calling in.
  _disposed = true;
  _settingsListening.cancel();
}

tabletop::FloatingPlace FloatingPanels::firstPlace(const QString& id, tabletop::FloatingKind kind) {
  if (kind != tabletop::FloatingKind::sheet) return placeOf(kind).withDocked(false);
  // A new sheet cascades from the topmost sheet that already has a place.
  for (auto it = _zOrder.rbegin(); it != _zOrder.rend(); ++it) {
    // openSheet raises a sheet before it is placed, so the new id is usually on top of the list
    // and has to be passed over.
    if (*it == id || !it->startsWith(sheetPrefix)) continue;
    auto other = _places.find(*it);
    if (other == _places.end()) continue;
    const tabletop::ScreenSize minimum = tabletop::floatingMinimumSize(kind);
    const tabletop::FloatingRect fallback = fallbackOf(kind).clampTo(_screen, minimum);
    // The other sheet is resolved to pixels first, as the cascade step is in pixels. In a 1280 ×
    // 800 view a sheet at (72, 48) puts the next at (96, 72); when that step would leave the view,
    // the fallback is used.
    const tabletop::FloatingRect below = other->second.rectIn(_screen, fallback, minimum);
    return other->second.movedTo(tabletop::FloatingRect::cascade(below, _screen, fallback), _screen);
  }
  return placeOf(kind).withDocked(false);
}

tabletop::FloatingRect FloatingPanels::fallbackOf(tabletop::FloatingKind kind) const {
  return tabletop::floatingFallback(kind, _screen, _rightInset);
}

void FloatingPanels::remember(tabletop::FloatingKind kind, const tabletop::FloatingPlace& place, bool notifyAfter) {
  const QString text = QString::fromStdString(place.toJson().dump());
  const QString key = floatingKeyOf(kind);
  // Comparing the serialized text makes an unchanged settle free of both writes and notices.
  if (_settings[key] == text) return;
  const bool floatedBefore = floats(kind);
  // settingsChanged ignores changes while this is set, so the registry's own write is not taken
  // for a restored one. The seen values are therefore updated here by hand; left stale, they would
  // cause a false notice at the next change of any key.
  _writing = true;
  _settings.set(key, text);
  _writing = false;
  const bool floatsNow = floats(kind);
  _textSeen[floatingKindIndex(kind)] = text;
  _floatsSeen[floatingKindIndex(kind)] = floatsNow;
  if (floatsNow != floatedBefore) revision.set(revision.value() + 1);
  if (notifyAfter) notify();
}

void FloatingPanels::settingsChanged() {
  if (_writing || _disposed) return;
  bool placed = false;
  bool floated = false;
  for (tabletop::FloatingKind kind : tabletop::floatingKinds) {
    const std::size_t i = floatingKindIndex(kind);
    std::optional<QString> text = _settings[floatingKeyOf(kind)];
    // Comparing optionals also catches a key that appeared or was removed.
    if (text == _textSeen[i]) continue;
    placed = true;
    _textSeen[i] = std::move(text);
    const bool now = floats(kind);
    floated = floated || now != _floatsSeen[i];
    _floatsSeen[i] = now;
  }
  // Several kinds restored in one change still give one revision step and one notice.
  if (floated) revision.set(revision.value() + 1);
  if (placed) notify();
}

void FloatingPanels::notify() {
  if (!_disposed) _listeners.notify();
}

}  // namespace app
