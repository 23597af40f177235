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

    // How many frames have run; a call scheduled during frame f runs at f + 1 at the earliest.
    std::uint64_t frame() const { return frame_; }
    bool idle() const { return pending_.empty(); }

private:
    struct Pending {
        std::int64_t due;
        QPointer<QObject> context;
        std::function<void()> call;
    };

    void tick();

    QElapsedTimer elapsed_;
    QTimer ticker_;
    std::vector<Pending> pending_; // in scheduling order
    std::uint64_t frame_ = 0;
};

} // namespace tollivar::ui
