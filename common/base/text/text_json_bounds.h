// A bound on a peer's JSON text checked before it is parsed: a parser builds a value for every array and object
// it opens, so a few megabytes of "[[[[..." cost hundreds of megabytes while being parsed, and the heap keeps
// much of it after the text is refused. The check reads the text once, allocates nothing, and counts brackets
// outside strings only.
//
//   if (!vexor::text::jsonWithinBounds(body, vexor::text::kReplyJsonBounds)) { ... refused, as text that is no JSON ...}
//   const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
#pragma once

#include <cstddef>
#include <string_view>

namespace vexor::text {

struct JsonBounds {
    std::size_t maxBytes;
    std::size_t maxDepth;  // arrays and objects open at once
};

// A peer's answer to a login, a provider list or a status request: small objects.
inline constexpr JsonBounds kReplyJsonBounds{1024 * 1024, 64};
// Any other document of a peer (lists, settings, notifications): its size is the transport's to bound.
inline constexpr JsonBounds kDocumentJsonBounds{static_cast<std::size_t>(-1), 512};

// Whether text is at most maxBytes long and nests at most maxDepth deep. Says nothing about whether it is
// JSON; brackets in strings (escapes included) do not count.
bool jsonWithinBounds(std::string_view text, const JsonBounds& bounds);

}  // namespace vexor::text
