#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// The one wrapper over nlohmann's JSON: the browser's messages and the program's own stores.
namespace tollivar::json {

using Value = nlohmann::json;

// Parses one JSON object; throws Error for text that is not one.
Value parseObject(std::string_view text);

// The object as compact UTF-8 text. Invalid UTF-8 in a string is replaced, never thrown on.
std::string text(const Value& value);

// A member that is a string, else empty.
std::string stringOf(const Value& object, const char* name);

// Overwrites every string of a value: what a message or a store held of a secret.
void wipe(Value& value) noexcept;

// A value whose strings are overwritten when it goes.
struct Wiped {
    Value value;
    ~Wiped() { wipe(value); }
};

} // namespace tollivar::json
