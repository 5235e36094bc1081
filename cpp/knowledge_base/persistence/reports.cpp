// The statistics report and the TBox listing, printed only when debug printing is on, one
// Util.debug call per line.
#include "interfaces/util.hpp"
#include "persistence/persistence.hpp"
#include "runtime/containers.hpp"
#include "runtime/ops.hpp"

namespace kb::persistence {

namespace {

// The temporary Ref lives to the end of the full expression, so the borrowed pointer passed on
// stays valid for the whole call.
void line(const char* text) {
  util::debug(new_str(text).get());
}

// Two tabs, a label and a count or a value.
void tabbed(const char* label, P value) {
  // `%S` formats the value by its str(), so callers can pass a count or another object without
  // converting it first.
  util::debug(util::text("\t\t%s%S", label, value).get());
}
void tabbed_size(const char* label, P container) {
  tabbed(label, check(PyLong_FromSsize_t(size(container))).get());
}

// Walks what the mapping's own items() method returns. The pointers given to `fn` are borrowed
// from temporaries that end with each call, so a callback that keeps one must take its own
// reference.
template <class F>
void for_items(P mapping, F&& fn) {
  for_each(call_method(mapping, n::items).get(),
           [&](P pair) { fn(item_at(pair, 0).get(), item_at(pair, 1).get()); });
}

}  // namespace

Ref show_statistics(P self) {
  // Tested before anything is read, so with debug printing off compute_language is not run either.
  if (!util::debug_print()) return {};
  Ref summary = getattr(self, n::t_box_information);
  if (!is_none(summary)) {
    line("Original Fuzzy Ontology:");
    // The result is dropped. The text printed next comes from the object fetched into `summary`
    // before this call.
    call_method(self, n::compute_language);
    util::debug(call_method(summary.get(), n::strip).get());
  }
  line("Processed TBox:");
  tabbed_size("A = B: ", getattr(self, n::t_synonyms).get());
  tabbed_size("A = C: ", getattr(self, n::t_definitions).get());
  // Counts the entries of the mapping, not the inclusions in their sets: two keys holding 3 and 1
  // inclusions give 2 here, but four lines in print_tbox.
  tabbed_size("A isA X: ", getattr(self, n::t_inclusions).get());
  tabbed_size("C isA X (not absorbed): ", getattr(self, n::t_G).get());
  tabbed("Domain restrictions: ", call_method(self, n::get_number_of_domain_restrictions).get());
  tabbed("Range restrictions: ", call_method(self, n::get_number_of_range_restrictions).get());
  line("Tableau:");
  tabbed_size("Individuals: ", getattr(self, n::individuals).get());
  tabbed("Concept assertions: ", getattr(self, n::num_assertions).get());
  tabbed("Role assertions: ", getattr(self, n::num_relations).get());
  tabbed("Maximal forest depth: ", getattr(self, n::max_depth).get());
  line("Reasoning rules:");
  Ref zero = new_int(0);
  for_items(getattr(self, n::rules_applied).get(), [&](P rule, P count) {
    // Rules whose count equals zero get no line; the return leaves only this callback, and the
    // walk goes on with the next rule.
    if (!check(PyObject_RichCompareBool(count, zero.get(), Py_NE))) return;
    util::debug(util::text("\t\tRule %S: %S", rule, count).get());
  });
  line("Old calculus:");
  tabbed("{0,1} binary variables (old calculus): ", getattr(self, n::old_binary_variables).get());
  tabbed("[0,1] semi continuous variables (old calculus): ",
         getattr(self, n::old_01_variables).get());
  line("Answer:");
  return {};
}

Ref print_tbox(P self) {
  if (!util::debug_print()) return {};
  {
    Ref star = global_attr(n::constants, n::STAR_SEPARATOR);
    util::debug(util::text("%STBox%S", star.get(), star.get()).get());
  }
  line("tInc:");
  // Only the values are walked, each a collection of inclusions, so the keys they are filed under
  // do not appear in the listing.
  for_each(call_method(getattr(self, n::t_inclusions).get(), n::values).get(), [&](P set) {
    for_each(set, [&](P pcd) { util::debug(util::text("\t\t%S", pcd).get()); });
  });
  line("tDef:");
  for_items(getattr(self, n::t_definitions).get(),
            [&](P name, P c) { util::debug(util::text("\t\t%S = %S", name, c).get()); });
  line("tSyn:");
  Ref synonyms = getattr(self, n::t_synonyms);
  for_items(synonyms.get(), [&](P a, P names) {
    for_each(names, [&](P b) {
      // a pair held both ways is written once; one held from one name only, whichever it is
      if (check(PyObject_RichCompareBool(a, b, Py_LT))) {
        // With A holding B and B holding A, the visit from A stops here and the visit from B
        // prints "B = A". If B has no entry, or one without A, the visit from A prints "A = B".
        Ref back = get_or_none(synonyms.get(), b);
        if (!is_none(back) && has(back.get(), a)) return;
      }
      util::debug(util::text("\t\t%S = %S", a, b).get());
    });
  });
  struct Section {
    const char* heading;
    PyObject* map;
    const char* word;
  };
  for (const Section& section : {Section{"tDomain Restriction:", n::domain_restrictions, "domain"},
                                 Section{"tRange Restriction:", n::range_restrictions, "range"}}) {
    line(section.heading);
    for_items(getattr(self, section.map).get(), [&](P role, P concepts) {
      // Each concept gets its own line, so a role with two domain concepts gives two "(domain
      // ...)" lines.
      for_each(concepts, [&](P c) {
        util::debug(util::text("\t\t(%s %S %S)", section.word, role, c).get());
      });
    });
  }
  line("tDisjoints:");
  Ref blank = new_str(" ");
  for_items(getattr(self, n::t_disjoints).get(), [&](P a, P names) {
    // The join raises a TypeError unless all the names are strings. A key A holding B and C gives
    // the single line "(disjoint A B C)"; unlike the synonyms, a pair held both ways appears under
    // both keys.
    Ref joined = check(PyUnicode_Join(blank.get(), names));
    util::debug(util::text("\t\t(disjoint %S %S)", a, joined.get()).get());
  });
  line("tG:");
  for_each(getattr(self, n::t_G).get(), [&](P g) { util::debug(util::text("\t\t%S", g).get()); });
  // The separator is read again for the closing line.
  Ref star = global_attr(n::constants, n::STAR_SEPARATOR);
  util::debug(util::text("%S%S", star.get(), star.get()).get());
  return {};
}

}  // namespace kb::persistence
