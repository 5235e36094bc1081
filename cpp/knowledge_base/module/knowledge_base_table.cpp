// The class body of KnowledgeBase, in definition order.
#include "core/core.hpp"
#include "module/families.hpp"
#include "module/table.hpp"

namespace kb::module {

namespace {

using enum Kind;

// clang-format off
const Row kRows[] = {
    {Instance, "__init__", "self", "None", core::init},
    {Stub, "add_assertion", "self; new_ass: Assertion", "None", nullptr},
    {Stub, "add_assertion", "self; a: Individual; c: Concept; n: Degree", "None", nullptr},
    {Stub, "add_assertion", "self; a: Individual; restrict: Restriction", "None", nullptr},
    {Dispatcher, "add_assertion", "self; *args", "None", families::add_assertion},
    {Private, "__add_assertion_1", "self; new_ass: Assertion", "None", NOT_BUILT},
    {Private, "__add_assertion_2", "self; a: Individual; c: Concept; n: Degree", "None", NOT_BUILT},
    {Private, "__add_assertion_3", "self; a: Individual; restrict: Restriction", "None", NOT_BUILT},
};
// clang-format on

}  // namespace

// Row order is definition order: the three add_assertion stubs precede the dispatcher that shares
// their name, as typing overloads precede their implementation. run_body takes this object's
// address, and a namespace-scope const is visible there only if an earlier extern declaration
// gives it external linkage.
const ClassSpec knowledge_base{"KnowledgeBase", kRows};

}  // namespace kb::module
