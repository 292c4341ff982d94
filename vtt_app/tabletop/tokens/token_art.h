#pragma once
// The picture a token shows while it has no image of its own: its initials in white on a disc of a colour
// taken from its name, 256 × 256. Tokens with the same initials and colour share one picture in the texture
// cache under `keyFor`.
//
//   QImage art = cache.acquire(TokenArt::keyFor(id, name), [&] { return TokenArt::render(id, name); });
#include <QColor>
#include <QImage>
#include <QString>
#include <string>

namespace app {

class TokenArt {
 public:
  static constexpr int side = 256;

  // The first user-perceived character of each of the first two words, upper-cased ("ada lovelace" gives
  // "AL"); "?" when the name has no word.
  static QString initials(const QString& name);
  // One of eight colours, from the name's UTF-16 code units (the id's when the name is empty).
  static QColor colorFor(const std::string& id, const std::string& name);
  // "placeholder:" + initials + ":" + the colour's ARGB value in decimal.
  static QString keyFor(const std::string& id, const std::string& name);
  static QImage render(const std::string& id, const std::string& name);
};

}  // namespace app
