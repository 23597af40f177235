#pragma once

#include <string>

// What the engine may change on a text input. The interface implements this over its own
// widgets, so the engine never sees a widget type.
namespace tollivar {

// Components from 0 to 1.
struct Rgba {
    double r, g, b, a;

    bool operator==(const Rgba&) const = default;
};

namespace colors {

inline constexpr Rgba ErrorBackground{0.8, 0.0, 0.0, 1.0};
inline constexpr Rgba ErrorHintText{0.2, 0.2, 0.2, 1.0};
inline constexpr Rgba ErrorCursor{0.0, 0.0, 0.0, 1.0};
inline constexpr Rgba NormalHintText{0.5, 0.5, 0.5, 1.0};
inline constexpr Rgba Accent{0.0, 171.0 / 255.0, 174.0 / 255.0, 1.0};
inline constexpr Rgba InputBackground{45.0 / 255.0, 45.0 / 255.0, 45.0 / 255.0, 1.0};

} // namespace colors

class InputLook {
public:
    virtual ~InputLook() = default;

    virtual void setBackgroundColor(Rgba color) = 0;
    virtual void setHintTextColor(Rgba color) = 0;
    virtual void setCursorColor(Rgba color) = 0;
    virtual void setHintText(const std::string& text) = 0;
};

} // namespace tollivar
