#pragma once
// A player's character rail: a round button per own character (its sheet), smaller ones for the
// companions of those characters and the creatures the GM gave the player (their panels), "Make your
// character" for a player without one, and, when the player has several pairs of eyes on the scene, an eye
// badge on each button choosing whose sight the table shows; a closed eye's portrait is greyed.
//
//   auto* rail = new MyCharactersRail(&container);
//   rail->setInputs(inputs);   // after every change; entries are kept by key, so their animations run on
//
// The rail decides nothing itself: every press goes to a callback of the table.
#include <QColor>
#include <QGraphicsEffect>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <map>
#include <optional>
#include <string>

#include "vtt_app/scenes/table_character_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/portrait.h"

namespace app {

enum class RailEye { open, last, closed };

// The eye state of an id: none with fewer than two shown eyes or for an id not shown.
std::optional<RailEye> railEyeOf(const RailEyes& eyes, const std::string& id);
// What the badge says: "Stop seeing through <name>", "Only <name>'s eyes are open", "See through <name>".
QString railEyeText(RailEye eye, const QString& name);

// A character's round portrait: its token picture, else the first letter of its name.
class CharacterPortrait final : public QWidget {
 public:
  CharacterPortrait(platform::ProviderContainer* container, const QString& campaignId, const Character& character,
                    int diameter, QColor border, QWidget* parent = nullptr);
  void set(const QString& campaignId, const Character& character, QColor border);
  Portrait& portrait() const { return *_portrait; }

 private:
  Portrait* _portrait;
};

// The eye badge on a rail button.
class RailEyeBadge final : public BrindlePress {
 public:
  RailEyeBadge(int diameter, QWidget* parent = nullptr);
  void set(const QString& name, RailEye eye, std::function<void()> tap);
  RailEye eye() const { return _eye; }
  QString text() const { return railEyeText(_eye, _name); }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  struct Look {
    QColor fill, border, icon;
  };
  Look lookOf(RailEye eye, const BrindlePressState& state) const;

  int _diameter;
  QString _name;
  RailEye _eye = RailEye::open;
  RailEye _from = RailEye::open;
  std::optional<Look> _fromLook;
  QVariantAnimation _change;
};

// Its child through a saturation matrix at 55 % opacity while greyed, with a ring over it.
class RailGreyed final : public QWidget {
 public:
  RailGreyed(QWidget* child, int diameter, QWidget* parent = nullptr);
  void set(bool greyed, QColor ring);
  bool greyed() const { return _greyed; }
  double amount() const { return _t; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void apply(double t);

  QWidget* _child;
  int _diameter;
  bool _greyed = false;
  double _t = 0;
  QColor _ring;
  QVariantAnimation _run;
  QWidget* _ringView;
};

class MyCharactersRail final : public QWidget {
 public:
  explicit MyCharactersRail(platform::ProviderContainer* container, QWidget* parent = nullptr);
  void setInputs(const MyCharactersRailInputs& inputs);
  // Whether the last inputs gave it anything to show: before the characters load, or a test player with
  // neither a character nor a given creature, it shows nothing.
  bool showsAnything() const { return _showsAnything; }

  class Entry;

 private:
  Entry* entryFor(const QString& key, int box, int portrait, int badge);

  platform::ProviderContainer* _container;
  bool _showsAnything = false;
  std::map<QString, QPointer<Entry>> _entries;
};

}  // namespace app
