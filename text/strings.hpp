// The text utilities of namespace strings: search keys, case folding,
// transliteration, UTF conversion, percent-encoding, affix tests, house-number
// split, highlight ranges, tokenizing and UTF-8 repair. All are pure and
// thread-safe.
#pragma once

#include "lumora/text/affixes.hpp"
#include "lumora/text/ascii.hpp"
#include "lumora/text/case_folding.hpp"
#include "lumora/text/decomposition.hpp"
#include "lumora/text/edit_distance.hpp"
#include "lumora/text/highlights.hpp"
#include "lumora/text/house_number.hpp"
#include "lumora/text/latin_to_ascii.hpp"
#include "lumora/text/percent_encode.hpp"
#include "lumora/text/search_key.hpp"
#include "lumora/text/tokenize.hpp"
#include "lumora/text/utf.hpp"
#include "lumora/text/valid_utf8.hpp"
