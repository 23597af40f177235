/*
 * Keeps three process-wide switches whose setters swap in a value and return the old one, so
 * nested overrides are undone by putting the returned values back in reverse order.
 */
#include "platform/FaultSeams.h"

#include <atomic>
#include <utility>

namespace tollivar {

namespace {

WriteFaultHook& faultHook() {
    static WriteFaultHook hook;
    return hook;
}

bool& unnamedFiles() {
    static bool allowed = true;
    return allowed;
}

// Read by whichever thread loads ICU first.
std::atomic<bool> icuMissing{false};

} // namespace

bool injectedFault(const std::string& path, WriteStep step) {
    // The emptiness test comes first because calling an empty std::function throws
    // std::bad_function_call.
    return faultHook() && faultHook()(path, step);
}

WriteFaultHook setWriteFaultHook(WriteFaultHook hook) {
    // Swapped without a lock, so no other thread may be asking injectedFault() meanwhile.
    return std::exchange(faultHook(), std::move(hook));
}

bool unnamedFilesAllowed() {
    return unnamedFiles();
}

bool allowUnnamedFiles(bool allowed) {
    return std::exchange(unnamedFiles(), allowed);
}

bool icuPretendsMissing() {
    return icuMissing.load();
}

bool pretendIcuMissing(bool missing) {
    return icuMissing.exchange(missing);
}

} // namespace tollivar
