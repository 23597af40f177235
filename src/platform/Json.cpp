/*
 * Parses, writes, reads and wipes JSON values, with malformed text reported as Error and not as
 * the library's own exception.
 */
#include "platform/Json.h"

#include "platform/Crypto.h"
#include "platform/Errors.h"

namespace tollivar::json {

Value parseObject(std::string_view text) {
    Value value = Value::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        throw Error("The message is not a JSON object.");
    }
    return value;
}

std::string text(const Value& value) {
    return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

std::string stringOf(const Value& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Goes down through arrays and objects to their strings; numbers, booleans and nulls hold none and
// are passed over.
void wipe(Value& value) noexcept {
    if (value.is_string()) {
        crypto::wipe(value.get_ref<std::string&>());
    } else if (value.is_structured()) {
        for (Value& item : value) {
            wipe(item);
        }
    }
}

} // namespace tollivar::json
