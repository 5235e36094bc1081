// The class bodies of the unpickler and of the six namespace classes, in definition order.
#include "datatypes/datatypes.hpp"
#include "individuals/blocking.hpp"
#include "individuals/individuals.hpp"
#include "module/families.hpp"
#include "module/table.hpp"
#include "persistence/persistence.hpp"
#include "solvers/solvers.hpp"
#include "solvers/zadeh.hpp"

namespace kb::module {

namespace {

using enum Kind;

// clang-format off
const Row kUnpicklerRows[] = {
    {Instance, "find_class", "self; module: str; name: str", nullptr, persistence::find_class},
};

// Each row gives kind, name, parameters separated by semicolons, return type and implementation.
// The order of x_f and x_is_c differs between rows: rule_simple_restriction takes x_b, x_is_c,
// x_f, while rule_not_simple_restriction takes x_b, x_f, x_is_c. All three are Variables, so a
// swapped call would still match the declared types; check the row before passing them by
// position. The rules for at least, at most and exact values have no InequalityType parameter,
// while apply_rule and apply_not_rule take it last. Types are spelled as the module body binds
// them: `typing.Optional`, since only `typing` itself is imported.
const Row kDatatypeReasonerRows[] = {
    {Static, "get_feature", "f_name: str; kb: KnowledgeBase", "ConcreteFeature", body<datatypes::get_feature>},
    {Static, "get_bounds", "t: ConcreteFeature", "typing.Optional[list[float]]", body<datatypes::get_bounds>},
    {Static, "get_created_individual_and_variables", "ind: Individual; role: str; t: ConcreteFeature; k: list[float]; kb: KnowledgeBase", "list[typing.Any]", body<datatypes::get_created_individual_and_variables>},
    {Static, "rule_not_triangular_fuzzy_number", "b: CreatedIndividual; kb: KnowledgeBase; f_name: str; x_b: Variable; x_f: Variable; x_is_c: Variable; n: TriangularFuzzyNumber; k: list[float]; type: InequalityType", "None", body<datatypes::rule_not_triangular_fuzzy_number>},
    {Static, "rule_triangular_fuzzy_number", "b: CreatedIndividual; kb: KnowledgeBase; f_name: str; x_b: Variable; x_f: Variable; x_is_c: Variable; n: TriangularFuzzyNumber; type: InequalityType", "None", body<datatypes::rule_triangular_fuzzy_number>},
    {Static, "rule_feature_function", "ind: Individual; t: ConcreteFeature; fun: FeatureFunction; kb: KnowledgeBase; x_b: Variable; x_is_c: Variable; x_f: Variable; k: list[float]; type: InequalityType", "None", body<datatypes::rule_feature_function>},
    {Static, "write_fuzzy_number_equation", "x_f: Variable; x_b: Variable; x_b_prime: Variable; type: InequalityType; kb: KnowledgeBase", "None", body<datatypes::write_fuzzy_number_equation>},
    {Static, "write_feature_equation", "ind: Individual; fun: FeatureFunction; x_b: Variable; x_is_c: Variable; x_f: Variable; k: list[float]; type: InequalityType; kb: KnowledgeBase", "None", body<datatypes::write_feature_equation>},
    {Static, "rule_simple_restriction", "n: typing.Any; kb: KnowledgeBase; x_b: Variable; x_is_c: Variable; x_f: Variable; k: list[float]; type: InequalityType", "None", body<datatypes::rule_simple_restriction>},
    {Static, "apply_rule", "ass: Assertion; kb: KnowledgeBase; type: InequalityType", "None", body<datatypes::apply_rule>},
    {Static, "apply_at_least_value_rule", "ass: Assertion; kb: KnowledgeBase", "None", body<datatypes::apply_at_least_value_rule>},
    {Static, "apply_at_most_value_rule", "ass: Assertion; kb: KnowledgeBase", "None", body<datatypes::apply_at_most_value_rule>},
    {Static, "apply_exact_value_rule", "ass: Assertion; kb: KnowledgeBase", "None", body<datatypes::apply_exact_value_rule>},
    {Static, "get_xb", "b: CreatedIndividual; t: ConcreteFeature; kb: KnowledgeBase", "Variable", body<datatypes::get_xb>},
    {Static, "rule_not_simple_restriction", "n: typing.Any; kb: KnowledgeBase; x_b: Variable; x_f: Variable; x_is_c: Variable; k: list[float]; type: InequalityType", "None", body<datatypes::rule_not_simple_restriction>},
    {Static, "write_not_feature_equation", "deg: DegreeExpression; x_b: Variable; x_f: Variable; x_is_c: Variable; k: list[float]; type: InequalityType; kb: KnowledgeBase", "None", body<datatypes::write_not_feature_equation>},
    {Static, "write_not_fuzzy_number_equation", "x_b: Variable; x_b_prime: Variable; x_b_prime_is_f: Variable; x_f: Variable; x_is_c: Variable; x_is_f: Variable; k: list[float]; type: InequalityType; kb: KnowledgeBase", "None", body<datatypes::write_not_fuzzy_number_equation>},
    {Static, "geq_equation", "y: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", body<datatypes::geq_equation>},
    {Static, "apply_not_rule", "b: CreatedIndividual; ass: Assertion; kb: KnowledgeBase; type: InequalityType", "None", body<datatypes::apply_not_rule>},
    {Static, "apply_not_at_least_value_rule", "b: CreatedIndividual; ass: Assertion; kb: KnowledgeBase", "None", body<datatypes::apply_not_at_least_value_rule>},
    {Static, "apply_not_at_most_value_rule", "b: CreatedIndividual; ass: Assertion; kb: KnowledgeBase", "None", body<datatypes::apply_not_at_most_value_rule>},
    {Static, "apply_not_exact_value_rule", "b: CreatedIndividual; ass: Assertion; kb: KnowledgeBase", "None", body<datatypes::apply_not_exact_value_rule>},
};

// A family is laid out as stubs, then the dispatcher, then numbered implementations whose suffix
// follows the stub order. For and_equation, a list, a Variable and a helper fit overload 1 by
// count alone. Overloads 2 and 3 both take four arguments and differ only in x2, a float or a
// Variable. Note that z comes second in overload 1 but first in the others. Stub rows carry a null
// implementation because they only declare a signature. A new overload needs a stub, a numbered
// row and a matching case in the dispatcher. The underscore in `and_` avoids the Python keyword.
const Row kLukasiewiczSolverRows[] = {
    {Static, "and_", "n1: float; n2: float", "float", body<solvers::lukasiewicz::and_>},
    {Static, "solve_and", "ass: Assertion; kb: KnowledgeBase", "None", body<solvers::lukasiewicz::solve_and>},
    {Static, "solve_or", "ass: Assertion; kb: KnowledgeBase", "None", body<solvers::lukasiewicz::solve_or>},
    {Static, "solve_some", "ass: Assertion; kb: KnowledgeBase", "None", body<solvers::lukasiewicz::solve_some>},
    {Static, "solve_all", "rel: Relation; restrict: Restriction; kb: KnowledgeBase", "None", body<solvers::lukasiewicz::solve_all>},
    {StaticStub, "and_equation", "x: list[Variable]; z: Variable; milp: MILPHelper", "None", nullptr},
    {StaticStub, "and_equation", "z: Variable; x1: Variable; x2: float; milp: MILPHelper", "None", nullptr},
    {StaticStub, "and_equation", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", nullptr},
    {StaticDispatcher, "and_equation", "*args", "None", families::lukasiewicz::and_equation},
    {StaticPrivate, "__and_equation_1", "x: list[Variable]; z: Variable; milp: MILPHelper", "None", body<solvers::lukasiewicz::and_equation_1>},
    {StaticPrivate, "__and_equation_2", "z: Variable; x1: Variable; x2: float; milp: MILPHelper", "None", body<solvers::lukasiewicz::and_equation_2>},
    {StaticPrivate, "__and_equation_3", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", body<solvers::lukasiewicz::and_equation_3>},
    {Static, "and_leq_equation", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", body<solvers::lukasiewicz::and_leq_equation>},
    {StaticStub, "and_geq_equation", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", nullptr},
    {StaticStub, "and_geq_equation", "z: Variable; x1: Variable; x2: float; milp: MILPHelper", "None", nullptr},
    {StaticDispatcher, "and_geq_equation", "*args", "None", families::lukasiewicz::and_geq_equation},
    {StaticPrivate, "__and_geq_equation_1", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", body<solvers::lukasiewicz::and_geq_equation_1>},
    {StaticPrivate, "__and_geq_equation_2", "z: Variable; x1: Variable; x2: float; milp: MILPHelper", "None", body<solvers::lukasiewicz::and_geq_equation_2>},
    {Static, "or_equation", "x: list[Variable]; z: Variable; milp: MILPHelper", "None", body<solvers::lukasiewicz::or_equation>},
};

// Argument count alone cannot settle and_equation here: overloads 1, 2 and 5 each take three. A
// list in first place leaves 1 and 2, which the second argument separates, Variable or Term; a
// Variable in first place means 5. Overloads 3 and 4 take four and differ in x2, as the two
// and_geq_equation overloads do. The zadeh_implies_equation pair differs in z instead, Variable or
// float. For or_equation the count is enough: four arguments for overload 1, three for overload 2.
// This solver makes or_equation a family, while the Lukasiewicz one has just the list form, so a
// call with x1 and x2 fits only here.
const Row kZadehSolverRows[] = {
    {Static, "solve_and", "ass: Assertion; kb: KnowledgeBase", "None", body<solvers::zadeh::solve_and>},
    {StaticStub, "and_equation", "x: list[Variable]; z: Variable; milp: MILPHelper", "None", nullptr},
    {StaticStub, "and_equation", "x: list[Variable]; t: Term; milp: MILPHelper", "None", nullptr},
    {StaticStub, "and_equation", "z: Variable; x1: Variable; x2: float; milp: MILPHelper", "None", nullptr},
    {StaticStub, "and_equation", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", nullptr},
    {StaticStub, "and_equation", "x1: Variable; x2: Variable; milp: MILPHelper", "None", nullptr},
    {StaticDispatcher, "and_equation", "*args", "None", families::zadeh::and_equation},
    {StaticPrivate, "__and_equation_1", "x: list[Variable]; z: Variable; milp: MILPHelper", "None", body<solvers::zadeh::and_equation_1>},
    {StaticPrivate, "__and_equation_2", "x: list[Variable]; t: Term; milp: MILPHelper", "None", body<solvers::zadeh::and_equation_2>},
    {StaticPrivate, "__and_equation_3", "z: Variable; x1: Variable; x2: float; milp: MILPHelper", "None", body<solvers::zadeh::and_equation_3>},
    {StaticPrivate, "__and_equation_4", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", body<solvers::zadeh::and_equation_4>},
    {StaticPrivate, "__and_equation_5", "x1: Variable; x2: Variable; milp: MILPHelper", "None", body<solvers::zadeh::and_equation_5>},
    {Static, "and_negated_equation", "z: Variable; x1: Variable; x2: float; milp: MILPHelper", "None", body<solvers::zadeh::and_negated_equation>},
    {Static, "and_leq_equation", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", body<solvers::zadeh::and_leq_equation>},
    {StaticStub, "and_geq_equation", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", nullptr},
    {StaticStub, "and_geq_equation", "z: Variable; x1: Variable; x2: float; milp: MILPHelper", "None", nullptr},
    {StaticDispatcher, "and_geq_equation", "*args", "None", families::zadeh::and_geq_equation},
    {StaticPrivate, "__and_geq_equation_1", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", body<solvers::zadeh::and_geq_equation_1>},
    {StaticPrivate, "__and_geq_equation_2", "z: Variable; x1: Variable; x2: float; milp: MILPHelper", "None", body<solvers::zadeh::and_geq_equation_2>},
    {Static, "solve_or", "ass: Assertion; kb: KnowledgeBase", "None", body<solvers::zadeh::solve_or>},
    {Static, "solve_some", "ass: Assertion; kb: KnowledgeBase", "None", body<solvers::zadeh::solve_some>},
    {Static, "solve_all", "rel: Relation; restrict: Restriction; kb: KnowledgeBase", "None", body<solvers::zadeh::solve_all>},
    {Static, "kleene_dienes_implies_equation", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", body<solvers::zadeh::kleene_dienes_implies_equation>},
    {Static, "goedel_implies_equation", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", body<solvers::zadeh::goedel_implies_equation>},
    {StaticStub, "zadeh_implies_equation", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", nullptr},
    {StaticStub, "zadeh_implies_equation", "z: float; x1: Variable; x2: Variable; milp: MILPHelper", "None", nullptr},
    {StaticDispatcher, "zadeh_implies_equation", "*args", "None", families::zadeh::zadeh_implies_equation},
    {StaticPrivate, "__zadeh_implies_equation_1", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", body<solvers::zadeh::zadeh_implies_equation_1>},
    {StaticPrivate, "__zadeh_implies_equation_2", "z: float; x1: Variable; x2: Variable; milp: MILPHelper", "None", body<solvers::zadeh::zadeh_implies_equation_2>},
    {Static, "zadeh_implies_leq_equation", "z: Variable; x1: Variable; x2: Variable; milp: MILPHelper", "None", body<solvers::zadeh::zadeh_implies_leq_equation>},
    {Static, "goedel_not_equation", "y: Variable; z: Variable; milp: MILPHelper", "None", body<solvers::zadeh::goedel_not_equation>},
    {StaticStub, "or_equation", "z: Variable; x1: Variable; x2: float; milp: MILPHelper", "None", nullptr},
    {StaticStub, "or_equation", "x: list[Variable]; z: Variable; milp: MILPHelper", "None", nullptr},
    {StaticDispatcher, "or_equation", "*args", "None", families::zadeh::or_equation},
    {StaticPrivate, "__or_equation_1", "z: Variable; x1: Variable; x2: float; milp: MILPHelper", "None", body<solvers::zadeh::or_equation_1>},
    {StaticPrivate, "__or_equation_2", "x: list[Variable]; z: Variable; milp: MILPHelper", "None", body<solvers::zadeh::or_equation_2>},
    {Static, "or_negated_equation", "z: Variable; x1: Variable; x2: float; milp: MILPHelper", "None", body<solvers::zadeh::or_negated_equation>},
    {Static, "and_", "n1: float; n2: float", "float", body<solvers::zadeh::and_>},
};

// These four names and signatures also stand in the Lukasiewicz and Zadeh tables, so code can call
// whichever solver class it holds in the same way. A change to one of them has to be made in all
// three tables to keep that true. solve_all is the odd one: it takes a relation and a restriction,
// where the other three take an assertion. No equation helpers or overload families are declared
// here, so code that needs and_equation or and_ cannot be handed this class.
const Row kClassicalSolverRows[] = {
    {Static, "solve_and", "ass: Assertion; kb: KnowledgeBase", "None", body<solvers::classical::solve_and>},
    {Static, "solve_or", "ass: Assertion; kb: KnowledgeBase", "None", body<solvers::classical::solve_or>},
    {Static, "solve_some", "ass: Assertion; kb: KnowledgeBase", "None", body<solvers::classical::solve_some>},
    {Static, "solve_all", "rel: Relation; restrict: Restriction; kb: KnowledgeBase", "None", body<solvers::classical::solve_all>},
};

// The add_restriction overloads both take five arguments and differ in the third: a Concept goes
// with implementation 1, an individual's name as a str with implementation 2. The family uses the
// kinds Dispatcher and Private, where the solver tables use StaticDispatcher and StaticPrivate,
// yet its signatures name no `self`; the first parameter is the individual worked on. Keep that in
// mind when copying rows between tables. The dispatcher's return type is null, which is not the
// same as the text "None" that its stubs declare. add_relation may return None, so its callers
// have to check the result before using it.
const Row kIndividualHandlerRows[] = {
    {Static, "add_relation", "ind: Individual; role_name: str; b: Individual; degree: Degree; kb: KnowledgeBase", "typing.Optional[Relation]", body<individuals::add_relation>},
    {Static, "solve_not_self_rule", "ind: Individual; role_name: str; kb: KnowledgeBase", "None", body<individuals::solve_not_self_rule>},
    {Static, "solve_relation_restriction", "rel: Relation; restrict: Restriction; kb: KnowledgeBase", "None", body<individuals::solve_relation_restriction>},
    {Static, "unblock_simple", "ind: Individual; kb: KnowledgeBase", "None", body<individuals::unblock_simple>},
    {StaticStub, "add_restriction", "ind: Individual; role_name: str; c: Concept; degree: Degree; kb: KnowledgeBase", "None", nullptr},
    {StaticStub, "add_restriction", "ind: Individual; role_name: str; ind_name: str; degree: Degree; kb: KnowledgeBase", "None", nullptr},
    {Dispatcher, "add_restriction", "*args", nullptr, families::individual_handler::add_restriction},
    {Private, "__add_restriction_1", "ind: Individual; role_name: str; c: Concept; degree: Degree; kb: KnowledgeBase", "None", body<individuals::add_restriction_1>},
    {Private, "__add_restriction_2", "ind: Individual; role_name: str; ind_name: str; degree: Degree; kb: KnowledgeBase", "None", body<individuals::add_restriction_2>},
    {Static, "common_part_add_restriction", "ind: Individual; role_name: str; restrict: Restriction; kb: KnowledgeBase", "None", body<individuals::common_part_add_restriction>},
    {Static, "add_not_self_restriction", "ind: Individual; role: str; kb: KnowledgeBase", "None", body<individuals::add_not_self_restriction>},
};

// No name occurs twice here, so there are no stubs or dispatchers and each row leads straight to
// its implementation. The blocking tests form a grid: directly or indirectly, each in a general
// form and in simple, anywhere simple, pairwise and anywhere pairwise forms, with is_blocked
// beside them. All eleven take the individual and the knowledge base and return bool, so one can
// stand in for another without a type error; check the name with care. match_subset_concept_labels
// and match_set_concept_labels take no knowledge base, unlike match_concept_labels.
// update_role_successors takes an individual's name, not the object, and its role_name may be
// None.
const Row kCreatedIndividualHandlerRows[] = {
    {Static, "update_role_successors", "name: str; role_name: typing.Optional[str]; kb: KnowledgeBase", "None", body<individuals::update_role_successors>},
    {Static, "get_representative", "current_individual: CreatedIndividual; type: InequalityType; f_name: typing.Optional[str]; f: TriangularFuzzyNumber; kb: KnowledgeBase", "CreatedIndividual", body<individuals::get_representative>},
    {Static, "unblock_pairwise", "current_individual: CreatedIndividual; kb: KnowledgeBase", "None", body<individuals::unblock_pairwise>},
    {Static, "unblock", "current_individual: CreatedIndividual; kb: KnowledgeBase", "None", body<individuals::unblock>},
    {Static, "is_indirectly_blocked", "current_individual: CreatedIndividual; kb: KnowledgeBase", "bool", body<individuals::is_indirectly_blocked>},
    {Static, "is_indirectly_simple_blocked", "current_individual: CreatedIndividual; kb: KnowledgeBase", "bool", body<individuals::is_indirectly_simple_blocked>},
    {Static, "is_indirectly_anywhere_simple_blocked", "current_individual: CreatedIndividual; kb: KnowledgeBase", "bool", body<individuals::is_indirectly_anywhere_simple_blocked>},
    {Static, "is_indirectly_pairwise_blocked", "current_individual: CreatedIndividual; kb: KnowledgeBase", "bool", body<individuals::is_indirectly_pairwise_blocked>},
    {Static, "is_indirectly_anywhere_pairwise_blocked", "current_individual: CreatedIndividual; kb: KnowledgeBase", "bool", body<individuals::is_indirectly_anywhere_pairwise_blocked>},
    {Static, "is_directly_blocked", "current_individual: CreatedIndividual; kb: KnowledgeBase", "bool", body<individuals::is_directly_blocked>},
    {Static, "is_directly_simple_blocked", "current_individual: CreatedIndividual; kb: KnowledgeBase", "bool", body<individuals::is_directly_simple_blocked>},
    {Static, "is_directly_anywhere_simple_blocked", "current_individual: CreatedIndividual; kb: KnowledgeBase", "bool", body<individuals::is_directly_anywhere_simple_blocked>},
    {Static, "mark_indirectly_simple_unchecked", "current_individual: CreatedIndividual; kb: KnowledgeBase", "None", body<individuals::mark_indirectly_simple_unchecked>},
    {Static, "is_directly_pairwise_blocked", "current_individual: CreatedIndividual; kb: KnowledgeBase", "bool", body<individuals::is_directly_pairwise_blocked>},
    {Static, "is_directly_anywhere_pairwise_blocked", "current_individual: CreatedIndividual; kb: KnowledgeBase", "bool", body<individuals::is_directly_anywhere_pairwise_blocked>},
    {Static, "is_blocked", "current_individual: CreatedIndividual; kb: KnowledgeBase", "bool", body<individuals::is_blocked>},
    {Static, "matching_individual", "current_individual: CreatedIndividual; kb: KnowledgeBase", "SortedSet[CreatedIndividual]", body<individuals::matching_individual>},
    {Static, "match_concept_labels", "current_individual: CreatedIndividual; b: CreatedIndividual; kb: KnowledgeBase", "bool", body<individuals::match_concept_labels>},
    {Static, "match_subset_concept_labels", "current_individual: CreatedIndividual; b: CreatedIndividual", "bool", body<individuals::match_subset_concept_labels>},
    {Static, "match_set_concept_labels", "current_individual: CreatedIndividual; b: CreatedIndividual", "bool", body<individuals::match_set_concept_labels>},
    {Static, "unblock_directly_blocked", "current_individual: CreatedIndividual; kb: KnowledgeBase", "None", body<individuals::unblock_directly_blocked>},
    {Static, "unblock_indirectly_blocked", "current_individual: CreatedIndividual; kb: KnowledgeBase", "None", body<individuals::unblock_indirectly_blocked>},
};
// clang-format on

}  // namespace

// Kept out of run_body's loop over the decorated classes, because it has a base class and needs a
// `__class__` cell. Its single method overrides the hook that pickle.Unpickler calls to resolve a
// global by module and name, so the parameters must stay in that order. It is created before the
// other classes.
const ClassSpec restricted_kb_unpickler{"_RestrictedKBUnpickler", kUnpicklerRows};
// The string is both the class's name and the key it is bound under in the module, so editing it
// renames the global that Python code imports. The order of creation comes from the list in
// run_body, not from the order of these definitions.
const ClassSpec datatype_reasoner{"DatatypeReasoner", kDatatypeReasonerRows};
// Its dispatcher rows must point into families::lukasiewicz. The Zadeh functions of the same name
// have the same C++ type, so a mix-up would compile.
const ClassSpec lukasiewicz_solver{"LukasiewiczSolver", kLukasiewiczSolverRows};
// The largest set of families: and_equation, and_geq_equation, zadeh_implies_equation and
// or_equation each have a dispatcher, and each needs its own function in families::zadeh.
const ClassSpec zadeh_solver{"ZadehSolver", kZadehSolverRows};
// Passes through the same creation path as the other solvers, with a fresh decorator, although its
// table is much shorter.
const ClassSpec classical_solver{"ClassicalSolver", kClassicalSolverRows};
// A new class needs more than a spec like this one: run_body creates just the specs it lists, so
// one left out of that list never becomes a global.
const ClassSpec individual_handler{"IndividualHandler", kIndividualHandlerRows};
// Last in run_body's list, so a failure here comes after the other classes are already bound in
// the module dictionary. exec_module still fails as a whole and clears its guard.
const ClassSpec created_individual_handler{"CreatedIndividualHandler",
                                           kCreatedIndividualHandlerRows};

}  // namespace kb::module
