// Writes the succinct structures (bit vectors, darray, Elias-Fano, compressed
// lists, rank/select vectors) in their mapped layout, each field padded to 4.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/index_writer/byte_writer.hpp"

namespace testsupport {

using Bits = std::vector<bool>;

void WriteBitVector(ByteWriter& out, const Bits& bits);
// Blocks whose positions span at least overflowSpan are listed explicitly.
void WriteDarray(ByteWriter& out, const Bits& bits, bool zeros, uint64_t overflowSpan = 1 << 16);
// lowBits overrides the usual floor(log2(universe / count)).
void WriteEliasFano(ByteWriter& out, const std::vector<uint64_t>& values,
                    std::optional<uint8_t> lowBits = {}, uint64_t overflowSpan = 1 << 16);
void WriteCompressedList(ByteWriter& out, const std::vector<uint64_t>& values);
void WriteRsBitVector(ByteWriter& out, const Bits& bits);

Bytes EliasFanoBytes(const std::vector<uint64_t>& values);
Bytes RsBitVectorBytes(const Bits& bits);

}  // namespace testsupport
