#pragma once
// One chapter of the book as the pieces a printed page places: the chapter's opener, section headings
// (levels 1 to 3), the paragraphs of text blocks, read-aloud and sidebar boxes, pictures and the rows of
// stat blocks, scene links and tables. Each unit has an id that is stable within the book and a hash over
// everything that changes its drawn height, so measured heights are kept per (id, hash) across re-flows.
//
//   std::vector<FlowUnitPtr> units = flowUnits(book, chapter.id(), sceneNames);
//   if (const auto* paragraph = unitAs<ParagraphUnit>(*units[2])) paragraph->markdown();
//   splitMarkdown("One\ntwo\n\nThree");   // {"One\ntwo", "Three"}
//
// Units are immutable and hold copies of the book's nodes and blocks, which share their storage with the
// book record. Splitting and walking are linear in the size of the chapter whatever the book holds: every
// node is flowed at most once, so a parent circle or repeated ids in a service answer cannot multiply work.
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vtt_app/book/book.h"

namespace app {

enum class FlowUnitKind { opener, heading, paragraph, box, image, row };

class FlowUnit {
 public:
  virtual ~FlowUnit() = default;

  FlowUnitKind kind() const { return _kind; }
  // "opener:<node>", "heading:<node>", "p:<block>:<index>", "box:<block>", "image:<block>", "row:<block>".
  const QString& id() const { return _id; }
  std::size_t contentHash() const { return _hash; }
  // A heading must not end a page when something follows it.
  bool keepsWithNext() const { return _kind == FlowUnitKind::heading; }
  // A paragraph taller than the text area may be cut into slices across pages.
  bool splittable() const { return _kind == FlowUnitKind::paragraph; }

  friend bool operator==(const FlowUnit& a, const FlowUnit& b) {
    return a._kind == b._kind && a._hash == b._hash && a._id == b._id;
  }
  std::size_t hashCode() const;

 protected:
  FlowUnit(FlowUnitKind kind, QString id, std::size_t hash) : _kind(kind), _id(std::move(id)), _hash(hash) {}

 private:
  FlowUnitKind _kind;
  QString _id;
  std::size_t _hash;
};

using FlowUnitPtr = std::shared_ptr<const FlowUnit>;

class ChapterOpenerUnit final : public FlowUnit {
 public:
  static constexpr FlowUnitKind kKind = FlowUnitKind::opener;
  explicit ChapterOpenerUnit(BookNode chapter);
  const BookNode& chapter() const { return _chapter; }

 private:
  BookNode _chapter;
};

class HeadingUnit final : public FlowUnit {
 public:
  static constexpr FlowUnitKind kKind = FlowUnitKind::heading;
  // `sceneName`: the scene the section's area pin lies on, none without one.
  HeadingUnit(BookNode node, int level, std::optional<QString> sceneName);
  const BookNode& node() const { return _node; }
  int level() const { return _level; }
  const std::optional<QString>& sceneName() const { return _sceneName; }

 private:
  BookNode _node;
  int _level;
  std::optional<QString> _sceneName;
};

class ParagraphUnit final : public FlowUnit {
 public:
  static constexpr FlowUnitKind kKind = FlowUnitKind::paragraph;
  struct Place {
    int index = 0;  // the paragraph's place in its block, from 0
    bool inBox = false;
    bool first = true;
    bool last = true;
  };
  ParagraphUnit(BookBlock block, QString markdown, Place place);
  const BookBlock& block() const { return _block; }
  int index() const { return _place.index; }
  const QString& markdown() const { return _markdown; }
  bool inBox() const { return _place.inBox; }
  bool first() const { return _place.first; }
  bool last() const { return _place.last; }

 private:
  BookBlock _block;
  QString _markdown;
  Place _place;
};

class BoxUnit final : public FlowUnit {
 public:
  static constexpr FlowUnitKind kKind = FlowUnitKind::box;
  // A read-aloud or sidebar block; its parts are its paragraphs (one empty part when it has none).
  explicit BoxUnit(BookBlock block);
  const BookBlock& block() const { return _block; }
  const std::vector<std::shared_ptr<const ParagraphUnit>>& parts() const { return _parts; }

 private:
  BookBlock _block;
  std::vector<std::shared_ptr<const ParagraphUnit>> _parts;
};

class ImageUnit final : public FlowUnit {
 public:
  static constexpr FlowUnitKind kKind = FlowUnitKind::image;
  explicit ImageUnit(BookBlock block);
  const BookBlock& block() const { return _block; }

 private:
  BookBlock _block;
};

class RowUnit final : public FlowUnit {
 public:
  static constexpr FlowUnitKind kKind = FlowUnitKind::row;
  // `texts`: what the row shows from outside its block (a creature's name or "Missing creature", a scene's
  // or a table's name), which changes its height as much as the body does.
  RowUnit(BookBlock block, QStringList texts);
  const BookBlock& block() const { return _block; }
  const QStringList& texts() const { return _texts; }

 private:
  BookBlock _block;
  QStringList _texts;
};

// The unit as that kind, or null when it is another kind.
template <class U>
const U* unitAs(const FlowUnit& unit) {
  return unit.kind() == U::kKind ? static_cast<const U*>(&unit) : nullptr;
}

// Node id to the name of the scene that node's area pin lies on.
using SceneNames = QHash<QString, QString>;
// The texts a stat block, scene link or table row shows from elsewhere (see `RowUnit`); none when not given.
using RowTexts = std::function<QStringList(const BookBlock&)>;

// A section as one chapter flows it: its place in `Book::nodes` and its heading level (1 to 3).
struct OutlinePlace {
  std::size_t node = 0;
  int level = 1;
  friend bool operator==(const OutlinePlace&, const OutlinePlace&) = default;
};

// The book's outline and blocks indexed once for flowing every chapter: children and blocks of each node in
// sort order (ties in list order), as `Book::childrenOf` and `Book::blocksOf` give them.
class BookFlowIndex {
 public:
  explicit BookFlowIndex(const Book& book);

  const Book& book() const { return _book; }
  // The place in `book().nodes()` of the first node with that id; none when there is none.
  std::optional<std::size_t> nodeAt(const QString& id) const;
  const std::vector<std::size_t>& childrenOf(const QString& id) const;
  const std::vector<std::size_t>& blocksOf(const QString& nodeId) const;

  // The sections the chapter at `chapterAt` flows, in reading order: each child by sort order followed by
  // its own children, three levels deep, every node at most once. The one rule the chapter's pages and the
  // table of contents both follow, so the contents never list a section that no page shows.
  std::vector<OutlinePlace> outlineOf(std::size_t chapterAt) const;
  // The sections no chapter reaches at any depth, in node order: their parents run in a circle (a section
  // may be its own parent), are missing from the book, or they have none. No page shows them.
  std::vector<std::size_t> cutOff() const;

 private:
  Book _book;
  QHash<QString, std::size_t> _nodeAt;
  QHash<QString, std::vector<std::size_t>> _children;
  QHash<QString, std::vector<std::size_t>> _blocks;
};

// The units of one chapter in reading order: the opener, then each section three levels deep with its
// heading and its blocks' units. Blocks of the chapter node itself, and nodes deeper than three levels, are
// not flowed. An unknown chapter id gives no unit.
std::vector<FlowUnitPtr> flowUnits(const Book& book, const QString& chapterId, const SceneNames& sceneNames,
                                   const RowTexts& rowTexts = {});
std::vector<FlowUnitPtr> flowUnits(const BookFlowIndex& index, const QString& chapterId, const SceneNames& sceneNames,
                                   const RowTexts& rowTexts = {});

// The paragraphs of one markdown text: blank lines separate them; a heading line stands alone; a quote or a
// list that follows text starts a new one; a list keeps its blank lines, indented lines and lazy
// continuations and ends at an unindented line after a blank one. "\r\n" counts as "\n"; no paragraph is
// blank. Linear in the text's length.
QStringList splitMarkdown(const QString& text);

}  // namespace app
