#pragma once
// The monster drawn as a stat block in which every part and every entry is a click target: the left half of
// the monster editor. The page never writes the data; a tap opens a part or an entry, "Add …" adds an entry
// and a drag of an entry's grip onto another row of its section moves it, each through the editor's
// callbacks. Numbers the author typed over carry a diamond, and a value whose text changed while its part is
// not the one open flashes once.
//
//   auto* page = new MonsterPage(name, monster, draft, picked, open, add, move);
//   page->refresh(name, monster, draft, picked);   // on every change: in place, by the targets' keys
//
// `refresh` keeps every view whose key stays (hover states, running flashes, the scroll position around the
// page); a page made afresh starts with every value at rest. The views below are the page's own; they are
// public so that tests can read their state.
#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "vtt_app/content_editors/monster_editor/monster_parts.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/text_style.h"
#include "vtt_rules/proficiency.h"

class QLabel;
class QPainter;
class QVariantAnimation;
class QVBoxLayout;

namespace rules {
class MonsterData;
class MonsterDraft;
class StatBlockEntry;
}  // namespace rules

namespace app {
class BrindleButton;
class BrindleProficiencyDot;
}  // namespace app

namespace app::content_editors {

struct MonsterPageStyle {
  QColor text, muted, gold;
  QColor tile;         // a tile's ground
  QColor hover;        // washed over the ground of a hovered or picked target
  double hoverOpacity = 0.55;
  QColor flash;        // a flash's ground, fading out
  QColor flashText;    // a flash's text, easing to `text`
  double radius = 6;   // a target's outline
  double flashRadius = 4;
  double borderWidth = 1.5;
  int outlineDuration = 120;  // ms
  int flashDuration = 600;    // ms
  TextStyle name, kind, tileLabel, tileValue, tileBelow, lineLabel, value, sectionTitle, count, entry;
  int labelColumn = 168;
  int tileGap = 8;
  int gripSize = 16;
  int dragCardWidth = 360;

  static const MonsterPageStyle& standard();
};

// The look of a target: its ground washed while hovered or picked, a gold border while picked, both changing
// over 120 ms with an ease-out curve (at once under reduced motion).
class MonsterOutline final : public QObject {
 public:
  // `base` is the target's own ground; none for a clear one.
  MonsterOutline(QWidget& owner, std::optional<QColor> base, const MonsterPageStyle& style);

  void setLook(bool hovered, bool selected);
  // 0 to 1: the wash and the border as drawn now.
  double wash() const { return _wash; }
  double border() const { return _border; }
  void paint(QPainter& painter, const QRectF& box) const;

 private:
  QWidget& _owner;
  std::optional<QColor> _base;
  const MonsterPageStyle& _style;
  QVariantAnimation* _motion;
  double _wash = 0, _border = 0;
  double _fromWash = 0, _fromBorder = 0, _toWash = 0, _toBorder = 0;
};

// A flash over 600 ms, once for each change of the followed text while its part is not the one open; at
// rest (1) when made and under reduced motion.
class MonsterFlash final : public QObject {
 public:
  MonsterFlash(QWidget& owner, const MonsterPageStyle& style);

  // The followed text of a rebuild; the first one starts nothing.
  void follow(const QString& text, bool selected);
  // From 0 at the start to 1 at rest.
  double value() const;
  bool running() const { return value() < 1; }
  // The ground under the text now (clear at rest), and the text colour while running (none at rest).
  QColor ground() const;
  std::optional<QColor> textColor() const;
  // Paints the ground under `box` while running; the colour to draw the text with, the flash's or `color`.
  QColor paint(QPainter& painter, const QRectF& box, const QColor& color) const;

 private:
  QWidget& _owner;
  const MonsterPageStyle& _style;
  QVariantAnimation* _motion;
  std::optional<QString> _text;
};

// The diamond of a typed-over number, with its tooltip.
class MonsterTypedMark final : public QWidget {
  Q_OBJECT

 public:
  explicit MonsterTypedMark(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {9, 9}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// One painted text: wrapping within its width, or cut with an ellipsis; optionally following (flashing).
class MonsterFollows final : public QWidget {
  Q_OBJECT

 public:
  enum class Fit { wrap, elide, line };
  MonsterFollows(TextStyle style, Fit fit, bool follows, const MonsterPageStyle& page, QWidget* parent = nullptr);

  void setText(const QString& text, bool selected = false);
  const QString& text() const { return _text; }
  void setStyle(const TextStyle& style, bool italic = false);
  const TextStyle& style() const { return _style; }
  void setAlignment(Qt::Alignment alignment);
  const MonsterFlash* flash() const { return _flash; }

  bool hasHeightForWidth() const override { return _fit == Fit::wrap; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TextStyle _style;
  bool _italic = false;
  Fit _fit;
  Qt::Alignment _alignment = Qt::AlignLeft | Qt::AlignTop;
  QString _text;
  MonsterFlash* _flash = nullptr;
};

// A clickable, hoverable region around the views of one part or entry, announced as "Edit <title>".
class MonsterTarget : public BrindlePress {
  Q_OBJECT

 public:
  MonsterTarget(std::optional<MonsterPart> part, std::optional<QColor> base, QMargins padding,
                const MonsterPageStyle& style, QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool selected() const { return _selected; }
  bool hovered() const { return pressState().hovered; }
  const MonsterOutline& outline() const { return *_outline; }
  // Where the target's views go.
  QVBoxLayout* body() const { return _body; }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;
  void setAnnounced(const QString& label);

 private:
  void restyle();

  bool _selected = false;
  MonsterOutline* _outline;
  QVBoxLayout* _body;
  QString _label;
};

// One value of a line: "Dexterity +5" with its proficiency dot, a muted label before it and the typed mark.
struct MonsterValue {
  QString text;
  QString label = {};
  bool typed = false;
  rules::Proficiency proficiency = rules::Proficiency::none;
  friend bool operator==(const MonsterValue&, const MonsterValue&) = default;
};

// The values of a line laid out as a wrapping row, following their joined texts.
class MonsterLineValues final : public QWidget {
  Q_OBJECT

 public:
  explicit MonsterLineValues(const MonsterPageStyle& style, QWidget* parent = nullptr);

  void setValues(std::vector<MonsterValue> values, bool selected);
  const std::vector<MonsterValue>& values() const { return _values; }
  const MonsterFlash& flash() const { return *_flash; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Piece {
    int value;
    QRectF dot, label, text, mark;
    // The label and the text, laid out once while they fit on one line (`drawText` shapes at every paint).
    std::shared_ptr<QTextLayout> laidLabel, laidText;
  };
  struct Arranged {
    std::vector<Piece> pieces;
    int height = 0;
  };
  // The pieces at `width` and the height they take, measured once per width while the values stay.
  const Arranged& arrange(int width) const;
  Arranged measure(int width) const;
  void place();

  const MonsterPageStyle& _style;
  std::vector<MonsterValue> _values;
  std::vector<BrindleProficiencyDot*> _dots;
  std::vector<MonsterTypedMark*> _marks;
  MonsterFlash* _flash;
  // The layout asks at several widths on every pass, and every paint and placing asks again.
  mutable std::map<int, Arranged> _arranged;
};

// A labelled line of the stat block: "Saving throws  Dexterity +5 …", or "None".
class MonsterLine final : public MonsterTarget {
  Q_OBJECT

 public:
  MonsterLine(MonsterPart part, const QString& label, const MonsterPageStyle& style, QWidget* parent = nullptr);

  void setValues(std::vector<MonsterValue> values, bool selected);
  const MonsterLineValues& values() const { return *_values; }
  bool showsNone() const;

 private:
  QLabel* _none;
  MonsterLineValues* _values;
};

// One stat tile: the label (with the typed mark), the value and an optional line below.
class MonsterTile final : public MonsterTarget {
  Q_OBJECT

 public:
  MonsterTile(MonsterPart part, bool centred, bool valueFollows, bool belowFollows, MonsterFollows::Fit belowFit,
              const MonsterPageStyle& style, QWidget* parent = nullptr);

  void setContent(const QString& label, const QString& value, const QString& below, bool typed, bool selected);
  const MonsterFollows& value() const { return *_value; }
  const MonsterFollows& below() const { return *_below; }
  bool typedShown() const;

 private:
  QLabel* _label;
  MonsterTypedMark* _mark;
  MonsterFollows* _value;
  MonsterFollows* _below;
};

class MonsterPage;

// The painted text of an entry row: the shown name in bold italic, then the description.
class MonsterEntryText final : public QWidget {
  Q_OBJECT

 public:
  explicit MonsterEntryText(const MonsterPageStyle& style, QWidget* parent = nullptr);

  void setEntry(const QString& name, bool unnamed, const QString& description, bool selected);
  const QString& shownName() const { return _name; }
  const QString& description() const { return _description; }
  bool unnamed() const { return _unnamed; }
  const MonsterFlash& flash() const { return *_flash; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The paragraph laid out at `width`, kept until the width or the texts change.
  void layOut(int width) const;

  const MonsterPageStyle& _style;
  QString _name, _description;
  bool _unnamed = false;
  MonsterFlash* _flash;
  mutable QTextLayout _layout;  // at the drawn width
  mutable bool _prepared = false;
  mutable QTextLayout _measure;  // at the other widths the layout asks about
  mutable bool _measurePrepared = false;
  // The text changed out of view: `_heights` are the last text's until it is drawn or asked at a new width.
  mutable bool _stale = false;
  mutable int _laidWidth = -1;
  mutable double _laidHeight = 0;
  // The paragraph's height at each width asked for since the text last changed.
  mutable std::map<int, double> _heights;
};

class MonsterEntryGrip;

// One entry row: a target with a grip that drags the entry within its section, and a drop place for the
// section's other entries.
class MonsterEntryTarget final : public MonsterTarget {
  Q_OBJECT

 public:
  MonsterEntryTarget(MonsterPage& page, MonsterEntryRef reference, const MonsterPageStyle& style,
                     QWidget* parent = nullptr);

  void setEntry(const rules::StatBlockEntry& entry, bool selected);
  const MonsterEntryRef& reference() const { return _reference; }
  const MonsterEntryText& text() const { return *_text; }
  QWidget* grip() const;
  bool gripShown() const;
  void setDropLine(bool shown);
  bool dropLine() const { return _dropLine; }
  // Its height at the width it has once it has one: the layout's own hint asks the paragraph at the hint's
  // width, which shapes a changed paragraph a second time (a key in Strength rewrites every attack line).
  QSize sizeHint() const override;

  // "Bite.", "Multiattack.", "Unnamed action."; the description without "**".
  static QString shownName(const rules::StatBlockEntry& entry, rules::MonsterSection section);
  static QString shownDescription(const rules::StatBlockEntry& entry);

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  void showGrip();

  MonsterEntryRef _reference;
  MonsterEntryGrip* _grip;
  MonsterEntryText* _text;
  bool _dropLine = false;
  const MonsterPageStyle& _style;
};

// One section: its title and count, its rows and "Add <noun>".
class MonsterSectionView final : public QWidget {
  Q_OBJECT

 public:
  MonsterSectionView(MonsterPage& page, rules::MonsterSection section, const MonsterPageStyle& style,
                     QWidget* parent = nullptr);

  void setEntries(const std::vector<rules::StatBlockEntry>& entries, const std::optional<MonsterPick>& picked);
  const std::vector<MonsterEntryTarget*>& rows() const { return _rows; }
  rules::MonsterSection section() const { return _section; }

 private:
  MonsterPage& _page;
  rules::MonsterSection _section;
  const MonsterPageStyle& _style;
  QLabel* _count;
  QVBoxLayout* _rowsColumn;
  std::vector<MonsterEntryTarget*> _rows;
};

class MonsterPage final : public QWidget {
  Q_OBJECT

 public:
  using OnOpen = std::function<void(const MonsterPick&)>;
  using OnAdd = std::function<void(rules::MonsterSection)>;
  using OnMove = std::function<void(const MonsterEntryRef&, int)>;

  // `monster` is `draft`'s data as read; the editor shows its own line for data that does not read.
  MonsterPage(const QString& name, const rules::MonsterData& monster, rules::MonsterDraft& draft,
              std::optional<MonsterPick> picked, OnOpen onOpen, OnAdd onAdd, OnMove onMove,
              QWidget* parent = nullptr, const MonsterPageStyle& style = MonsterPageStyle::standard());
  ~MonsterPage() override;

  // The page for the data as it is now, changed in place.
  void refresh(const QString& name, const rules::MonsterData& monster, rules::MonsterDraft& draft,
               std::optional<MonsterPick> picked);

  const std::optional<MonsterPick>& picked() const { return _picked; }
  // The card that follows the pointer while an entry is dragged; null otherwise.
  QWidget* dragCard() const { return _dragCard; }

 private:
  friend class MonsterEntryGrip;
  friend class MonsterEntryTarget;
  friend class MonsterSectionView;

  bool isPicked(const MonsterPick& pick) const { return _picked && *_picked == pick; }
  void open(const MonsterPick& pick);
  void add(rules::MonsterSection section);
  // The drag of an entry, at page positions.
  void dragStart(MonsterEntryTarget& row, QPoint at);
  void dragMove(QPoint at);
  void dragEnd(QPoint at);
  // Ends a drag without a drop (its row went away).
  void dragCancel();
  // The row a drag at `at` may drop on: another of the dragged row's section.
  MonsterEntryTarget* dropTarget(QPoint at) const;

  const MonsterPageStyle& _style;
  OnOpen _onOpen;
  OnAdd _onAdd;
  OnMove _onMove;
  std::optional<MonsterPick> _picked;
  MonsterTarget* _name;
  MonsterFollows* _nameText;
  MonsterTarget* _kind;
  MonsterFollows* _kindText;
  std::vector<MonsterTile*> _tiles;      // armor class, hit points, speed, initiative
  std::vector<MonsterTile*> _abilities;  // in ability order
  std::vector<MonsterLine*> _lines;      // saves, skills, defences, senses, languages, challenge
  std::vector<MonsterSectionView*> _sections;
  BrindleButton* _addLegendary;
  QPointer<MonsterEntryTarget> _dragged;
  QWidget* _dragCard = nullptr;
  int _dragOffset = 0;
};

}  // namespace app::content_editors
