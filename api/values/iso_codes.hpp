// The code lists that languages and countries are checked against: the 185
// language codes the library accepts (ISO 639-1 with "bh", plus "pox"), in
// their declaration order, and the 249 ISO 3166-1 alpha-2 country codes in
// upper case, by the countries' English short names.
#pragma once

#include <array>
#include <string_view>

namespace LumoraSearch {

extern const std::array<std::string_view, 185> kISO639_1Codes;
extern const std::array<std::string_view, 249> kISO3166_1Alpha2Codes;

}  // namespace LumoraSearch
