/*
 * Holds the waiting calls in one list and runs the due ones from tick(), on a 16 ms frame ticker.
 * Both schedule() and tick() end in sleepOrTick(), which leaves the clock in one of three states:
 * both timers stopped, the ticker running, or the wake timer set for the earliest watch. When the
 * wake timer fires it just starts the ticker, so the watch runs at the tick after.
 */
#include "ui/shell/Clock.h"

#include "ui/shell/Guard.h"

#include <algorithm>
#include <cmath>

namespace tollivar::ui {

Clock::Clock(QObject* parent) : QObject(parent) {
    elapsed_.start();
    ticker_.setInterval(FrameMilliseconds);
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, &Clock::tick);
    wake_.setSingleShot(true);
    connect(&wake_, &QTimer::timeout, this, [this] { ticker_.start(); });
}

void Clock::once(QObject* context, std::function<void()> call, std::optional<double> seconds) {
    // Rounded up so that a call does not run early: 0.0101 s is 10.1 ms and becomes 11. No delay
    // gives 0, due at the next tick.
    const auto delay = static_cast<std::int64_t>(std::ceil(seconds.value_or(0.0) * 1000.0));
    schedule({elapsed_.elapsed() + delay, context, std::move(call)});
}

void Clock::watch(QObject* context, std::function<void()> call, double seconds) {
    const auto delay = static_cast<std::int64_t>(std::ceil(seconds * 1000.0));
    schedule({elapsed_.elapsed() + delay, context, std::move(call), true});
}

void Clock::schedule(Pending pending) {
    pending_.push_back(std::move(pending));
    sleepOrTick();
}

void Clock::sleepOrTick() {
    if (pending_.empty()) {
        ticker_.stop();
        wake_.stop();
        return;
    }
    if (!idle()) {
        wake_.stop();
        if (!ticker_.isActive()) {
            ticker_.start();
        }
        return;
    }
    ticker_.stop();
    std::int64_t first = pending_.front().due;
    for (const Pending& pending : pending_) {
        first = std::min(first, pending.due);
    }
    // An overdue watch would give a negative wait, so the wait is held at 0 or more.
    wake_.start(static_cast<int>(std::max<std::int64_t>(0, first - elapsed_.elapsed())));
}

bool Clock::idle() const {
    return std::all_of(pending_.begin(), pending_.end(),
                       [](const Pending& pending) { return pending.watch; });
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
    // Replaced before the calls run, so that a call may schedule another without changing the list
    // being walked.
    pending_ = std::move(later);
    for (Pending& pending : due) {
        // Checked just before the call, since an earlier call of the same frame may have destroyed
        // this context.
        if (pending.context) {
            guarded(pending.context.data(), pending.call);
        }
    }
    sleepOrTick();
}

} // namespace tollivar::ui
