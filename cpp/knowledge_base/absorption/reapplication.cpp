#include "absorption/reapplication.hpp"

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
    for_each(check(PyDict_Values(getattr(kb, n::individuals).get())).get(),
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

bool held_before(PyObject* kb, PyObject* ind, PyObject* gci) {
  const Reapplication* r = Reapplication::of(kb);
  if (!r || !r->individuals_) return false;
  return has(r->individuals_.get(), id_of(ind).get()) && has(r->inclusions_.get(), str(gci).get());
}

bool entered_before(PyObject* kb, PyObject* gci) {
  const Reapplication* r = Reapplication::of(kb);
  return r && r->inclusions_ && has(r->inclusions_.get(), str(gci).get());
}

}  // namespace kb::absorption
