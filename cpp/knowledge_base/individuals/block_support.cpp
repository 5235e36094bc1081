// Blocks checked against a solution. A label match decides a block while the tableau expands,
// but labels hold concepts, not degrees. The model that a solution stands for takes the blocked
// individual x as it is and hangs under it a copy of its blocker y's subtree in place of the
// successors x's parked rules would have made; a block holds where that copy, with y's degrees,
// meets every row that x's parked or skipped rules would have posted and every row the copy
// posts about x. Worked out rule by rule:
//
// - A rule that reaches other individuals or values from x (an existential concept, parked while
//   x is blocked; a universal, self, has-value or approximation concept, which the copy's edges
//   meet; a datatype restriction, whose value x does not get while blocked) asks of the copy no
//   more than it asked of y's subtree where x's degree is at most y's: y's witness (its
//   successor, its value) serves x to y's degree, and y's universals bounded each of y's
//   successors at a degree at least x's. So for each such concept of x's label, x <= y. A sigma
//   count counts x's own edges to named individuals, all in the program (a copy adds none); it
//   is compared both ways, x = y, which asks no less than the count needs.
// - Where an inverse (or symmetric, or inverse functional) role lets a successor reach its parent,
// a copy of y's
//   successor sends back to x what it sends to y (an inverse universal, an existential met by the
//   parent, a functional inverse's merge into the parent), and whatever x holds of a concept may
//   enter the copy's rows the same way. So x's label equals y's and x's degree equals y's for
//   every concept of it; a block whose labels differ cannot be carried by any solution.
// - Pairwise blocking (chosen where inverse and functional roles meet): what y's parked rules met
//   at y's parent (an existential over the inverse of the edge, or a functional role whose new
//   filler merges into the parent) x's parked rules meet at x's parent, through the edge between
//   them. x's parent is expanded, so it meets its own degrees; it serves x where it holds at
//   least y's parent's degree of every concept of its label and its edge to x is at least y's
//   parent's edge to y. Nothing of the copy reaches x's parent otherwise (x's own rules towards
//   it are in the program), so the parents are compared one way. Where nothing reaches back, the
//   parents' existential and universal degrees are compared as x's and y's are.
// - A functional role without an inverse has at x only the copied fillers (x's own successors
//   are parked), merged at y as the copy's are merged at x; a named filler reached by has-value is
//   the same individual for both, and the universals it meets from x are at most y's.
// - A has-value concept is not parked: the expansion applies it at a blocked x too. It makes no
//   individual, only x's edge to the named individual o (and, where o has one filler of a
//   functional inverse, the merges of x with o's other fillers as far as the edges are up), so
//   the expansion still ends; and no copy could stand for that edge: a sigma count at x counts
//   x's own edges to named individuals, and o's one filler of a functional inverse is x itself,
//   never a copy. It is compared as the rules applied to x's own edges are.
//
// - x takes the copy only where it needs one: where every parked concept of x (its existentials)
//   is at 0, x is a leaf. Its applied rules are in the program and read only its own edges, its
//   parked ones ask nothing at 0, and no copy sends anything back; only a datatype restriction's
//   value, which the block skips, and a sigma count are compared whatever x needs. A solver gives
//   a parked concept that nothing holds up any degree it likes, so a block is posted in a solve
//   with the choice open: a binary says whether x takes the copy.
//
// An individual that no edge of positive degree links to a named individual, nor to a blocker
// of an individual so linked, is left out of the model: no individual kept needs it (an
// existential it witnessed is met to degree 0 by an edge of degree 0, a universal over the edge
// only loses an edge, a functional role a filler), so its block needs no support. The rows about
// it stay in the program and only take solutions away. Where no role reaches back, an edge from
// a left-out individual to a kept one is left out with it: the kept one's rules read only its
// own edges, and the universals the left-out one sent along the edge only bounded it.
//
// Each comparison is a pair of program variables (a <= b), so the same list checks a solution,
// guides the search for a solution near it, and ties the program in a solve. A block the
// solution does not carry may be carried by another blocker the blocking type admits: every
// candidate is checked against the same solution before the block is given up. A block given up
// is withdrawn: x is released as the unblocking releases it (its parked assertions go back to
// the queues, its subtree is tested again), and a mark in the program keeps it from being
// blocked again.
//
// Why the rounds end: a round either returns or withdraws at least one block for good (a
// withdrawn individual is never blocked again), and each withdrawal only lets the expansion go
// on, which the limit of created individuals bounds. The individuals a withdrawal expands are
// blocked in turn by any earlier individual that matches, the withdrawn one and its expanded
// descendants among them, and a failing block is moved to any of those the solution carries
// before it is withdrawn, so that a chain whose degrees repeat stops at the repetition. Where no
// solution at the optimum carries a block with any blocker, the expansion goes on to the limit
// and ends with its error: no answer rests on such a block.
#include <algorithm>
#include <optional>
#include <string_view>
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

Ref identity_declined_mark() {
  return new_str("identity declined");
}

// How the rule of a concept of x's label reaches beyond x: an existential concept is parked while
// x is blocked; a universal, self, has-value or approximation concept (an existential's
// complement among them) is applied to x's own edges and meets the copy's; a datatype
// restriction gets no value at x; a sigma count counts x's fillers.
enum class Reach : unsigned char { None, Parked, Applied, Values, Count };

// The keyword of a concept's text, its complement's taken through "(not ...)"; `negated` says
// whether an odd number of those was taken.
std::string_view head_of(std::string_view text, bool& negated) {
  constexpr std::string_view kNot = "(not ";
  negated = false;
  while (text.substr(0, kNot.size()) == kNot) {
    text.remove_prefix(kNot.size());
    negated = !negated;
  }
  if (text.empty() || text.front() != '(') return {};
  text.remove_prefix(1);
  return text.substr(0, text.find(' '));
}

// head_of the text of a concept object.
std::string_view head_of_text(P text, bool& negated) {
  Py_ssize_t length = 0;
  const char* bytes = PyUnicode_AsUTF8AndSize(text, &length);
  if (!bytes) throw_error();
  return head_of({bytes, static_cast<std::size_t>(length)}, negated);
}

Reach reach_of(P text) {
  bool negated = false;
  const std::string_view head = head_of_text(text, negated);
  auto among = [&](std::initializer_list<std::string_view> heads) {
    return std::find(heads.begin(), heads.end(), head) != heads.end();
  };
  if (head == "some") return negated ? Reach::Applied : Reach::Parked;
  if (among({"all", "b-some", "self", "ua", "la", "tua", "tla", "lua", "lla"}))
    return Reach::Applied;
  if (among({">=", "<=", "="})) return Reach::Values;
  return head == "sigma-count" ? Reach::Count : Reach::None;
}

Ref name_of(P ind) {
  return getattr(ind, n::name);
}

// A program variable: a's degree of a concept (b null), the edge (a, b) of a role, or (label
// null) x(a is b), a's membership in the nominal of b.
struct Key {
  Ref a, b, label;

  Ref name() const {
    if (!label) return check(PyUnicode_FromFormat("%S:{%S}", a.get(), b.get()));
    return b ? check(PyUnicode_FromFormat("(%S,%S):%U", a.get(), b.get(), label.get()))
             : check(PyUnicode_FromFormat("%S:%U", a.get(), label.get()));
  }
  Key copy() const {
    return {Ref::borrow(a.get()), Ref::borrow(b.get()), Ref::borrow(label.get())};
  }
  Ref variable(P m) const {
    if (!label) return call_method(m, n::get_nominal_variable, a, b);
    return b ? milp::get_variable(m, a.get(), b.get(), label.get())
             : milp::get_variable(m, a.get(), label.get());
  }
};

// Individuals that stand at one place whatever their context. An individual w with an edge of a
// role R to a named individual o, where R's inverse is functional (R inverse functional, or the
// inverse of a functional role), is o's one R-predecessor; so is one with such an edge to an
// individual that is itself so placed. The edge to w's own parent does not count: there the other
// individual is w's predecessor, and the merges of its fillers (reasoning/merge.cpp) take w into
// whatever else is forced to that place. Nor does an edge an identity handed over to w: it is the
// edge of w's partner to the partner's own parent, which places w no more than it places the
// partner (the crisp tableau makes a nominal of a node whose own successor is a nominal, never
// of a node that is a nominal's successor). A crisp tableau for nominals makes such an individual a
// nominal of its own (the predecessor of a nominal that has at most one such predecessor), and
// no copy of it can exist: it would be a second R-predecessor of o. So a blocker y whose subtree
// holds one, through an edge from y to a child of y, gives x no copy: the copy would hang a
// second predecessor of o below x, which the merges that identify its two predecessors would
// take up to x's and y's ancestors, where nothing is compared. Whether an edge is up is the
// solution's: an edge of degree 0 places nothing, so a blocker whose placing edges are all at 0
// in the solution serves x as any other does. So does a child of y that the solution has as y's
// parent (a functional filler of y merged into it, which makes the chains of fillers of a role
// that is functional both ways): in a pairwise block the copy's edge to it is x's edge to x's
// parent, which is expanded and stands where it is, so the copy places nothing anew.
// `structural` holds the individuals some chain of placing edges leads from to a named one,
// whatever their degrees; only their edges can place.
struct Pins {
  struct Edge {
    Key key;
    Ref name;               // key's variable name
    bool named = false;     // the edge ends at a named individual
    bool to_child = false;  // the edge ends at a child of its subject
  };
  std::vector<Edge> edges;
  Ref structural;

  // The names of the individuals placed under the solution's values: an edge the solution does
  // not name counts as up, as in kept_individuals.
  Ref under(P values) const {
    if (values == cached_values_ && cached_) return Ref::borrow(cached_.get());
    Ref placed = new_set();
    for (bool grew = true; grew;) {
      grew = false;
      for (const Edge& e : edges) {
        if (has(placed.get(), e.key.a.get())) continue;
        if (!e.named && !has(placed.get(), e.key.b.get())) continue;
        Ref value = get_or_none(values, e.name.get());
        if (!is_none(value) && num::as_double(value.get()) <= kSlack) continue;
        add(placed.get(), e.key.a.get());
        grew = true;
      }
    }
    cached_values_ = values;
    cached_ = Ref::borrow(placed.get());
    return placed;
  }

  // y's placing edges to its children that a chain of placing edges may continue from.
  template <class F>
  void for_each_step(P y_name, F&& f) const {
    for (const Edge& e : edges) {
      if (e.to_child && equal(e.key.a.get(), y_name) && has(structural.get(), e.key.b.get())) {
        f(e);
      }
    }
  }

 private:
  mutable P cached_values_ = nullptr;
  mutable Ref cached_;
};

Pins pins_of(P kb) {
  Pins pins;
  pins.structural = new_set();
  Ref inverse_functional = getattr(kb, n::inverse_functional_roles);
  Ref functional = getattr(kb, n::functional_roles);
  if (size(inverse_functional.get()) == 0 && size(functional.get()) == 0) return pins;
  Ref inverses = getattr(kb, n::inverse_roles);
  auto places = [&](P role) {
    if (has(inverse_functional.get(), role)) return true;
    Ref inverse = get_or_none(inverses.get(), role);
    return !is_none(inverse) &&
           any_of(inverse.get(), [&](P r) { return has(functional.get(), r); });
  };
  Ref m = milp::of(kb);
  Ref handed = handed_edge_mark();
  for_each(call_method(getattr(kb, n::individuals).get(), n::values).get(), [&](P w) {
    if (!is_a(w, n::CreatedIndividual)) return;
    Ref parent = getattr(w, n::parent);
    Ref relations = getattr(w, n::role_relations);
    Ref w_name = name_of(w);
    for_each(relations.get(), [&](P role) {
      if (!places(role)) return;
      for_each(get_item(relations.get(), role).get(), [&](P rel) {
        Ref z = call_method(rel, n::get_object_individual);
        if (z.get() == w || z.get() == parent.get()) return;
        Ref z_name = name_of(z.get());
        if (milp::has_mark(m.get(), handed, w_name, z_name, role)) return;
        Pins::Edge e{Key{Ref::borrow(w_name.get()), std::move(z_name), Ref::borrow(role)}, {}};
        e.name = e.key.name();
        e.named = !is_a(z.get(), n::CreatedIndividual);
        e.to_child = !e.named && getattr(z.get(), n::parent).get() == w;
        pins.edges.push_back(std::move(e));
      });
    });
  });
  for (bool grew = true; grew;) {
    grew = false;
    for (const Pins::Edge& e : pins.edges) {
      if (has(pins.structural.get(), e.key.a.get())) continue;
      if (!e.named && !has(pins.structural.get(), e.key.b.get())) continue;
      add(pins.structural.get(), e.key.a.get());
      grew = true;
    }
  }
  return pins;
}

// The concepts by their numbers: their texts and what a block compares of them.
struct Concepts {
  std::vector<Ref> texts;
  std::vector<Reach> reach;
  // an inverse or symmetric role lets a successor reach its parent
  bool back = false;
  Pins pins;
  P kb = nullptr;

  P text(P number) const {
    const Py_ssize_t i = PyLong_AsSsize_t(number);
    if (i == -1 && PyErr_Occurred()) throw_error();
    return i >= 0 && static_cast<std::size_t>(i) < texts.size() && texts[i] ? texts[i].get()
                                                                            : nullptr;
  }
  Reach of(P number) const {
    const Py_ssize_t i = PyLong_AsSsize_t(number);
    if (i == -1 && PyErr_Occurred()) throw_error();
    return i >= 0 && static_cast<std::size_t>(i) < reach.size() ? reach[i] : Reach::None;
  }
};

Concepts concepts_of(P kb) {
  Concepts c;
  bool self_concepts = false;
  for (P roles : {n::inverse_roles, n::symmetric_roles, n::inverse_functional_roles}) {
    c.back = c.back || size(getattr(kb, roles).get()) > 0;
  }
  for_each(call_method(getattr(kb, n::number_of_concepts).get(), n::items).get(), [&](P pair) {
    Ref text = item_at(pair, 0);
    Ref number = item_at(pair, 1);
    const Py_ssize_t i = PyLong_AsSsize_t(number.get());
    if (i == -1 && PyErr_Occurred()) throw_error();
    if (i < 0 || !PyUnicode_Check(text.get())) return;
    if (static_cast<std::size_t>(i) >= c.texts.size()) {
      c.texts.resize(i + 1);
      c.reach.resize(i + 1, Reach::None);
    }
    c.reach[i] = reach_of(text.get());
    bool negated = false;
    if (!c.back && head_of_text(text.get(), negated) == "self" && !negated) self_concepts = true;
    c.texts[i] = std::move(text);
  });
  // A functional role's loop at x is x's one filler where it is up: the copy's filler through
  // that role is then x itself, with the degrees of y's filler (y's own where y's loop is up).
  if (self_concepts && size(getattr(kb, n::functional_roles).get()) > 0) c.back = true;
  c.pins = pins_of(kb);
  c.kb = kb;
  return c;
}

// A block: x, its blocker y, and for pairwise blocking the two parents; `identity` where y is
// the individual x is identified with (a block by identity, without parents).
struct Block {
  Ref x, y, x_prime, y_prime;
  bool identity = false;
};

// The comparisons of a block, each pair lower <= upper. x takes a copy of y's subtree only where
// it needs one, where one of its parked concepts (`needs`) is above 0; else it is a leaf and
// only the rules the block skips whatever x needs (`always`) are compared. `copied` holds where
// x takes the copy, which it can only where `copyable` (the labels equal where a role reaches
// back).
struct Comparisons {
  std::vector<std::pair<Key, Key>> always;
  std::vector<std::pair<Key, Key>> copied;
  std::vector<Key> needs;
  bool copyable = true;
  // x blocked by the named individual it is identified with: its parked concepts are at most
  // x(g is x), and there is no copy
  std::optional<Key> cover;
  // y's placing edges to children that may be placed (see Pins): x takes the copy only where,
  // for each, the edge is at 0, the child is not placed, or (`parent`, in a pairwise block) the
  // child is y's parent, identified with it: the copy's edge then ends at x's parent, which is
  // expanded, and places nothing anew.
  struct Step {
    const Pins::Edge* edge;
    std::optional<Key> parent;  // x(child is y'), where the two may be identified
  };
  std::vector<Step> steps;
  const Pins* pins = nullptr;
};

// How a pair of individuals is compared: x with its blocker, or the parents of a pairwise block.
enum class Pair : unsigned char { Blocked, Parents };

void compare_labels(const Concepts& c, P x, P y, Pair pair, Comparisons& out) {
  Ref x_label = getattr(x, n::concept_list);
  if (c.back &&
      !check(PyObject_RichCompareBool(x_label.get(), getattr(y, n::concept_list).get(), Py_EQ))) {
    out.copyable = false;
  }
  Ref x_name = name_of(x), y_name = name_of(y);
  for_each(x_label.get(), [&](P number) {
    P text = c.text(number);
    if (!text) return;
    Key at_x{Ref::borrow(x_name.get()), {}, Ref::borrow(text)};
    Key at_y{Ref::borrow(y_name.get()), {}, Ref::borrow(text)};
    const Reach reach = c.of(number);
    if (pair == Pair::Parents) {
      // where a role reaches back, x's parent gives x at least what y's parent gives y
      if (c.back) {
        out.copied.emplace_back(std::move(at_y), std::move(at_x));
      } else if (reach != Reach::None) {
        out.copied.emplace_back(std::move(at_x), std::move(at_y));
      }
      return;
    }
    if (reach == Reach::Parked) out.needs.push_back(at_x.copy());
    if (reach == Reach::Values || reach == Reach::Count) {
      if (reach == Reach::Count) out.always.emplace_back(at_y.copy(), at_x.copy());
      out.always.emplace_back(std::move(at_x), std::move(at_y));
      return;
    }
    if (c.back) {
      out.copied.emplace_back(at_y.copy(), at_x.copy());
    } else if (reach == Reach::None) {
      return;
    }
    out.copied.emplace_back(std::move(at_x), std::move(at_y));
  });
}

// x's parked concepts, what x needs a copy (or its partner) for; no copy is compared.
Comparisons parked_only(const Concepts& c, P x) {
  Comparisons out;
  Ref x_name = name_of(x);
  for_each(getattr(x, n::concept_list).get(), [&](P number) {
    P text = c.text(number);
    if (text && c.of(number) == Reach::Parked) {
      out.needs.push_back(Key{Ref::borrow(x_name.get()), {}, Ref::borrow(text)});
    }
  });
  out.copyable = false;
  return out;
}

Comparisons comparisons_of(const Concepts& c, const Block& b) {
  if (b.identity) {
    Comparisons out = parked_only(c, b.x.get());
    out.cover = Key{name_of(b.y.get()), name_of(b.x.get()), {}};
    return out;
  }
  // no blocker: no copy, and x's parked concepts are what a leaf must do without
  if (is_none(b.y)) return parked_only(c, b.x.get());
  Comparisons out;
  compare_labels(c, b.x.get(), b.y.get(), Pair::Blocked, out);
  out.pins = &c.pins;
  Ref y_prime = is_none(b.y_prime) ? Ref() : name_of(b.y_prime.get());
  c.pins.for_each_step(name_of(b.y.get()).get(), [&](const Pins::Edge& e) {
    Comparisons::Step step{&e, {}};
    if (y_prime && identified(c.kb, e.key.b.get(), y_prime.get())) {
      step.parent = Key{Ref::borrow(y_prime.get()), Ref::borrow(e.key.b.get()), {}};
    }
    out.steps.push_back(std::move(step));
  });
  if (is_none(b.x_prime) || is_none(b.y_prime)) return out;
  compare_labels(c, b.x_prime.get(), b.y_prime.get(), Pair::Parents, out);
  if (c.back) {
    Key up_x{name_of(b.x_prime.get()), name_of(b.x.get()), getattr(b.x.get(), n::role_name)};
    Key up_y{name_of(b.y_prime.get()), name_of(b.y.get()), getattr(b.y.get(), n::role_name)};
    out.copied.emplace_back(std::move(up_y), std::move(up_x));
  }
  return out;
}

double value_of(P values, const Key& key) {
  Ref value = get_or_none(values, key.name().get());
  return is_none(value) ? 0.0 : num::as_double(value.get());
}

bool all_hold(const std::vector<std::pair<Key, Key>>& pairs, P values) {
  return std::all_of(pairs.begin(), pairs.end(), [&](const auto& pair) {
    return value_of(values, pair.first) <= value_of(values, pair.second) + kSlack;
  });
}

// Whether x needs a copy of y's subtree under the solution's values.
bool needs_copy(const Comparisons& comparisons, P values) {
  return std::any_of(comparisons.needs.begin(), comparisons.needs.end(),
                     [&](const Key& k) { return value_of(values, k) > kSlack; });
}

// Whether the solution has the step's child placed anew by a copy: the edge up, the child
// placed, and the child not y's parent.
bool places(const Comparisons::Step& step, P placed, P values) {
  Ref value = get_or_none(values, step.edge->name.get());
  const bool up = is_none(value) || num::as_double(value.get()) > kSlack;
  if (!up || !has(placed, step.edge->key.b.get())) return false;
  return !step.parent || value_of(values, *step.parent) < 1.0 - kSlack;
}

// The first of y's edges to a child that the solution places (see Pins), null where none is.
const Pins::Edge* placed_step(const Comparisons& comparisons, P values) {
  if (comparisons.steps.empty()) return nullptr;
  Ref placed = comparisons.pins->under(values);
  for (const Comparisons::Step& step : comparisons.steps) {
    if (places(step, placed.get(), values)) return step.edge;
  }
  return nullptr;
}

bool carried(const Comparisons& comparisons, P values) {
  if (comparisons.cover) {
    const double cover = value_of(values, *comparisons.cover);
    return std::all_of(comparisons.needs.begin(), comparisons.needs.end(),
                       [&](const Key& k) { return value_of(values, k) <= cover + kSlack; });
  }
  if (!all_hold(comparisons.always, values)) return false;
  if (!needs_copy(comparisons, values)) return true;
  return comparisons.copyable && all_hold(comparisons.copied, values) &&
         !placed_step(comparisons, values);
}

// The trace of a block the solution does not carry: the first comparison that fails.
void trace_failure(const Block& b, const Comparisons& comparisons, P values) {
  Ref x = name_of(b.x.get());
  for (const Key& need : comparisons.needs) {
    if (value_of(values, need) <= kSlack) continue;
    util::debug(
        util::text("%S needs a copy of its blocker's subtree for %S", x.get(), need.name().get())
            .get());
    break;
  }
  if (all_hold(comparisons.always, values) && !comparisons.copyable) {
    util::debug(util::text("The labels of %S and its blocker differ", x.get()).get());
    return;
  }
  if (all_hold(comparisons.always, values) && all_hold(comparisons.copied, values)) {
    if (const Pins::Edge* e = placed_step(comparisons, values)) {
      util::debug(util::text("The block of %S fails: the copy would place %S again", x.get(),
                             e->key.b.get())
                      .get());
      return;
    }
  }
  for (const auto* pairs : {&comparisons.always, &comparisons.copied}) {
    for (const auto& [lower, upper] : *pairs) {
      const double low = value_of(values, lower), high = value_of(values, upper);
      if (low <= high + kSlack) continue;
      Ref low_text = check(PyFloat_FromDouble(low)), high_text = check(PyFloat_FromDouble(high));
      util::debug(util::text("The block of %S fails: %S = %S above %S = %S", x.get(),
                             lower.name().get(), low_text.get(), upper.name().get(),
                             high_text.get())
                      .get());
      return;
    }
  }
}

bool type_is(P kb, P member) {
  return is_member(getattr(kb, n::blocking_type).get(), n::BlockingDynamicType, member);
}

bool pairwise(P kb) {
  return type_is(kb, n::DOUBLE_BLOCKING) || type_is(kb, n::ANYWHERE_DOUBLE_BLOCKING);
}

Ref individual_named(P kb, P name) {
  if (name == Py_None) return Ref::none();
  return get_or_none(getattr(kb, n::individuals).get(), name);
}

Ref parent_of(P ind) {
  return call_method(ind, n::get_parent);
}

// x's blocker's name as the records of its blocking type keep it.
Ref blocker_name(P x, P kb) {
  return getattr(
      x, type_is(kb, n::ANYWHERE_DOUBLE_BLOCKING) ? n::blocking_ancestor_y : n::blocking_ancestor);
}

Block block_of(P x, P kb) {
  Ref y = individual_named(kb, blocker_name(x, kb).get());
  if (!is_none(y) && identified(kb, name_of(x).get(), name_of(y.get()).get())) {
    return {Ref::borrow(x), std::move(y), Ref::none(), Ref::none(), true};
  }
  if (!pairwise(kb) || is_none(y)) return {Ref::borrow(x), std::move(y), Ref::none(), Ref::none()};
  Ref y_prime = type_is(kb, n::ANYWHERE_DOUBLE_BLOCKING)
                    ? individual_named(kb, getattr(x, n::blocking_ancestor_y_prime).get())
                    : parent_of(y.get());
  return {Ref::borrow(x), std::move(y), parent_of(x), std::move(y_prime)};
}

// Whether an ancestor of x is directly blocked: x then lies in a subtree that a copy replaces.
bool below_a_block(P x) {
  for (Ref a = parent_of(x); blockable_ancestor(a); a = parent_of(a.get())) {
    if (state_is(a.get(), n::directly_blocked, n::BLOCKED)) return true;
  }
  return false;
}

std::vector<Block> blocks_of(P kb) {
  std::vector<Block> out;
  for_each(call_method(getattr(kb, n::individuals).get(), n::values).get(), [&](P ind) {
    if (!is_a(ind, n::CreatedIndividual) || !state_is(ind, n::directly_blocked, n::BLOCKED)) {
      return;
    }
    if (below_a_block(ind)) return;
    out.push_back(block_of(ind, kb));
  });
  return out;
}

// The names of the individuals the model keeps under the solution's values: the named ones,
// and whatever an edge of positive degree or a block links to one kept. An edge links its
// object to its subject as well only where a role reaches back: otherwise no rule of the object
// reads the edges that end there. An edge the solution does not name counts as positive.
Ref kept_individuals(P kb, P values, const std::vector<Block>& blocks, bool back) {
  Ref links = new_dict();  // name -> list of linked names
  auto link_to = [&](P from, P to) {
    Ref listed = get_or_none(links.get(), from);
    if (is_none(listed)) {
      listed = new_list();
      set_item(links.get(), from, listed.get());
    }
    append(listed.get(), to);
  };
  auto link = [&](P a, P b) {
    link_to(a, b);
    link_to(b, a);
  };
  Ref kept = new_set();
  Ref queue = new_list();
  for_each(call_method(getattr(kb, n::individuals).get(), n::values).get(), [&](P ind) {
    Ref subject = name_of(ind);
    if (!truth(call_method(ind, n::is_blockable).get()) && !has(kept.get(), subject.get())) {
      add(kept.get(), subject.get());
      append(queue.get(), subject.get());
    }
    Ref roles = getattr(ind, n::role_relations);
    for_each(roles.get(), [&](P role) {
      for_each(get_item(roles.get(), role).get(), [&](P rel) {
        Ref object = str(call_method(rel, n::get_object_individual).get());
        Ref value = get_or_none(
            values, Key{Ref::borrow(subject.get()), Ref::borrow(object.get()), Ref::borrow(role)}
                        .name()
                        .get());
        if (is_none(value) || num::as_double(value.get()) > kSlack) {
          if (back) {
            link(subject.get(), object.get());
          } else {
            link_to(subject.get(), object.get());
          }
        }
      });
    });
  });
  for (const Block& b : blocks) {
    if (is_none(b.y)) continue;
    // a kept blocked individual keeps the subtree copied from its blocker, not the other way
    link_to(name_of(b.x.get()).get(), name_of(b.y.get()).get());
    if (!is_none(b.x_prime) && !is_none(b.y_prime)) {
      link_to(name_of(b.x.get()).get(), name_of(b.y_prime.get()).get());
    }
  }
  for (Py_ssize_t i = 0; i < size(queue.get()); ++i) {
    Ref at = item_at(queue.get(), i);
    Ref linked = get_or_none(links.get(), at.get());
    if (is_none(linked)) continue;
    for_each(linked.get(), [&](P other) {
      if (has(kept.get(), other)) return;
      add(kept.get(), other);
      append(queue.get(), other);
    });
  }
  return kept;
}

// Removes `name` from the list stored under `key` in the knowledge base's map `dictionary`,
// deleting the key where the list is left empty.
void unrecord_name(P kb, P dictionary, P key, P name) {
  if (key == Py_None) return;
  Ref map = getattr(kb, dictionary);
  Ref listed = get_or_none(map.get(), key);
  if (is_none(listed)) return;
  Ref rest = new_list();
  for_each(listed.get(), [&](P other) {
    if (!equal(other, name)) append(rest.get(), other);
  });
  if (size(rest.get()) == 0) {
    check(PyObject_DelItem(map.get(), key));
  } else {
    set_item(map.get(), key, rest.get());
  }
}

Ref name_or_none(const Ref& ind) {
  return is_none(ind) ? Ref::none() : name_of(ind.get());
}

// Takes x's block out of the records its blocking test made.
void forget(const Block& b, P kb) {
  Ref x_name = name_of(b.x.get());
  Ref y_name = blocker_name(b.x.get(), kb);
  unrecord_name(kb, n::directly_blocked_children, y_name.get(), x_name.get());
  if (!pairwise(kb)) return;
  unrecord_name(kb, n::x_prime_individuals, name_or_none(b.x_prime).get(), x_name.get());
  // y stays listed under y' while it blocks another individual
  Ref still = is_none(y_name)
                  ? Ref::none()
                  : get_or_none(getattr(kb, n::directly_blocked_children).get(), y_name.get());
  if (is_none(still)) {
    unrecord_name(kb, n::y_prime_individuals, name_or_none(b.y_prime).get(), y_name.get());
  }
}

// Records the block of x by the candidate b.y (and b.y_prime), x staying BLOCKED.
void record(const Block& b, P kb) {
  Ref x_name = name_of(b.x.get()), y_name = name_of(b.y.get());
  setattr(b.x.get(), n::blocking_ancestor, y_name.get());
  record_name(kb, n::directly_blocked_children, y_name.get(), x_name.get());
  if (!pairwise(kb)) return;
  Ref y_prime_name = name_of(b.y_prime.get()), x_prime_name = name_of(b.x_prime.get());
  record_name(kb, n::y_prime_individuals, y_prime_name.get(), y_name.get());
  record_name(kb, n::x_prime_individuals, x_prime_name.get(), x_name.get());
  if (type_is(kb, n::ANYWHERE_DOUBLE_BLOCKING)) {
    setattr(b.x.get(), n::blocking_ancestor, x_prime_name.get());
    setattr(b.x.get(), n::blocking_ancestor_y, y_name.get());
    setattr(b.x.get(), n::blocking_ancestor_y_prime, y_prime_name.get());
  }
  if (util::debug_print()) {
    util::debug(
        util::text("The solution carries the block of %S by %S", x_name.get(), y_name.get()).get());
  }
}

// Calls f(block) for each blocker other than b's own that x's blocking type admits, until f
// says true; an admitted blocker is itself neither directly nor indirectly blocked.
template <class F>
void for_each_other_blocker(const Block& b, P kb, F&& f) {
  P x = b.x.get();
  auto usable = [&](P y) { return y != x && y != b.y.get() && !blocked_either_way(y); };
  if (type_is(kb, n::ANYWHERE_SUBSET_BLOCKING) || type_is(kb, n::ANYWHERE_SET_BLOCKING)) {
    Ref found = call_created_handler(n::matching_individual, x, kb);
    Ref list = check(PySequence_List(found.get()));
    for (Py_ssize_t i = size(list.get()) - 1; i >= 0; --i) {
      Ref y = item_at(list.get(), i);
      if (usable(y.get()) && f(Block{Ref::borrow(x), std::move(y), Ref::none(), Ref::none()}))
        return;
    }
    return;
  }
  if (type_is(kb, n::SUBSET_BLOCKING) || type_is(kb, n::SET_BLOCKING)) {
    for (Ref a = parent_of(x); blockable_ancestor(a); a = parent_of(a.get())) {
      if (usable(a.get()) && labels_match(x, a.get(), kb) &&
          f(Block{Ref::borrow(x), Ref::borrow(a.get()), Ref::none(), Ref::none()})) {
        return;
      }
    }
    return;
  }
  Ref x_prime = parent_of(x);
  if (is_none(x_prime)) return;
  Ref role = getattr(x, n::role_name);
  auto try_pair = [&](const Ref& y, const Ref& y_prime) {
    return blockable_ancestor(y_prime) && usable(y.get()) &&
           equal(getattr(y.get(), n::role_name).get(), role.get()) &&
           labels_match(x, y.get(), kb) && labels_match(x_prime.get(), y_prime.get(), kb) &&
           f(Block{Ref::borrow(x), Ref::borrow(y.get()), Ref::borrow(x_prime.get()),
                   Ref::borrow(y_prime.get())});
  };
  if (type_is(kb, n::DOUBLE_BLOCKING)) {
    for (Ref y = Ref::borrow(x_prime.get()); blockable_ancestor(y); y = parent_of(y.get())) {
      if (try_pair(y, parent_of(y.get()))) return;
    }
    return;
  }
  Ref successors = get_or_none(getattr(kb, n::r_successors).get(), role.get());
  if (is_none(successors)) return;
  Ref x_name = name_of(x);
  // the individuals made through x's role before x, oldest first
  any_of(successors.get(), [&](P y_name) {
    if (equal(y_name, x_name.get())) return true;
    Ref y = individual_named(kb, y_name);
    if (is_none(y) || shallower_than(y.get(), 3)) return false;
    return try_pair(y, parent_of(y.get()));
  });
}

void withdraw(const Block& b, P kb) {
  Ref name = name_of(b.x.get());
  if (util::debug_print()) {
    util::debug(util::text("The solution does not support the block of %S", name.get()).get());
  }
  forget(b, kb);
  call_method(kb, n::unblock_individual, name);
  set_state(b.x.get(), n::directly_blocked, n::NOT_BLOCKED);
  milp::set_mark(milp::of(kb).get(), withdrawn_mark(), name);
}

}  // namespace

bool block_withdrawn(P x, P kb) {
  return milp::has_mark(milp::of(kb).get(), withdrawn_mark(), getattr(x, n::name));
}

Ref handed_edge_mark() {
  return new_str("handed edge made");
}

bool identity_declined(P x, P kb) {
  return milp::has_mark(milp::of(kb).get(), identity_declined_mark(), getattr(x, n::name));
}

bool any_block(P kb) {
  return !blocks_of(kb).empty();
}

bool blocks_carried(P kb, P solution) {
  const std::vector<Block> blocks = blocks_of(kb);
  if (blocks.empty()) return true;
  Ref values = getattr(solution, n::values);
  const Concepts concepts = concepts_of(kb);
  return std::all_of(blocks.begin(), blocks.end(), [&](const Block& b) {
    return carried(comparisons_of(concepts, b), values.get());
  });
}

BlockCheck check_blocks(P kb, P solution) {
  BlockCheck out;
  out.tied = new_set();
  const std::vector<Block> blocks = blocks_of(kb);
  if (blocks.empty()) return out;
  Ref values = getattr(solution, n::values);
  const Concepts concepts = concepts_of(kb);
  Ref kept;
  for (const Block& b : blocks) {
    const Comparisons own = comparisons_of(concepts, b);
    if (carried(own, values.get())) continue;
    if (!kept) kept = kept_individuals(kb, values.get(), blocks, concepts.back);
    if (!has(kept.get(), name_of(b.x.get()).get())) continue;
    if (util::debug_print()) trace_failure(b, own, values.get());
    bool moved = false;
    for_each_other_blocker(b, kb, [&](const Block& other) {
      if (!carried(comparisons_of(concepts, other), values.get())) return false;
      forget(b, kb);
      record(other, kb);
      if (b.identity)
        milp::set_mark(milp::of(kb).get(), identity_declined_mark(), name_of(b.x.get()));
      moved = true;
      return true;
    });
    if (moved) continue;
    out.failing.push_back(Ref::borrow(b.x.get()));
  }
  if (out.failing.empty()) return out;
  // every kept block is tied, so that a solution found with the ties carries them all
  for (const Block& b : blocks) {
    Ref x = name_of(b.x.get());
    if (has(kept.get(), x.get())) add(out.tied.get(), x.get());
  }
  return out;
}

namespace {

// f(lower, upper) for each comparison that a solution is tied to for the blocks of the individuals
// named in `tied` (every block where it is null), upper null for 0: a block that `values` carries
// is tied as `values` has it, with the copy's comparisons where x needs the copy there and as a
// leaf (its parked concepts at 0) otherwise. One it does not carry is tied as a leaf, a solver
// giving a parked concept that nothing holds up any degree it likes, or with the copy's
// comparisons where `copy_failing` (and a copy can serve it).
template <class F>
void for_each_tie(P kb, P tied, P values, bool copy_failing, F&& f) {
  const Concepts concepts = concepts_of(kb);
  for (const Block& b : blocks_of(kb)) {
    if (tied && !has(tied, name_of(b.x.get()).get())) continue;
    const Comparisons c = comparisons_of(concepts, b);
    if (c.cover) {
      for (const Key& need : c.needs) f(need, &*c.cover);
      continue;
    }
    for (const auto& [lower, upper] : c.always) f(lower, &upper);
    const bool copy = c.copyable && (carried(c, values) ? needs_copy(c, values) : copy_failing);
    if (copy) {
      for (const auto& [lower, upper] : c.copied) f(lower, &upper);
      // the edges to children the solution places are taken down
      Ref placed = c.steps.empty() ? Ref() : c.pins->under(values);
      for (const Comparisons::Step& step : c.steps) {
        if (places(step, placed.get(), values)) f(step.edge->key, nullptr);
      }
    } else {
      for (const Key& need : c.needs) f(need, nullptr);
    }
  }
}

}  // namespace

std::vector<std::pair<Ref, Ref>> block_ties(P kb, P tied, P solution, bool copy_failing) {
  std::vector<std::pair<Ref, Ref>> ties;
  Ref values = getattr(solution, n::values);
  for_each_tie(kb, tied, values.get(), copy_failing, [&](const Key& lower, const Key* upper) {
    ties.emplace_back(lower.name(), upper ? upper->name() : Ref());
  });
  return ties;
}

// A block is posted whole, with the blocker left to the solver among x's own and the others its
// blocking type admits (at most kOtherBlockers of them): a binary s per candidate, one of them 1,
// says which blocker x takes; a binary c per candidate, at most its s, whether x takes a copy of
// that blocker's subtree. Each parked concept of x is at most the sum of the c's; each comparison
// with a candidate is lower - upper <= 1 - s (those x meets whatever it needs) or <= 1 - c (the
// copy's); degrees and edges lie in [0, 1], so that a candidate not taken asks nothing. A crisp
// tableau blocks x by any earlier individual whose label, its choices made, is x's own: a model
// whose degrees repeat along a path with a period above one is carried so by the one that
// repeats x, where the nearest blocker alone is not. Where `given_up` is given, each block has a
// binary g beside its candidates' s (one of them 1): at g = 1 the block is given up and asks
// nothing of the solution, its parked concepts included; the pairs (x, g) are appended.
constexpr int kOtherBlockers = 8;

// A binary p(w) per individual that placing edges may place (Pins::structural), at least 1 where
// one of w's placing edges is up to a named individual or to one placed: e <= p(w) and
// e + p(z) - 1 <= p(w) (an edge's degree lies in [0, 1], so any edge above 0 places w). The solver
// may set p no higher than the edges force, so a p at 0 says that w is not placed.
class Placement {
 public:
  Placement(P m, const Pins& pins) : m_(m), pins_(pins) {}

  Ref of(P name) {
    if (!made_) make();
    return get_item(vars_.get(), name);
  }

 private:
  void make() {
    made_ = true;
    vars_ = new_dict();
    for_each(pins_.structural.get(),
             [&](P name) { set_item(vars_.get(), name, milp::binary(m_).get()); });
    for (const Pins::Edge& e : pins_.edges) {
      Ref p_w = get_or_none(vars_.get(), e.key.a.get());
      if (is_none(p_w)) continue;
      Ref edge = e.key.variable(m_);
      if (e.named) {
        milp::post_terms(m_, n::LESS_THAN, {{1.0, edge}, {-1.0, p_w}});
        continue;
      }
      Ref p_z = get_or_none(vars_.get(), e.key.b.get());
      if (is_none(p_z)) continue;
      milp::post_row(m_, n::LESS_THAN, -1.0, {{1.0, edge}, {1.0, p_z}, {-1.0, p_w}});
    }
  }

  P m_;
  const Pins& pins_;
  bool made_ = false;
  Ref vars_;
};

void post_block_ties(P kb, P tied, std::vector<std::pair<Ref, Ref>>* given_up) {
  Ref m = milp::of(kb);
  const Concepts concepts = concepts_of(kb);
  Placement placement(m.get(), concepts.pins);
  for (const Block& b : blocks_of(kb)) {
    if (tied && !has(tied, name_of(b.x.get()).get())) continue;
    std::vector<Comparisons> choices;
    choices.push_back(comparisons_of(concepts, b));
    for_each_other_blocker(b, kb, [&](const Block& other) {
      choices.push_back(comparisons_of(concepts, other));
      return static_cast<int>(choices.size()) > kOtherBlockers;
    });
    // a block that may be given up takes a binary g of its own beside the candidates' s
    Ref give_up = given_up ? milp::binary(m.get()) : Ref();
    const bool choose = choices.size() > 1 || give_up;
    std::vector<Ref> copies;  // c per copyable candidate
    std::vector<milp::Coef> one_of;
    if (give_up) {
      one_of.emplace_back(1.0, give_up);
      given_up->emplace_back(Ref::borrow(b.x.get()), Ref::borrow(give_up.get()));
    }
    for (const Comparisons& k : choices) {
      Ref s = choose ? milp::binary(m.get()) : Ref();
      if (s) one_of.emplace_back(1.0, s);
      if (k.cover) {
        // the partner serves x where the two are one: c <= x(g is x)
        Ref c = milp::binary(m.get());
        if (s) milp::post_terms(m.get(), n::LESS_THAN, {{1.0, c}, {-1.0, s}});
        Ref z = k.cover->variable(m.get());
        milp::post_terms(m.get(), n::LESS_THAN, {{1.0, c}, {-1.0, z}});
        copies.push_back(std::move(c));
        continue;
      }
      for (const auto& [lower, upper] : k.always) {
        Ref low = lower.variable(m.get()), high = upper.variable(m.get());
        if (s) {
          milp::post_row(m.get(), n::LESS_THAN, -1.0, {{1.0, low}, {-1.0, high}, {1.0, s}});
        } else {
          milp::post_terms(m.get(), n::LESS_THAN, {{1.0, low}, {-1.0, high}});
        }
      }
      if (k.needs.empty() || !k.copyable) continue;
      Ref c = milp::binary(m.get());
      if (s) milp::post_terms(m.get(), n::LESS_THAN, {{1.0, c}, {-1.0, s}});
      for (const auto& [lower, upper] : k.copied) {
        Ref low = lower.variable(m.get()), high = upper.variable(m.get());
        milp::post_row(m.get(), n::LESS_THAN, -1.0, {{1.0, low}, {-1.0, high}, {1.0, c}});
      }
      // no copy where an edge to a child places the child: e + p(z) + c <= 2, or, where z may
      // be y's parent, e + p(z) + c - x(z is y') <= 2
      for (const Comparisons::Step& step : k.steps) {
        Ref edge = step.edge->key.variable(m.get());
        Ref p_z = placement.of(step.edge->key.b.get());
        if (step.parent) {
          Ref same = step.parent->variable(m.get());
          milp::post_row(m.get(), n::LESS_THAN, -2.0,
                         {{1.0, edge}, {1.0, p_z}, {1.0, c}, {-1.0, same}});
        } else {
          milp::post_row(m.get(), n::LESS_THAN, -2.0, {{1.0, edge}, {1.0, p_z}, {1.0, c}});
        }
      }
      copies.push_back(std::move(c));
    }
    if (choose) {
      Ref one = new_float(1.0);
      milp::post_row(m.get(), n::EQUAL, nullptr, std::span<const milp::Coef>(one_of), one.get());
    }
    // x's parked concepts are the same whichever blocker it takes (and free where it is given up)
    for (const Key& need : choices.front().needs) {
      Ref at = need.variable(m.get());
      std::vector<milp::Coef> row{{1.0, at}};
      for (const Ref& c : copies) row.emplace_back(-1.0, c);
      if (give_up) row.emplace_back(-1.0, give_up);
      milp::post_terms(m.get(), n::LESS_THAN, std::span<const milp::Coef>(row));
    }
  }
}

void withdraw_blocks(P kb, const std::vector<Ref>& blocked) {
  for (const Ref& x : blocked) withdraw(block_of(x.get(), kb), kb);
}

}  // namespace kb::individuals
