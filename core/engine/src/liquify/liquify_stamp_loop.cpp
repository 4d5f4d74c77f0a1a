/*
 * Spreads liquify stamps evenly along the pointer's path, however irregularly its events arrive.
 * Moves only record the latest position; each frame walks from the last mark to it, and after
 * release lets the stroke glide on with fading strength. Stamps and the end of the stroke are
 * reported through two callbacks, and time comes in from the caller in milliseconds.
 */
#include "quillmoth/engine/liquify_stamp_loop.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "quillmoth/brush/brush_math.hpp"

namespace quillmoth::engine {

namespace {

// A non-directional mode held still lays one stamp per this many milliseconds at most.
constexpr double kHeldStampInterval = 32;
// Both the strength at which a glide ends and the base of its decay: falling from 1 by pow(0.05, 1
// / (8 + 100m)) per frame, it gets here after about 8 + 100m frames, so momentum 50 lasts about
// 58.
constexpr double kGlideEnd = 0.05;

}  // namespace

LiquifyStampLoop::LiquifyStampLoop(ApplyStamp applyStamp, EndStroke endStroke)
    : applyStamp_(std::move(applyStamp)), endStroke_(std::move(endStroke)) {}

// Stamps lie 14% of the size apart but at least 2: size 100 gives 14, size 8 gives 2 instead of
// 1.12.
double LiquifyStampLoop::spacing() const {
    return std::max(2.0, settings_.size * 0.14);
}

void LiquifyStampLoop::stamp(double x, double y, double amount) {
    tools::LiquifyStamp s;
    s.mode = settings_.mode;
    s.radius = std::max(1.0, settings_.size / 2);
    s.pressure = settings_.pressure / 100;
    s.distortion = settings_.distortion / 100;
    s.pointerPressure = pointerPressure_;
    s.amount = amount;
    s.dirX = dirX_;
    s.dirY = dirY_;
    if (applyStamp_) applyStamp_(x, y, s);
}

void LiquifyStampLoop::press(double x, double y, double pointerPressure, double now) {
    pointerPressure_ = pointerPressure;
    x_ = markX_ = x;
    y_ = markY_ = y;
    dirX_ = 1;
    dirY_ = 0;
    carry_ = 0;
    lastStampTime_ = now;
    held_ = true;
    // A directional mode has no movement to follow yet, so its first stamp waits for a frame.
    if (!tools::isDirectionalLiquifyMode(settings_.mode)) stamp(x, y, 1);
}

void LiquifyStampLoop::move(double x, double y, const double* penPressure) {
    if (!held_) return;
    x_ = x;
    y_ = y;
    if (penPressure != nullptr) pointerPressure_ = *penPressure;
}

void LiquifyStampLoop::frame(double now) {
    if (held_) {
        const double step = spacing();
        const double dx = x_ - markX_;
        const double dy = y_ - markY_;
        const double length = std::sqrt(dx * dx + dy * dy);
        bool laid = false;
        // Smaller movements leave the mark where it is, so slow drift adds up until it counts.
        if (length > 0.01) {
            dirX_ = dx;
            dirY_ = dy;
            // carry_ is the distance travelled since the last stamp. With step 14, carry 10 and
            // length 30, stamps fall at 4 and 18, and the new carry is 40 mod 14 = 12, the
            // distance left after 18. The carry can exceed the step when the size was reduced
            // between frames; then a stamp is due at once.
            const double first = carry_ >= step ? 0 : step - carry_;
            for (double s = first; s <= length + 0.001; s += step) {
                stamp(markX_ + dx * (s / length), markY_ + dy * (s / length), 1);
                laid = true;
            }
            carry_ = std::fmod(carry_ + length, step);
            markX_ = x_;
            markY_ = y_;
        }
        if (!laid && !tools::isDirectionalLiquifyMode(settings_.mode) &&
            now - lastStampTime_ >= kHeldStampInterval) {
            stamp(x_, y_, 1);
            laid = true;
        }
        if (laid) lastStampTime_ = now;
    }
    if (gliding_) {
        const double m = settings_.momentum / 100;
        glideAmount_ *= brush::math::pow(kGlideEnd, 1 / (8 + 100 * m));
        if (glideAmount_ < kGlideEnd) {
            gliding_ = false;
            if (endStroke_) endStroke_();
            return;
        }
        if (tools::isDirectionalLiquifyMode(settings_.mode)) {
            const double length = std::sqrt(dirX_ * dirX_ + dirY_ * dirY_);
            // The direction is a raw movement delta, so it is normalised to advance exactly one
            // spacing per frame; the 1 avoids dividing by zero.
            const double unit = length == 0 ? 1 : length;
            x_ += spacing() * dirX_ / unit;
            y_ += spacing() * dirY_ / unit;
        }
        stamp(x_, y_, glideAmount_);
    }
}

void LiquifyStampLoop::release() {
    if (!held_) return;
    held_ = false;
    const double m = settings_.momentum / 100;
    if (m <= 0.01 || gliding_) {
        if (endStroke_) endStroke_();
        return;
    }
    gliding_ = true;
    glideAmount_ = 1;
}

// Doesn't report the end of the stroke; a caller that wants it recorded must end it itself, as
// LiquifyPointer::setEnabled does.
void LiquifyStampLoop::stop() {
    held_ = false;
    gliding_ = false;
}

}  // namespace quillmoth::engine
