// The trie keys the offline engine looks addresses up by, computed with the
// engine's own language rules so generated address tiles answer its queries.
#pragma once

#include "tools/index_writer/address_tile_writer.hpp"

namespace demoregion {

testsupport::AddressKeyRules EngineAddressKeyRules();

}  // namespace demoregion
