// Blocks checked against a solution. A label match decides a block while the tableau expands,
// but labels hold concepts, not degrees: a blocked individual x stands for a copy of its
// blocker y's subtree, and that copy meets x's existential and universal restrictions only where
// y carries at least x's degree for each of them (for pairwise blocking, the same for the two
// parents). The program may hold y's degrees lower than x's (y's branch may ask 0 where x's asks
// 1), and then no interpretation extends the solution. Such a block is withdrawn: x is released
// as the unblocking releases it (its parked assertions go back to the queues, its subtree is
// tested again), and a mark in the program keeps it from being blocked again, so that every
// round of checking expands at least one individual for good.
#include <utility>
#include <vector>

#include "individuals/blocking.hpp"
#include "individuals/individuals.hpp"
#include "interfaces/milp.hpp"
#include "interfaces/util.hpp"

namespace kb::individuals {

namespace {

using namespace blocking;

// A solution may be above a degree by the solver's tolerance and still meet it.
constexpr double kSlack = 1e-9;

Ref withdrawn_mark() {
  return new_str("withdrawn block");
}

bool restricts_successors(P text, P some, P all) {
  return PyUnicode_Check(text) && (check(PyUnicode_Tailmatch(text, some, 0, PY_SSIZE_T_MAX, -1)) ||
                                   check(PyUnicode_Tailmatch(text, all, 0, PY_SSIZE_T_MAX, -1)));
}

// The name of ind's degree variable for the concept written `text`.
Ref variable_name(P ind, P text) {
  return check(PyUnicode_FromFormat("%S:%U", ind, text));
}

double value_of(P values, P ind, P text) {
  Ref name = variable_name(ind, text);
  Ref value = get_or_none(values, name.get());
  return is_none(value) ? 0.0 : num::as_double(value.get());
}

// Whether `blocker` carries, in the solution, at least the degree of `blocked` for each
// existential and universal concept of blocked's label.
bool carries(P blocked, P blocker, P values, P texts) {
  return !any_of(getattr(blocked, n::concept_list).get(), [&](P number) {
    Ref text = get_or_none(texts, number);
    if (is_none(text)) return false;
    return value_of(values, blocked, text.get()) > value_of(values, blocker, text.get()) + kSlack;
  });
}

Ref individual_named(P kb, P name) {
  if (name == Py_None) return Ref::none();
  return get_or_none(getattr(kb, n::individuals).get(), name);
}

// x's blocker, and for pairwise blocking the blocker's parent (none otherwise).
std::pair<Ref, Ref> blocker_of(P x, P kb) {
  Ref type = getattr(kb, n::blocking_type);
  auto type_is = [&](P member) { return is_member(type.get(), n::BlockingDynamicType, member); };
  if (type_is(n::ANYWHERE_DOUBLE_BLOCKING)) {
    return {individual_named(kb, getattr(x, n::blocking_ancestor_y).get()),
            individual_named(kb, getattr(x, n::blocking_ancestor_y_prime).get())};
  }
  Ref y = individual_named(kb, getattr(x, n::blocking_ancestor).get());
  if (type_is(n::DOUBLE_BLOCKING) && !is_none(y)) {
    Ref y_prime = call_method(y.get(), n::get_parent);
    return {std::move(y), std::move(y_prime)};
  }
  return {std::move(y), Ref::none()};
}

// The texts of the existential and universal concepts by their numbers.
Ref concept_texts(P kb) {
  Ref texts = new_dict();
  Ref some = new_str("(some "), all = new_str("(all ");
  for_each(call_method(getattr(kb, n::number_of_concepts).get(), n::items).get(), [&](P pair) {
    Ref text = item_at(pair, 0);
    if (restricts_successors(text.get(), some.get(), all.get())) {
      set_item(texts.get(), item_at(pair, 1).get(), text.get());
    }
  });
  return texts;
}

// A block: x, its blocker y, and for pairwise blocking the two parents.
struct Block {
  Ref x, y, x_prime, y_prime;
};

std::vector<Block> blocks_of(P kb) {
  std::vector<Block> out;
  Ref seen = new_set();
  for_each(call_method(getattr(kb, n::individuals).get(), n::values).get(), [&](P ind) {
    if (!is_a(ind, n::CreatedIndividual) || !state_is(ind, n::directly_blocked, n::BLOCKED)) {
      return;
    }
    if (has(seen.get(), ind)) return;
    add(seen.get(), ind);
    auto [y, y_prime] = blocker_of(ind, kb);
    Ref x_prime = is_none(y_prime) ? Ref::none() : call_method(ind, n::get_parent);
    out.push_back({Ref::borrow(ind), std::move(y), std::move(x_prime), std::move(y_prime)});
  });
  return out;
}

// Each pair (blocked, blocker) of a block: x and y, and the parents where they count.
template <class F>
void for_each_pair(const Block& b, F&& f) {
  f(b.x.get(), b.y.get());
  if (!is_none(b.x_prime) && !is_none(b.y_prime)) f(b.x_prime.get(), b.y_prime.get());
}

bool supported(const Block& b, P values, P texts) {
  if (is_none(b.y)) return false;
  bool all = true;
  for_each_pair(b, [&](P x, P y) { all = all && carries(x, y, values, texts); });
  return all;
}

// Calls f(x, y, text) for each existential and universal concept (its text) of a blocked
// individual x's label, y being its blocker (and for the parents of a pairwise block).
template <class F>
void for_each_tie(P kb, F&& f) {
  Ref texts = concept_texts(kb);
  for (const Block& b : blocks_of(kb)) {
    if (is_none(b.y)) continue;
    for_each_pair(b, [&](P x, P y) {
      for_each(getattr(x, n::concept_list).get(), [&](P number) {
        Ref text = get_or_none(texts.get(), number);
        if (!is_none(text)) f(x, y, text.get());
      });
    });
  }
}

void withdraw(P x, P kb) {
  Ref name = getattr(x, n::name);
  if (util::debug_print()) {
    util::debug(util::text("The solution does not support the block of %S", name.get()).get());
  }
  Ref blocker = getattr(x, n::blocking_ancestor);
  Ref children = getattr(kb, n::directly_blocked_children);
  Ref listed = is_none(blocker) ? Ref::none() : get_or_none(children.get(), blocker.get());
  if (!is_none(listed)) {
    Ref rest = new_list();
    for_each(listed.get(), [&](P other) {
      if (!equal(other, name.get())) append(rest.get(), other);
    });
    set_item(children.get(), blocker.get(), rest.get());
  }
  call_method(kb, n::unblock_individual, name);
  set_state(x, n::directly_blocked, n::NOT_BLOCKED);
  milp::set_mark(milp::of(kb).get(), withdrawn_mark(), name);
}

}  // namespace

bool block_withdrawn(P x, P kb) {
  return milp::has_mark(milp::of(kb).get(), withdrawn_mark(), getattr(x, n::name));
}

std::vector<Ref> unsupported_blocks(P kb, P solution) {
  std::vector<Ref> failing;
  const std::vector<Block> blocks = blocks_of(kb);
  if (blocks.empty()) return failing;
  Ref values = getattr(solution, n::values);
  Ref texts = concept_texts(kb);
  for (const Block& b : blocks) {
    if (!supported(b, values.get(), texts.get())) failing.push_back(Ref::borrow(b.x.get()));
  }
  return failing;
}

std::vector<std::pair<Ref, Ref>> block_ties(P kb) {
  std::vector<std::pair<Ref, Ref>> ties;
  for_each_tie(kb, [&](P x, P y, P text) {
    ties.emplace_back(variable_name(x, text), variable_name(y, text));
  });
  return ties;
}

void post_block_ties(P kb) {
  Ref m = milp::of(kb);
  for_each_tie(kb, [&](P x, P y, P text) {
    Ref x_c = milp::get_variable(m.get(), x, text);
    Ref y_c = milp::get_variable(m.get(), y, text);
    milp::post_terms(m.get(), n::LESS_THAN, {{1.0, x_c}, {-1.0, y_c}});
  });
}

void withdraw_blocks(P kb, const std::vector<Ref>& blocked) {
  for (const Ref& x : blocked) withdraw(x.get(), kb);
}

}  // namespace kb::individuals
