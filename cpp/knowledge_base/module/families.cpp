#include "module/families.hpp"

#include "module/dispatch.hpp"

namespace kb::families {

using namespace kb::dispatch;

// (new_ass) | (a, c, n) | (a, restrict)
Ref add_assertion(Function&, std::span<PyObject* const> args) {
  const Items items = args.subspan(1);
  KB_ASSERT(count_in(items, {1, 2, 3}));
  switch (items.size()) {
    case 1:
      KB_ASSERT(is_a(items[0], n::Assertion));
      call_private(n::_KnowledgeBase__add_assertion_1, args);
      return {};
    case 2:
      KB_ASSERT(is_a(items[0], n::Individual) && is_a(items[1], n::Restriction));
      call_private(n::_KnowledgeBase__add_assertion_3, args);
      return {};
    case 3:
      KB_ASSERT(is_a(items[0], n::Individual) && is_a(items[1], n::Concept) &&
                is_a(items[2], n::Degree));
      call_private(n::_KnowledgeBase__add_assertion_2, args);
      return {};
    default:
      no_match();
  }
}

}  // namespace kb::families
