#pragma once

#include <string>

namespace tollivar {

// Removes a file should SIGINT, SIGTERM or SIGHUP end the process while one of these lives:
// for a file of plaintext that must not outlast a write cut short. A kill that cannot be
// caught (SIGKILL, a power cut) still leaves it.
//
// The signal is then handed on to what was there before: a handler the program set runs after
// the removal, a default one still ends the process by the signal. A signal the process
// ignores is left ignored.
class RemoveOnSignal {
public:
    explicit RemoveOnSignal(const std::string& path);
    ~RemoveOnSignal();
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

private:
    int slot_ = -1; // -1: not kept, the path being too long or every slot taken
};

} // namespace tollivar
