#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tollivar::ui {

// One-shot timers on the event thread. Time moves in frames of 1/60 s: a call without a
// delay runs at the next frame, a call with one at the first frame when it is due, and the
// calls due at one frame run in the order they were scheduled, whatever their delays.
class Clock : public QObject {
    Q_OBJECT
public:
    static constexpr int FrameMilliseconds = 16;

    explicit Clock(QObject* parent = nullptr);
    ~Clock() override;

    // Skipped when context is gone by then. A failure inside call is reported, not thrown.
    void once(QObject* context, std::function<void()> call,
              std::optional<double> seconds = std::nullopt);
    // The same for a watch that is always under way, such as the idle time's: it does not
    // keep the clock from being idle.
    void watch(QObject* context, std::function<void()> call, double seconds);

    // How many frames have run; a call scheduled during frame f runs at f + 1 at the earliest.
    std::uint64_t frame() const { return frame_; }
    // Milliseconds since the clock started, as its calls fall due.
    std::int64_t now() const;
    // The wall time, in milliseconds since the Unix epoch: the system's, but under held time
    // it stands still too and moves only with advance().
    static std::int64_t wallMilliseconds();
    // No call is waiting but watches.
    bool idle() const;
    // Seconds until the first waiting call that is not a watch falls due: 0 when one is due
    // now, none when only watches wait.
    std::optional<double> untilNextCall() const;

    // For tests, so that none waits for a delay to pass: while a HeldTime lives, the time of
    // every clock stands still but for advance(). Frames still run on the event loop.
    class HeldTime {
    public:
        HeldTime();
        ~HeldTime();
        HeldTime(const HeldTime&) = delete;
        HeldTime& operator=(const HeldTime&) = delete;
    };
    // Moves held time on by seconds, then runs one frame of every clock with calls due then:
    // as when the event loop was held that long, they run in the order they were scheduled.
    // Throws std::logic_error when no HeldTime lives.
    static void advance(double seconds);
    // Sets the held wall time, from which advance() moves it on. Throws std::logic_error when
    // no HeldTime lives.
    static void setWallTime(std::int64_t unixMilliseconds);

private:
    struct Pending {
        std::int64_t due;
        QPointer<QObject> context;
        std::function<void()> call;
        bool watch = false;
    };
    void schedule(Pending pending);
    bool anyDue() const;

    void tick();

    // Ticks while calls wait; with only watches waiting, sleeps until the first falls due.
    void sleepOrTick();

    std::int64_t start_;
    QTimer ticker_;
    QTimer wake_;
    std::vector<Pending> pending_; // in scheduling order
    std::uint64_t frame_ = 0;
};

} // namespace tollivar::ui
