#include "vtt_app/tabletop/fog/stepped_smoke.h"

#include <QSemaphore>
#include <cmath>
#include <utility>

#include "vtt_app/tabletop/fog/row_bands.h"
#include "vtt_app/tabletop/fog/smoke_blend.h"

namespace app {

struct SteppedSmoke::Ahead {
  long long index = 0;
  QImage picture;
  QSemaphore done;
};

SteppedSmoke::SteppedSmoke(SmokeProgramPtr program) : _program(program), _atTime(std::move(program)) {}

SteppedSmoke::~SteppedSmoke() { dispose(); }

QImage SteppedSmoke::render(const tabletop::WorldRect& rect, std::optional<double> cellSize, QSizeF viewport,
                            double time, const SmokeLook& look) {
  if (!_program) return {};
  const View view{.rect = rect, .cellSize = cellSize, .size = SmokePicture::pictureSize(viewport), .look = look};
  const bool held = _view == view;
  if (held && _lastTime == time && !_last.isNull()) return _last;
  if (!held) {
    forgetSteps();
    _view = view;
  }
  const bool moved = _lastTime.has_value() && *_lastTime != time;
  _lastTime = time;
  // Only a view that held while its time moved is kept in steps: a still frame is painted as it stands.
  if (held && moved && time >= 0) {
    const auto index = static_cast<long long>(std::floor(time / step));
    std::erase_if(_steps, [index](const auto& entry) { return entry.first < index; });
    if (const QImage* from = kept(index, false)) {
      // Crossing into a step, the picture after it is being painted ahead already: waiting for it costs less
      // than painting one. Where no pool thread was free to paint it, it is painted now.
      const QImage* to = kept(index + 1, true);
      if (to == nullptr) {
        to = &_steps.insert_or_assign(index + 1, _program->paint(uniformsAt(index + 1), view.size.width(),
                                                                 view.size.height()))
                  .first->second;
        ++_painted;
      }
      if (!_ahead && !_steps.contains(index + 2)) paintAhead(index + 2);
      QImage& out = _blends[_nextBlend];
      _nextBlend = 1 - _nextBlend;
      if (out.size() != view.size || !out.isDetached()) out = QImage(view.size, QImage::Format_ARGB32_Premultiplied);
      blendPictures(*from, *to, time / step - double(index), out);
      _last = out;
      _blended = true;
      return _last;
    }
    if (!_ahead) paintAhead(index);
  }
  _last = _atTime.render(rect, cellSize, viewport, time, look);
  _blended = false;
  ++_painted;
  return _last;
}

const QImage* SteppedSmoke::kept(long long index, bool wait) {
  if (_ahead) {
    bool done = false;
    if (wait && _ahead->index == index) {
      _ahead->done.acquire();
      done = true;
    } else {
      done = _ahead->done.tryAcquire();
    }
    if (done) {
      if (!_ahead->picture.isNull()) _steps.insert_or_assign(_ahead->index, std::move(_ahead->picture));
      _ahead.reset();
    }
  }
  const auto found = _steps.find(index);
  return found == _steps.end() ? nullptr : &found->second;
}

std::array<double, 21> SteppedSmoke::uniformsAt(long long index) const {
  return SmokePicture::uniformsOf(_view->rect, _view->cellSize, _view->size, double(index) * step, _view->look);
}

void SteppedSmoke::paintAhead(long long index) {
  auto job = std::make_shared<Ahead>();
  job->index = index;
  const std::array<double, 21> uniforms = uniformsAt(index);
  const QSize size = _view->size;
  const bool started = startOnFreePoolThread([job, program = _program, uniforms, size] {
    try {
      job->picture = program->paint(uniforms, size.width(), size.height());
    } catch (...) {
      job->picture = QImage();  // the frame paints at its own time instead, where a failure is reported
    }
    job->done.release();
  });
  if (started) {
    _ahead = std::move(job);
    ++_painted;
  }
}

void SteppedSmoke::forgetSteps() {
  // A picture still being painted is left to its thread, which shares it; it is never read.
  _ahead.reset();
  _steps.clear();
}

void SteppedSmoke::dispose() {
  forgetSteps();
  _atTime.dispose();
  _view.reset();
  _lastTime.reset();
  _last = QImage();
  _blended = false;
  _program.reset();
  _blends[0] = _blends[1] = QImage();
}

}  // namespace app
