// Nominal labels left by merging named individuals: the carriers of a label inherit what is
// known of it, and the nominal variables are bounded before the program is solved.
#include "rules/rules.hpp"

namespace kb::rules {

namespace {

// x(a is b)
Ref nominal(P m, P a, P b) {
  return call_method(m, n::get_nominal_variable, a, b);
}

}  // namespace

// The label marks the carrier as made: should handing node's concepts to ind_name fail half way
// (an interrupt), the label leaves again, so that doing it again hands them all.
Ref add_labels_with_nodes(P self, P node, P ind_name) {
  Ref labels = getattr(self, n::labels_with_nodes);
  Ref name_set = get_or_none(labels.get(), node);
  const bool new_set_made = is_none(name_set);
  if (new_set_made) name_set = new_set();
  if (has(name_set.get(), ind_name)) return {};
  add(name_set.get(), ind_name);
  set_item(labels.get(), node, name_set.get());
  undone_on_failure(
      [&] {
        Ref i = call_method(self, n::get_individual, node);
        for_each(call_method(i.get(), n::get_concepts).get(),
                 [&](P c) { call_method(self, n::rule_ass_nom, i, c, ind_name); });
      },
      [&] {
        call_method(name_set.get(), n::discard, ind_name);
        if (new_set_made && size(name_set.get()) == 0) check(PyObject_DelItem(labels.get(), node));
      });
  return {};
}

// As far as the individual named v is a, it has at least a's degree in c. Once for each a, c and
// v: a's degree in c is one variable whatever a is asserted to, and the nodes of v hand c back to
// a (a mark made last, so that a handing cut short is made again).
Ref rule_ass_nom(P self, P a, P c, P v) {
  Ref a_name = str(a);
  Ref m = milp::of(self);
  Ref handed = new_str("handed concept");
  Ref c_text = str(c);
  if (milp::has_mark(m.get(), handed, a_name, c_text, v)) return {};
  Ref i = call_method(self, n::get_individual, v);
  Ref a_is_c = x(self, a, c);
  Ref v_is_a = nominal(m.get(), v, a_name.get());
  Ref v_is_c = x(self, i, c);
  assert_with_variable(self, i.get(), c, v_is_c);
  if (util::debug_print()) {
    util::debug(
        util::text("Adding equation %S => %S >= %S", v_is_a.get(), v_is_c.get(), a_is_c.get())
            .get());
  }
  call(static_of(n::ZadehSolver, n::zadeh_implies_leq_equation).get(), a_is_c, v_is_a, v_is_c, m);
  milp::set_mark(m.get(), handed, a_name, c_text, v);
  return {};
}

// An individual is at most one of its nominals, a named one counting itself among them.
Ref rule_n2(P self) {
  Ref m = milp::of(self);
  Ref values = call_method(getattr(self, n::individuals).get(), n::values);
  Ref created = global(n::CreatedIndividual);
  for_each(values.get(), [&](P o) {
    // most individuals carry no nominal: nothing to name or collect
    Ref nominals = call_method(o, n::get_nominal_list);
    if (size(nominals.get()) == 0) return;
    Ref o_name = str(o);
    Ref vars = new_set();
    if (!is_instance(o, created.get())) {
      add(vars.get(), nominal(m.get(), o_name.get(), o_name.get()).get());
    }
    for_each(nominals.get(),
             [&](P b_name) { add(vars.get(), nominal(m.get(), o_name.get(), b_name).get()); });
    if (size(vars.get()) < 2) return;
    Ref sum_vars = milp::expression_from(vars.get());
    Ref shifted = call(static_of(n::Expression, n::add_constant).get(), sum_vars, new_float(-1.0));
    milp::le(m.get(), shifted);
    if (util::debug_print()) util::debug(util::text("Rule_n2: %S <= 1", sum_vars.get()).get());
  });
  return {};
}

// A named label carried by several named individuals belongs to exactly one of them. A label
// shared with a created individual (a filler of a functional role that may be the other one)
// only says whom it may be: none of them, or several.
Ref rule_n3(P self) {
  Ref m = milp::of(self);
  Ref individuals = getattr(self, n::individuals);
  Ref created = global(n::CreatedIndividual);
  auto is_created = [&](P name) {
    return is_instance(get_or_none(individuals.get(), name).get(), created.get());
  };
  Ref items = call_method(getattr(self, n::labels_with_nodes).get(), n::items);
  for_each(items.get(), [&](P pair) {
    Ref o_name = item_at(pair, 0);
    Ref nodes = item_at(pair, 1);
    if (is_none(nodes) || is_created(o_name.get())) return;
    Ref v = new_list();
    for_each(nodes.get(), [&](P node) {
      if (!is_created(node)) append(v.get(), nominal(m.get(), node, o_name.get()).get());
    });
    if (size(v.get()) <= 1) return;
    Ref exp = milp::expression_from(v.get());
    milp::set_constant(exp.get(), -1.0);
    milp::eq(m.get(), exp);
    if (util::debug_print()) util::debug(util::text("Rule_n3: %S", exp.get()).get());
  });
  return {};
}

}  // namespace kb::rules
