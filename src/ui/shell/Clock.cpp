#include "ui/shell/Clock.h"

#include "ui/shell/Guard.h"

#include <cmath>

namespace tollivar::ui {

Clock::Clock(QObject* parent) : QObject(parent) {
    elapsed_.start();
    ticker_.setInterval(FrameMilliseconds);
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, &Clock::tick);
}

void Clock::once(QObject* context, std::function<void()> call, std::optional<double> seconds) {
    const auto delay = static_cast<std::int64_t>(std::ceil(seconds.value_or(0.0) * 1000.0));
    pending_.push_back({elapsed_.elapsed() + delay, context, std::move(call)});
    if (!ticker_.isActive()) {
        ticker_.start();
    }
}

void Clock::tick() {
    ++frame_;
    const std::int64_t now = elapsed_.elapsed();
    // Calls that these calls schedule belong to a later frame.
    std::vector<Pending> due;
    std::vector<Pending> later;
    for (Pending& pending : pending_) {
        (pending.due <= now ? due : later).push_back(std::move(pending));
    }
    pending_ = std::move(later);
    for (Pending& pending : due) {
        if (pending.context) {
            guarded(pending.context.data(), pending.call);
        }
    }
    if (pending_.empty()) {
        ticker_.stop();
    }
}

} // namespace tollivar::ui
