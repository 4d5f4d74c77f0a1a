#pragma once

#include <functional>

#include "quillmoth/tools/liquify.hpp"

namespace quillmoth::engine {

// The liquify panel's settings as the editor holds them.
struct LiquifySettings {
    tools::LiquifyMode mode = tools::LiquifyMode::push;
    double size = 80;       // brush diameter, 8..240
    double pressure = 50;   // 0..100
    double distortion = 0;  // 0..100
    double momentum = 0;    // 0..100
};

// When liquify stamps are laid while the pointer is held, and the glide after release. The
// pointer dispatch owns one: it calls `press` after `beginLiquifyStroke` accepted the press,
// `move` and `release` from pointer events, and `frame` once per display frame while `wantsFrames`
// is true. Stamps and the end of the stroke go out through the two callbacks.
class LiquifyStampLoop {
  public:
    using ApplyStamp = std::function<void(double x, double y, const tools::LiquifyStamp&)>;
    using EndStroke = std::function<void()>;

    LiquifyStampLoop(ApplyStamp applyStamp, EndStroke endStroke);

    void setSettings(const LiquifySettings& settings) { settings_ = settings; }
    const LiquifySettings& settings() const { return settings_; }

    // `pointerPressure` is the pen pressure (fallback 0) for a pen, 1 otherwise; `now` in ms.
    void press(double x, double y, double pointerPressure, double now);
    // A move with a button down; the pressure only for a pen.
    void move(double x, double y, const double* penPressure = nullptr);
    // One display frame at `now` (ms).
    void frame(double now);
    // Pointer-up or pointer-cancel: ends the stroke, or starts the momentum glide.
    void release();
    // Leaving liquify: no more stamps and no glide (the caller ends the stroke and the session).
    void stop();

    bool held() const { return held_; }
    bool gliding() const { return gliding_; }
    bool wantsFrames() const { return held_ || gliding_; }
    double glideAmount() const { return glideAmount_; }
    double pointerPressure() const { return pointerPressure_; }

  private:
    double spacing() const;
    void stamp(double x, double y, double amount);

    ApplyStamp applyStamp_;
    EndStroke endStroke_;
    LiquifySettings settings_;
    bool held_ = false;
    bool gliding_ = false;
    double x_ = 0;
    double y_ = 0;
    double markX_ = 0;
    double markY_ = 0;
    double dirX_ = 1;
    double dirY_ = 0;
    double carry_ = 0;
    double lastStampTime_ = 0;
    double pointerPressure_ = 1;
    double glideAmount_ = 1;
};

}  // namespace quillmoth::engine
