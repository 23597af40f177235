#pragma once

#include "platform/FaultSeams.h"

#include <utility>

// The engine's fault seams, each set for the life of one object and put back after.
namespace tollivar::testing {

// While one lives, a write step fails where hook says so.
class ScopedWriteFault {
public:
    explicit ScopedWriteFault(WriteFaultHook hook)
        : previous_(setWriteFaultHook(std::move(hook))) {}
    ~ScopedWriteFault() { setWriteFaultHook(std::move(previous_)); }
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;

private:
    WriteFaultHook previous_;
};

// While one lives, Unnamed writes go as on a file system without unnamed files.
class ScopedNoUnnamedFiles {
public:
    ScopedNoUnnamedFiles() : previous_(allowUnnamedFiles(false)) {}
    ~ScopedNoUnnamedFiles() { allowUnnamedFiles(previous_); }
    ScopedNoUnnamedFiles(const ScopedNoUnnamedFiles&) = delete;
    ScopedNoUnnamedFiles& operator=(const ScopedNoUnnamedFiles&) = delete;

private:
    bool previous_;
};

// While one lives, every use of ICU fails as if it could not be loaded.
class ScopedIcuMissing {
public:
    ScopedIcuMissing() : previous_(pretendIcuMissing(true)) {}
    ~ScopedIcuMissing() { pretendIcuMissing(previous_); }
    ScopedIcuMissing(const ScopedIcuMissing&) = delete;
    ScopedIcuMissing& operator=(const ScopedIcuMissing&) = delete;

private:
    bool previous_;
};

} // namespace tollivar::testing
