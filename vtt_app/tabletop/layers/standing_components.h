#pragma once
// The standing components the world puts into its layers when it loads, each at its drawing priority
// within its layer. Their drawing and input come with the doors, lighting, lights, felt marks, spawn
// areas, token and drawing gestures, turn marker, book pins and other users' activity; here they hold
// their places in the tree.
#include "platform/game/component.h"
#include "vtt_app/tabletop/activity/table_activity.h"
#include "vtt_app/tabletop/lights/light_layer.h"
#include "vtt_app/tabletop/walls/door_layer.h"

namespace app {

namespace standing_detail {

template <int Priority>
class StandingComponent : public platform::Component {
 public:
  StandingComponent() { setPriority(Priority); }
};

}  // namespace standing_detail

// Lighting layer: the lighting below the placed lights.
class LightingLayer final : public standing_detail::StandingComponent<0> {};
// Fog layer: above the fog that the scene bridge adds at priority 0.
class FeltLayer final : public standing_detail::StandingComponent<10> {};
// Overlay layer.
class SpawnLayer final : public standing_detail::StandingComponent<-2> {};
class TokenOverlay final : public standing_detail::StandingComponent<0> {};
class DrawingOverlay final : public standing_detail::StandingComponent<0> {};
class TurnMarker final : public standing_detail::StandingComponent<-2> {};
class PinLayer final : public standing_detail::StandingComponent<5> {};
// Runs the activity's clock with the frames, so pings expire.
class ActivityLayer final : public standing_detail::StandingComponent<-1> {
 public:
  explicit ActivityLayer(TableActivity& activity) : _activity(activity) {}
  void update(double dt) override { _activity.tick(dt); }

 private:
  TableActivity& _activity;
};

}  // namespace app
