// How a type takes part in property-list coding: a specialisation of
// Coding<T> with `static void encode(const Encoder&, const T&)` and
// `static T decode(const Decoder&)`. Both may throw the coder's errors,
// which the top-level encoder and decoder turn into their results.
#pragma once

namespace lumora::host {

class Encoder;
class Decoder;

template <typename T, typename Enable = void>
struct Coding;

}  // namespace lumora::host
