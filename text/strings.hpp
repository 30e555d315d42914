// The text utilities of namespace strings: search keys, case folding,
// transliteration, UTF conversion, percent-encoding, affix tests, house-number
// split, highlight ranges, tokenizing and UTF-8 repair. All are pure and
// thread-safe.
#pragma once

#include "text/affixes.hpp"
#include "text/ascii.hpp"
#include "text/case_folding.hpp"
#include "text/decomposition.hpp"
#include "text/edit_distance.hpp"
#include "text/highlights.hpp"
#include "text/house_number.hpp"
#include "text/latin_to_ascii.hpp"
#include "text/percent_encode.hpp"
#include "text/search_key.hpp"
#include "text/tokenize.hpp"
#include "text/utf.hpp"
#include "text/valid_utf8.hpp"
