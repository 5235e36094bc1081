// What the preparation of a knowledge base changes, kept so that a preparation cut short by any
// exception (an interrupt, a failed allocation, an error of a caller's override) leaves the
// knowledge base as it was before the call.
#pragma once

#include <cstddef>
#include <vector>

#include "runtime/function.hpp"

namespace kb::absorption {

class Checkpoint {
 public:
  // Takes the state of the knowledge base `kb`: its attributes and its program's (containers
  // copied a few levels deep), the relations of its individuals, and, where functional roles
  // can merge individuals, the whole individuals, their relations and the pending assertions,
  // which a merge changes in place.
  explicit Checkpoint(PyObject* kb);
  Checkpoint(const Checkpoint&) = delete;
  Checkpoint& operator=(const Checkpoint&) = delete;

  // Puts the state back. The exception being raised, if any, is kept as it is.
  void restore() noexcept;

 private:
  PyObject* kb_;
  Ref kb_state_;
  Ref objects_;  // [(object, its attributes as they were)]
  Ref fields_;   // [(object, name, the attribute as it was)]
  Ref logic_;    // the logic in force, which the preparation may set
  Ref store_;    // the program's store, and its tables as they were
  Ref tables_;

  // Where the preparation only adds relations: each individual's mapping of relation lists, and
  // each list with what it held, to be put back into those very objects. Strong references, held
  // here rather than in copies: a large ABox has one dict and a list or two per individual.
  struct Relations {
    struct List {
      PyObject* role;
      PyObject* list;
      std::size_t begin;  // its items in `items`, where it is a plain list
      std::size_t end;
    };
    struct Individual {
      PyObject* individual;
      PyObject* relations;
      std::size_t begin;  // its lists in `lists`
      std::size_t end;
    };
    std::vector<Individual> individuals;
    std::vector<List> lists;
    std::vector<PyObject*> items;
    Relations() = default;
    Relations(const Relations&) = delete;
    Relations& operator=(const Relations&) = delete;
    ~Relations();  // also when the checkpoint is cut short while being taken
  };
  Relations relations_;
  void keep_relations(PyObject* individual);
  void restore_relations();
};

}  // namespace kb::absorption
