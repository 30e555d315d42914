// The engine's built-in per-language query settings, as one constant JSON text.
#pragma once

namespace search {

// The NUL-terminated settings text; the same pointer on every call.
const char* GetBuiltinConfig();

}  // namespace search
