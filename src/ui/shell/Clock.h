#pragma once

#include <QElapsedTimer>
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

    // Skipped when context is gone by then. A failure inside call is reported, not thrown.
    void once(QObject* context, std::function<void()> call,
              std::optional<double> seconds = std::nullopt);
    // The same for a watch that is always under way, such as the idle time's: it does not
    // keep the clock from being idle.
    void watch(QObject* context, std::function<void()> call, double seconds);

    // How many frames have run; a call scheduled during frame f runs at f + 1 at the earliest.
    std::uint64_t frame() const { return frame_; }
    // Milliseconds since the clock started, as its calls fall due.
    std::int64_t now() const { return elapsed_.elapsed(); }
    // No call is waiting but watches.
    bool idle() const;

private:
    struct Pending {
        std::int64_t due;
        QPointer<QObject> context;
        std::function<void()> call;
        bool watch = false;
    };
    void schedule(Pending pending);

    void tick();

    // Ticks while calls wait; with only watches waiting, sleeps until the first falls due.
    void sleepOrTick();

    QElapsedTimer elapsed_;
    QTimer ticker_;
    QTimer wake_;
    std::vector<Pending> pending_; // in scheduling order
    std::uint64_t frame_ = 0;
};

} // namespace tollivar::ui
