// The named constants a script may use: window, dialog and control styles and the
// standard control numbers. Their values are those the window manager gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rc {

std::optional<std::uint32_t> FindStyleConstant(std::string_view name);

}  // namespace rc
