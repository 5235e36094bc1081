// Definitions that lie on a cycle. Lazy unfolding gives a defined concept its definition only
// where the concept itself is asserted; that is sound when the definitions are acyclic, for then
// every defined concept takes its value from the concepts below it. A definition that depends on
// its own name (through other definitions, inclusions, synonyms or disjointness, through
// negation too, as in C = not (D and C)) may force its concept on individuals where nothing
// asserts it, so it must be applied as general inclusions instead.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "absorption/absorption.hpp"
#include "runtime/containers.hpp"

namespace kb::absorption {

namespace {

// The dependency graph over concept names, and Tarjan's strongly connected components.
class Graph {
 public:
  int node(P name) {
    Py_ssize_t length = 0;
    const char* text = PyUnicode_AsUTF8AndSize(name, &length);
    if (!text) throw_error();
    auto [it, added] = ids_.try_emplace(std::string(text, static_cast<size_t>(length)),
                                        static_cast<int>(edges_.size()));
    if (added) edges_.emplace_back();
    return it->second;
  }

  void link(int from, int to) { edges_[static_cast<size_t>(from)].push_back(to); }

  // from -> every atomic concept of c
  void link_atoms(int from, P c) {
    Ref atoms = call_method(c, n::get_atomic_concepts);
    for_each(atoms.get(), [&](P atom) { link(from, node(str(atom).get())); });
  }

  // The component of every node, numbered by Tarjan's algorithm, without recursion.
  std::vector<int> components() const {
    const size_t count = edges_.size();
    std::vector<int> index(count, -1), low(count, 0), component(count, -1);
    std::vector<char> on_stack(count, 0);
    std::vector<int> stack;
    std::vector<std::pair<int, size_t>> work;  // node and the next edge to follow
    int next_index = 0;
    int next_component = 0;
    for (size_t root = 0; root < count; ++root) {
      if (index[root] >= 0) continue;
      work.emplace_back(static_cast<int>(root), 0);
      while (!work.empty()) {
        auto& [v, edge] = work.back();
        const auto vi = static_cast<size_t>(v);
        if (edge == 0 && index[vi] < 0) {
          index[vi] = low[vi] = next_index++;
          stack.push_back(v);
          on_stack[vi] = 1;
        }
        if (edge < edges_[vi].size()) {
          const auto w = static_cast<size_t>(edges_[vi][edge++]);
          if (index[w] < 0) {
            work.emplace_back(static_cast<int>(w), 0);
          } else if (on_stack[w]) {
            low[vi] = std::min(low[vi], index[w]);
          }
          continue;
        }
        if (low[vi] == index[vi]) {
          int w = -1;
          do {
            w = stack.back();
            stack.pop_back();
            on_stack[static_cast<size_t>(w)] = 0;
            component[static_cast<size_t>(w)] = next_component;
          } while (w != v);
          ++next_component;
        }
        const int finished = v;
        work.pop_back();
        if (!work.empty()) {
          const auto parent = static_cast<size_t>(work.back().first);
          low[parent] = std::min(low[parent], low[static_cast<size_t>(finished)]);
        }
      }
    }
    return component;
  }

 private:
  std::unordered_map<std::string, int> ids_;
  std::vector<std::vector<int>> edges_;
};

// fn(name, concept) for every definition: `definitions` maps a name to a concept, or to a set of
// concepts when `sets` is true.
template <class F>
void for_each_definition(P definitions, bool sets, F&& fn) {
  for_each(definitions, [&](P name) {
    Ref value = get_item(definitions, name);
    if (sets) {
      for_each(value.get(), [&](P c) { fn(name, c); });
    } else {
      fn(name, value.get());
    }
  });
}

}  // namespace

Ref cyclic_definitions(P self, P definitions, bool sets, std::initializer_list<P> inclusion_maps) {
  Graph g;
  for_each_definition(definitions, sets, [&](P name, P c) { g.link_atoms(g.node(name), c); });
  for (P map_name : inclusion_maps) {
    Ref map = getattr(self, map_name);
    for_each(map.get(), [&](P name) {
      const int from = g.node(name);
      for_each(get_item(map.get(), name).get(),
               [&](P pcd) { g.link_atoms(from, call_method(pcd, n::get_definition).get()); });
    });
  }
  for (P map_name : {n::t_synonyms, n::t_disjoints}) {
    Ref map = getattr(self, map_name);
    for_each(map.get(), [&](P name) {
      const int from = g.node(name);
      for_each(get_item(map.get(), name).get(), [&](P other) {
        g.link(from, g.node(other));
        // a synonym is unfolded from either of its names
        if (map_name == n::t_synonyms) g.link(g.node(other), from);
      });
    });
  }
  const std::vector<int> component = g.components();
  auto same = [&](int a, int b) {
    return component[static_cast<size_t>(a)] == component[static_cast<size_t>(b)];
  };
  Ref cyclic = new_set();
  for_each_definition(definitions, sets, [&](P name, P c) {
    const int a = g.node(name);
    Ref atoms = call_method(c, n::get_atomic_concepts);
    if (any_of(atoms.get(), [&](P atom) { return same(a, g.node(str(atom).get())); })) {
      set_add(cyclic.get(), name);
    }
  });
  return cyclic;
}

}  // namespace kb::absorption
