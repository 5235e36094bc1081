// Method tables: one row per function object of a class body, in definition order.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/function.hpp"

namespace kb::module {

enum class Kind : std::uint8_t {
  Instance,          // first parameter self, stored as created
  ClassMethod,       // first parameter cls, wrapped in classmethod
  Static,            // wrapped in staticmethod
  Plain,             // no self, stored as created
  Stub,              // overload stub: passed to typing.overload
  StaticStub,        // staticmethod, then typing.overload
  Dispatcher,        // (self, *args), or (*args) as a plain function
  StaticDispatcher,  // (*args) wrapped in staticmethod
  Private,           // stored under its class-private name
  StaticPrivate,     // the same, wrapped in staticmethod
};

// `params` lists the parameters, separated by "; ", each as `name` or `name: annotation text`;
// a dispatcher's variable argument list is written `*args`. `returns` is the return annotation
// text, or null for a function without one.
struct Row {
  Kind kind;
  const char* name;
  const char* params;
  const char* returns;
  Body body;
};

struct ClassSpec {
  const char* name;
  std::span<const Row> rows;
};

extern const ClassSpec restricted_kb_unpickler;
extern const ClassSpec knowledge_base;
extern const ClassSpec datatype_reasoner;
extern const ClassSpec lukasiewicz_solver;
extern const ClassSpec zadeh_solver;
extern const ClassSpec classical_solver;
extern const ClassSpec individual_handler;
extern const ClassSpec created_individual_handler;

}  // namespace kb::module
