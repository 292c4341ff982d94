#pragma once
// Changes to a scene's drawings list as small immutable command objects. Each applies itself to a list and
// returns the new list, or the very same list (`isSameAs`) when it changes nothing, so the scene store,
// the campaign state and undo detect a no-op by identity. Edits never throw.
//
//   DrawingList after = DrawingAdd({drawing}).applyTo(before);
//   if (after.isSameAs(before)) return;   // nothing to redraw
#include <iosfwd>
#include <string>
#include <vector>

#include "tabletop_core/drawing.h"

namespace tabletop {

class DrawingEdit {
 public:
  virtual ~DrawingEdit() = default;

  virtual DrawingList applyTo(const DrawingList& drawings) const = 0;
  // "DrawingAdd(2)", "DrawingUpdate(1, {a})", "DrawingRemove({a, b})", "DrawingClear()"
  virtual std::string toString() const = 0;

 protected:
  DrawingEdit() = default;
  DrawingEdit(const DrawingEdit&) = default;
  DrawingEdit& operator=(const DrawingEdit&) = default;
};

std::ostream& operator<<(std::ostream& out, const DrawingEdit& edit);

// Adds drawings at the top. A drawing whose id is already in the list is dropped rather than used as a
// replacement; of added drawings that share an id only the first is kept, so the edit (and the command
// made from it) never carries an id twice.
class DrawingAdd final : public DrawingEdit {
 public:
  explicit DrawingAdd(std::vector<Drawing> drawings);

  // The drawings to add, each id once, in the order given.
  const std::vector<Drawing>& drawings() const { return _drawings; }

  DrawingList applyTo(const DrawingList& drawings) const override;
  std::string toString() const override;

 private:
  std::vector<Drawing> _drawings;
};

// Replaces drawings by id in their place in the painting order, appends those whose id is absent, and
// drops the `removed` ids that it does not replace. Of two new drawings with one id the later one counts,
// in the earlier one's place.
class DrawingUpdate final : public DrawingEdit {
 public:
  // `removed` is a set: an id given twice counts once, in its first place.
  explicit DrawingUpdate(std::vector<Drawing> drawings, std::vector<std::string> removed = {});

  const std::vector<Drawing>& drawings() const { return _drawings; }
  const std::vector<std::string>& removed() const { return _removed; }

  DrawingList applyTo(const DrawingList& drawings) const override;
  std::string toString() const override;

 private:
  std::vector<Drawing> _drawings;
  std::vector<std::string> _removed;
};

// Removes the drawings with these ids.
class DrawingRemove final : public DrawingEdit {
 public:
  // A set: an id given twice counts once, in its first place.
  explicit DrawingRemove(std::vector<std::string> ids);

  const std::vector<std::string>& ids() const { return _ids; }

  DrawingList applyTo(const DrawingList& drawings) const override;
  std::string toString() const override;

 private:
  std::vector<std::string> _ids;
};

// Removes every drawing. It has no fields: any instance serves.
class DrawingClear final : public DrawingEdit {
 public:
  DrawingClear() = default;

  DrawingList applyTo(const DrawingList& drawings) const override;
  std::string toString() const override { return "DrawingClear()"; }
};

}  // namespace tabletop
