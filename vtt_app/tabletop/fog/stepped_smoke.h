#pragma once
// The smoke of a view that holds still, kept as pictures painted a time step apart: each frame blends the two
// about its time, and the one after them is painted ahead on a pool thread, so while the view holds a frame
// paints no smoke, only the blend. The smoke drifts smoothly and slowly, so the blend lies within rounding of
// the picture painted at the frame's time. When the view, the size or the look changes, or before the kept
// pictures are ready, the picture is painted at the frame's time as `SmokePicture` paints it.
//
//   SteppedSmoke smoke(program);
//   QImage picture = smoke.render(rect, cellSize, viewport, time, look);  // every frame
#include <QImage>
#include <QSizeF>
#include <array>
#include <map>
#include <memory>
#include <optional>

#include "tabletop_core/world_rect.h"
#include "vtt_app/tabletop/fog/fog_smoke.h"

namespace app {

class SteppedSmoke {
 public:
  // Seconds of animation time between kept pictures.
  static constexpr double step = 0.5;

  explicit SteppedSmoke(SmokeProgramPtr program);
  ~SteppedSmoke();
  SteppedSmoke(const SteppedSmoke&) = delete;
  SteppedSmoke& operator=(const SteppedSmoke&) = delete;

  // The smoke of `rect` at half the viewport's size, as `SmokePicture::render` gives it; the last picture
  // itself while nothing changed.
  QImage render(const tabletop::WorldRect& rect, std::optional<double> cellSize, QSizeF viewport, double time,
                const SmokeLook& look = {});
  // Pictures painted so far, at a frame's time or at a step.
  int painted() const { return _painted; }
  // Whether the last picture was blended from kept steps.
  bool blended() const { return _blended; }
  void dispose();

 private:
  struct View {
    tabletop::WorldRect rect;
    std::optional<double> cellSize;
    QSize size;
    SmokeLook look;
    friend bool operator==(const View&, const View&) = default;
  };
  struct Ahead;
  // The kept picture of step `index`, taking the one painted ahead when it is done (or, with `wait`, once
  // it is done when it is that step's); null when not kept.
  const QImage* kept(long long index, bool wait);
  std::array<double, 21> uniformsAt(long long index) const;
  void paintAhead(long long index);
  void forgetSteps();

  SmokeProgramPtr _program;
  SmokePicture _atTime;
  std::optional<View> _view;
  std::optional<double> _lastTime;
  QImage _last;
  std::map<long long, QImage> _steps;
  std::shared_ptr<Ahead> _ahead;  // at work on a pool thread until its semaphore is released
  QImage _blends[2];              // painted into in turn, so the picture handed out last is never written
  int _nextBlend = 0;
  int _painted = 0;
  bool _blended = false;
};

}  // namespace app
