// Growing a vector by more than one element at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kb {

// Room for `extra` more items, growing the capacity geometrically (an exact reserve on every
// append would copy the whole array each time).
template <class T>
void room_for(std::vector<T>& v, std::size_t extra) {
  if (v.size() + extra <= v.capacity()) return;
  v.reserve(std::max(v.size() + extra, 2 * v.capacity()));
}

}  // namespace kb
