// Where the probe for a key made of addresses starts in an open-addressed table of 2^Bits slots.
// The low bits of an object's address are always zero and a product keeps its low bits from its
// factors' low bits, so the top bits of a multiplicative hash are taken.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kb {

template <unsigned Bits>
std::size_t first_slot(const void* a, const void* b = nullptr) noexcept {
  static_assert(Bits > 0 && Bits < 32);
  const std::uint64_t h = reinterpret_cast<std::uintptr_t>(a) * 0x9E3779B97F4A7C15ULL ^
                          reinterpret_cast<std::uintptr_t>(b) * 0xC2B2AE3D27D4EB4FULL;
  return static_cast<std::size_t>(h >> (64 - Bits));
}

}  // namespace kb
