/*
 * Keeps one time for every clock and runs each clock's waiting calls in frames. once() and watch()
 * add to the pending list, and sleepOrTick() then picks the timer: the repeating ticker while an
 * ordinary call waits, a single wake-up when only watches do. tick() takes out the calls that are
 * due, runs them and picks the timer again. A HeldTime freezes the shared time; advance() then
 * moves it and ticks the clocks that have calls due.
 */
#include "ui/frame/Clock.h"

#include "ui/frame/Guard.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tollivar::ui {

namespace {

// The one time every clock reads. Held time goes on from where real time stood, and real time
// from where held time was left, so that it never runs backwards.
struct Time {
    QElapsedTimer real;
    // Added to real time whenever no hold is in force; the end of the last hold sets it anew.
    std::int64_t offset = 0;
    int holds = 0;
    std::int64_t held = 0;
    std::int64_t wallAtHeld = 0; // the wall time when held time stood at held
    std::vector<Clock*> clocks;

    std::int64_t now() const { return holds > 0 ? held : real.elapsed() + offset; }
};

Time& time() {
    // Never destroyed: a clock may outlive the statics.
    static Time* shared = [] {
        auto* made = new Time;
        made->real.start();
        return made;
    }();
    return *shared;
}

std::int64_t milliseconds(double seconds) {
    // Rounded up so that no call is early: 0.0162 s gives 17 ms, not 16.
    return static_cast<std::int64_t>(std::ceil(seconds * 1000.0));
}

bool registered(const Clock* clock) {
    const std::vector<Clock*>& clocks = time().clocks;
    return std::find(clocks.begin(), clocks.end(), clock) != clocks.end();
}

} // namespace

Clock::Clock(QObject* parent) : QObject(parent), start_(time().now()) {
    time().clocks.push_back(this);
    ticker_.setInterval(FrameMilliseconds);
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, &Clock::tick);
    wake_.setSingleShot(true);
    connect(&wake_, &QTimer::timeout, this, [this] { ticker_.start(); });
}

Clock::~Clock() {
    std::erase(time().clocks, this);
}

std::int64_t Clock::now() const {
    return time().now() - start_;
}

void Clock::once(QObject* context, std::function<void()> call, std::optional<double> seconds) {
    schedule({now() + milliseconds(seconds.value_or(0.0)), context, std::move(call)});
}

void Clock::watch(QObject* context, std::function<void()> call, double seconds) {
    schedule({now() + milliseconds(seconds), context, std::move(call), true});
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
        // Starting a running QTimer begins its interval again, so a steady flow of new calls could
        // keep putting the frame off.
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
    const std::int64_t wait = std::max<std::int64_t>(0, first - now());
    if (time().holds > 0 && wait > 0) {
        // Held time wakes the clock itself as it moves.
        wake_.stop();
        return;
    }
    // The wake-up only starts the ticker, whose next frame runs the watch. Should the wake-up come
    // a little early, tick() finds nothing due and this function sleeps again for the rest.
    wake_.start(static_cast<int>(wait));
}

bool Clock::idle() const {
    return std::all_of(pending_.begin(), pending_.end(),
                       [](const Pending& pending) { return pending.watch; });
}

std::optional<double> Clock::untilNextCall() const {
    std::optional<std::int64_t> first;
    for (const Pending& pending : pending_) {
        if (!pending.watch) {
            first = std::min(first.value_or(pending.due), pending.due);
        }
    }
    if (!first) {
        return std::nullopt;
    }
    return static_cast<double>(std::max<std::int64_t>(0, *first - now())) / 1000.0;
}

bool Clock::anyDue() const {
    const std::int64_t current = now();
    return std::any_of(pending_.begin(), pending_.end(),
                       [current](const Pending& pending) { return pending.due <= current; });
}

void Clock::tick() {
    ++frame_;
    const std::int64_t current = now();
    // Calls that these calls schedule belong to a later frame.
    std::vector<Pending> due;
    std::vector<Pending> later;
    for (Pending& pending : pending_) {
        (pending.due <= current ? due : later).push_back(std::move(pending));
    }
    // Put back before the calls run: they may add to pending_, and assigning afterwards would lose
    // what they added.
    pending_ = std::move(later);
    for (Pending& pending : due) {
        // Asked just before each call, as an earlier call of the same frame may have deleted the
        // context.
        if (pending.context) {
            guarded(pending.context.data(), pending.call);
        }
    }
    sleepOrTick();
}

Clock::HeldTime::HeldTime() {
    Time& shared = time();
    // Holds may nest; only the outermost one freezes the time.
    if (shared.holds++ == 0) {
        // Worked out by hand, because holds is already raised and now() would give the old held
        // value.
        shared.held = shared.real.elapsed() + shared.offset;
        shared.wallAtHeld = QDateTime::currentMSecsSinceEpoch();
        // Clocks asleep until a watch must stop their wake-up, which would still run on real time.
        for (Clock* clock : shared.clocks) {
            clock->sleepOrTick();
        }
    }
}

Clock::HeldTime::~HeldTime() {
    Time& shared = time();
    if (--shared.holds == 0) {
        // Makes now() go on from held. With held at 35000 and real time at 5200, the offset
        // becomes 29800, and 5200 + 29800 is 35000 again.
        shared.offset = shared.held - shared.real.elapsed();
        for (Clock* clock : shared.clocks) {
            clock->sleepOrTick();
        }
    }
}

void Clock::advance(double seconds) {
    Time& shared = time();
    if (shared.holds == 0) {
        throw std::logic_error("Clock::advance needs held time");
    }
    // A negative step counts as 0, so held time does not go back.
    const std::int64_t step = std::max<std::int64_t>(0, std::llround(seconds * 1000.0));
    shared.held += step;
    shared.wallAtHeld += step;
    // A call may make or end a clock: each is looked up again before its frame.
    const std::vector<Clock*> clocks = shared.clocks;
    for (Clock* clock : clocks) {
        // The lookup comes first, since anyDue() on a deleted clock would read freed memory.
        if (registered(clock) && clock->anyDue()) {
            clock->tick();
        }
    }
}

std::int64_t Clock::wallMilliseconds() {
    // Not real time plus the monotonic clock: that one stops while the machine sleeps.
    const Time& shared = time();
    return shared.holds > 0 ? shared.wallAtHeld : QDateTime::currentMSecsSinceEpoch();
}

void Clock::setWallTime(std::int64_t unixMilliseconds) {
    Time& shared = time();
    if (shared.holds == 0) {
        throw std::logic_error("Clock::setWallTime needs held time");
    }
    shared.wallAtHeld = unixMilliseconds;
}

} // namespace tollivar::ui
