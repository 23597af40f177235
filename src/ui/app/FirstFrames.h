#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QQuickWindow;
class Screen_Manager;

namespace tollivar::ui {

// Tells when a screen is first drawn: after each change of screen, the next frame the window
// puts out calls shown() with the screen's name. For measuring the start and the sign-in.
class FirstFrames : public QObject {
    Q_OBJECT
public:
    FirstFrames(QQuickWindow& window, Screen_Manager& root,
                std::function<void(const QString& screen)> shown);

    // The variable that makes the program say each screen's first frame on standard error.
    static constexpr const char* ReportVariable = "TOLLIVAR_REPORT_FIRST_FRAMES";

private:
    void frameShown();

    Screen_Manager& root_;
    std::function<void(const QString&)> shown_;
    QString waiting_; // the screen whose first frame is still to come
};

} // namespace tollivar::ui
