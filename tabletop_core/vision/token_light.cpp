/*
 * Makes the text forms of a token's light and of its source, and the copy that douses or relights
 * it. The parts of the text after the radii are appended only where they apply, and the stream
 * operators reuse toString, so both ways of printing agree.
 */
#include "tabletop_core/vision/token_light.h"

#include <cstdio>
#include <ostream>

#include "base/number_text.h"

namespace tabletop {

std::string LightSource::toString() const { return "LightSource(" + wireText(_kind) + " " + _id + ")"; }

TokenLight TokenLight::withLit(bool lit) const {
  TokenLight copy = *this;
  copy._lit = lit;
  return copy;
}

std::string TokenLight::toString() const {
  std::string text = "TokenLight(" + base::formatNumber(_bright) + "/" + base::formatNumber(_dim);
  if (_color) {
    // Masking off alpha leaves six digits, which fit with the terminator: 0xFF0A9329 gives 0a9329.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06x", static_cast<unsigned>(*_color & 0xFFFFFFu));
    text += ", #" + std::string(hex);
  }
  if (_animation != LightAnimation::none) text += ", " + name(_animation);
  if (!_lit) text += ", doused";
  if (_source) text += ", from " + wireText(_source->kind()) + " " + _source->id();
  return text + ")";
}

std::ostream& operator<<(std::ostream& out, const LightSource& source) { return out << source.toString(); }
std::ostream& operator<<(std::ostream& out, const TokenLight& light) { return out << light.toString(); }

}  // namespace tabletop
