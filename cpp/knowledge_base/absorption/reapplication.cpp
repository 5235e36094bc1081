#include "absorption/reapplication.hpp"

#include <vector>

#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::absorption {

namespace {

thread_local Reapplication* current = nullptr;

Ref id_of(PyObject* o) {
  return check(PyLong_FromVoidPtr(o));
}

}  // namespace

Reapplication::Reapplication(PyObject* kb) : kb_(kb), outer_(current) {
  if (truth(getattr(kb, n::KB_LOADED).get())) {
    individuals_ = new_set();
    for_each(check(PyMapping_Values(getattr(kb, n::individuals).get())).get(),
             [&](PyObject* ind) { set_add(individuals_.get(), id_of(ind).get()); });
    inclusions_ = new_set();
    for_each(getattr(kb, n::t_G).get(),
             [&](PyObject* gci) { set_add(inclusions_.get(), str(gci).get()); });
  }
  current = this;
}

Reapplication::~Reapplication() {
  current = outer_;
}

const Reapplication* Reapplication::of(PyObject* kb) {
  for (const Reapplication* r = current; r; r = r->outer_) {
    if (r->kb_ == kb) return r;
  }
  return nullptr;
}

void apply_inclusions(PyObject* kb) {
  const Reapplication* r = Reapplication::of(kb);
  const bool earlier = r && r->individuals_;
  Ref t_G = check(PySequence_List(getattr(kb, n::t_G).get()));
  // whether each inclusion was in t_G before, its text read once
  std::vector<bool> held_then;
  for_each(t_G.get(), [&](PyObject* gci) {
    held_then.push_back(earlier && has(r->inclusions_.get(), str(gci).get()));
  });
  Ref individuals = call_method(getattr(kb, n::individuals).get(), n::values);
  for_each(individuals.get(), [&](PyObject* ind) {
    const bool old = earlier && has(r->individuals_.get(), id_of(ind).get());
    for (Py_ssize_t k = 0; k < size(t_G.get()); ++k) {
      if (old && held_then[static_cast<std::size_t>(k)]) continue;
      call_method(kb, n::solve_gci, ind, item_at(t_G.get(), k));
    }
  });
}

bool entered_before(PyObject* kb, PyObject* gci) {
  const Reapplication* r = Reapplication::of(kb);
  return r && r->inclusions_ && has(r->inclusions_.get(), str(gci).get());
}

}  // namespace kb::absorption
