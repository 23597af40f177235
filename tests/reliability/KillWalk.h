#pragma once

// What the kill-walk test and its helper process share.
namespace tollivar::killwalk {

inline constexpr const char* User = "walking user";
inline constexpr const char* Password = "walking master password";
// What a change of master password changes it to.
inline constexpr const char* NewPassword = "walking new master password";

// The conflict copy that the helper's merge takes in.
inline constexpr const char* ConflictCopy = "Data3 (conflicted copy).dat";

// The helper's exit status when it ended itself at the asked step.
inline constexpr int Killed = 99;

} // namespace tollivar::killwalk
