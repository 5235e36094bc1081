// A solution of the program in which every block holds, looked for near the one the solver gave.
// The solver leaves a degree that nothing bounds anywhere in its range: a blocked individual's
// existential and universal degrees (its successors, which would bound them, are not there) and
// its blocker's alike, so that its first solution meets few blocks even where the program has a
// solution at the same optimum that meets them all. The search starts from the solver's values
// and, while a row is violated (the rows of the program as the solver takes them, and x <= y
// for each tied pair of a block), moves one column of that row to where the row holds, the one
// whose move leaves the least violation over all its rows; the columns of the objective stay, so
// the optimum does too. A solution found is checked row by row once more before it is taken.
// Where none is found within the step limit, nothing is claimed: the caller asks the solver.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "interfaces/milp.hpp"
#include "interfaces/milp_own.hpp"
#include "reasoning/driver.hpp"

namespace kb::reasoning::driver {

namespace {

// A row holds within the solver's feasibility tolerance, taken relative to the bound's size.
constexpr double kTolerance = 1e-9;

// The bytes of a buffer object, as an array of T.
template <class T>
class Array {
 public:
  explicit Array(P o) {
    if (PyObject_GetBuffer(o, &view_, PyBUF_SIMPLE) < 0) throw_error();
    held_ = true;
  }
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  ~Array() {
    if (held_) PyBuffer_Release(&view_);
  }
  std::size_t size() const { return static_cast<std::size_t>(view_.len) / sizeof(T); }
  const T* data() const { return static_cast<const T*>(view_.buf); }
  T operator[](std::size_t i) const { return data()[i]; }

 private:
  Py_buffer view_{};
  bool held_ = false;
};

// The rows (lower <= sum <= upper) in compressed form, and the columns they hold.
struct Program {
  std::vector<std::int64_t> row_start{0};
  std::vector<int> row_index;
  std::vector<double> row_value, row_lower, row_upper;
  std::vector<double> lower, upper;
  std::vector<char> integral, fixed;
  // by column: the rows holding it, with its coefficient there
  std::vector<std::int64_t> col_start;
  std::vector<int> col_row;
  std::vector<double> col_value;

  int rows() const { return static_cast<int>(row_lower.size()); }
  int columns() const { return static_cast<int>(lower.size()); }

  void add_row(double lo, double hi) {
    row_lower.push_back(lo);
    row_upper.push_back(hi);
    row_start.push_back(static_cast<std::int64_t>(row_index.size()));
  }

  void index_columns() {
    const int n = columns();
    col_start.assign(n + 1, 0);
    for (int j : row_index) ++col_start[j + 1];
    for (int j = 0; j < n; ++j) col_start[j + 1] += col_start[j];
    col_row.resize(row_index.size());
    col_value.resize(row_index.size());
    std::vector<std::int64_t> next(col_start.begin(), col_start.end() - 1);
    for (int i = 0; i < rows(); ++i) {
      for (std::int64_t k = row_start[i]; k < row_start[i + 1]; ++k) {
        const std::int64_t at = next[row_index[k]]++;
        col_row[at] = i;
        col_value[at] = row_value[k];
      }
    }
  }

  // How far `activity` lies outside row i's range, beyond the tolerance.
  double violation(int i, double activity) const {
    const double lo = row_lower[i], hi = row_upper[i];
    if (activity < lo - kTolerance * std::max(1.0, std::abs(lo))) return lo - activity;
    if (activity > hi + kTolerance * std::max(1.0, std::abs(hi))) return activity - hi;
    return 0.0;
  }

  double activity(int i, const std::vector<double>& x) const {
    double sum = 0.0;
    for (std::int64_t k = row_start[i]; k < row_start[i + 1]; ++k) {
      sum += row_value[k] * x[row_index[k]];
    }
    return sum;
  }

  bool holds(const std::vector<double>& x) const {
    for (int j = 0; j < columns(); ++j) {
      if (x[j] < lower[j] || x[j] > upper[j]) return false;
      if (integral[j] && x[j] != std::round(x[j])) return false;
    }
    for (int i = 0; i < rows(); ++i) {
      if (violation(i, activity(i, x)) > 0.0) return false;
    }
    return true;
  }
};

// The violated rows, each found and dropped at once.
class Violated {
 public:
  explicit Violated(int rows) : at_(rows, -1) {}
  void insert(int i) {
    if (at_[i] >= 0) return;
    at_[i] = static_cast<int>(rows_.size());
    rows_.push_back(i);
  }
  void erase(int i) {
    const int k = at_[i];
    if (k < 0) return;
    rows_[k] = rows_.back();
    at_[rows_[k]] = k;
    rows_.pop_back();
    at_[i] = -1;
  }
  bool empty() const { return rows_.empty(); }
  std::size_t size() const { return rows_.size(); }
  int operator[](std::size_t k) const { return rows_[k]; }

 private:
  std::vector<int> at_;
  std::vector<int> rows_;
};

// The search: true where every row holds at `x` when it ends.
bool search(const Program& p, std::vector<double>& x) {
  const int rows = p.rows();
  std::vector<double> act(rows);
  Violated violated(rows);
  for (int i = 0; i < rows; ++i) {
    act[i] = p.activity(i, x);
    if (p.violation(i, act[i]) > 0.0) violated.insert(i);
  }
  if (violated.empty()) return true;
  // A move touches the rows of one column; the limits keep a search that does not close in
  // well below the cost of a solve.
  const std::int64_t step_limit = 50 * static_cast<std::int64_t>(violated.size()) + 10000;
  const std::int64_t work_limit = 100 * static_cast<std::int64_t>(p.row_index.size()) + 100000;
  std::int64_t work = 0;
  std::vector<std::int64_t> tabu(p.columns(), -1);
  std::uint64_t seed = 0x9e3779b97f4a7c15ULL;
  for (std::int64_t step = 1; !violated.empty(); ++step) {
    if (step > step_limit || work > work_limit) return false;
    // a violated row drawn at random: rows made one after another tend to hold the same
    // individuals, and a search that takes them in turn walks one branch at a time
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const int i = violated[(seed >> 33) % violated.size()];
    const double need = act[i] < p.row_lower[i] ? p.row_lower[i] - act[i] : p.row_upper[i] - act[i];
    int best = -1;
    double best_target = 0.0, best_score = 0.0;
    for (std::int64_t k = p.row_start[i]; k < p.row_start[i + 1]; ++k) {
      const int j = p.row_index[k];
      const double c = p.row_value[k];
      if (c == 0.0 || p.fixed[j] || tabu[j] >= step) continue;
      double target = x[j] + need / c;
      if (p.integral[j])
        target = need / c > 0 ? std::ceil(target - 1e-9) : std::floor(target + 1e-9);
      target = std::clamp(target, p.lower[j], p.upper[j]);
      const double move = target - x[j];
      if (std::abs(move) < 1e-12) continue;
      double score = 0.0;
      for (std::int64_t q = p.col_start[j]; q < p.col_start[j + 1]; ++q) {
        const int r = p.col_row[q];
        score += p.violation(r, act[r] + p.col_value[q] * move) - p.violation(r, act[r]);
      }
      work += p.col_start[j + 1] - p.col_start[j];
      if (best < 0 || score < best_score) {
        best = j;
        best_target = target;
        best_score = score;
      }
    }
    if (best < 0) continue;
    // the column takes its target itself, not its value plus the move: a bound or an integer
    // stays exact
    const double best_move = best_target - x[best];
    x[best] = best_target;
    tabu[best] = step + 3;
    for (std::int64_t q = p.col_start[best]; q < p.col_start[best + 1]; ++q) {
      const int r = p.col_row[q];
      act[r] += p.col_value[q] * best_move;
      if (p.violation(r, act[r]) > 0.0) {
        violated.insert(r);
      } else {
        violated.erase(r);
      }
    }
  }
  return true;
}

// The names of the objective's variables.
std::vector<Ref> objective_names(P e) {
  std::vector<Ref> out;
  if (e == Py_None) return out;
  if (!PyObject_HasAttr(e, n::terms)) {
    out.push_back(str(e));
    return out;
  }
  for_each(getattr(e, n::terms).get(),
           [&](P term) { out.push_back(str(getattr(term, n::variable).get())); });
  return out;
}

}  // namespace

bool supported_nearby(P m, P solution, P e, const std::vector<std::pair<Ref, Ref>>& ties) {
  // rows posted for one solve only (sigma counts) are not in the store between solves
  if (size(getattr(m, n::cardinalities).get()) > 0) return false;
  Ref store = milp::own::store_api() ? milp::own::store_of(m) : Ref();
  if (!store) return false;
  Ref arrays = call_method(store.get(), n::arrays, getattr(m, n::crisp_concepts).get(),
                           getattr(m, n::crisp_roles).get(), getattr(m, n::binary_flag).get());
  if (is_none(arrays) || truth(item_at(arrays.get(), 9).get())) return false;
  Ref names = item_at(arrays.get(), 0);
  Array<double> lower(item_at(arrays.get(), 1).get()), upper(item_at(arrays.get(), 2).get());
  Array<std::int32_t> integral(item_at(arrays.get(), 3).get());
  Array<std::int64_t> start(item_at(arrays.get(), 4).get());
  Array<std::int32_t> index(item_at(arrays.get(), 5).get());
  Array<double> value(item_at(arrays.get(), 6).get()), row_lower(item_at(arrays.get(), 7).get()),
      row_upper(item_at(arrays.get(), 8).get());

  if (start.size() < row_lower.size() + 1) return false;
  Program p;
  const std::size_t columns = lower.size();
  p.lower.assign(lower.data(), lower.data() + columns);
  p.upper.assign(upper.data(), upper.data() + columns);
  p.integral.resize(columns);
  for (std::size_t j = 0; j < columns; ++j) p.integral[j] = integral[j] != 0;
  p.fixed.assign(columns, 0);
  p.row_index.assign(index.data(), index.data() + index.size());
  p.row_value.assign(value.data(), value.data() + value.size());
  p.row_lower.assign(row_lower.data(), row_lower.data() + row_lower.size());
  p.row_upper.assign(row_upper.data(), row_upper.data() + row_upper.size());
  p.row_start.assign(start.data(), start.data() + p.row_lower.size() + 1);

  // the columns by name, and the solver's values
  Ref position = new_dict();
  Ref values = getattr(solution, n::values);
  std::vector<double> x(columns, 0.0);
  for (std::size_t j = 0; j < columns; ++j) {
    Ref name = item_at(names.get(), static_cast<Py_ssize_t>(j));
    Ref at = check(PyLong_FromSize_t(j));
    set_item(position.get(), name.get(), at.get());
    Ref v = get_or_none(values.get(), name.get());
    double given = is_none(v) ? 0.0 : num::as_double(v.get());
    if (p.integral[j]) given = std::round(given);
    x[j] = std::clamp(given, p.lower[j], p.upper[j]);
  }
  auto column = [&](P name) -> int {
    Ref at = get_or_none(position.get(), name);
    return is_none(at) ? -1 : static_cast<int>(PyLong_AsLong(at.get()));
  };
  for (const Ref& name : objective_names(e)) {
    const int j = column(name.get());
    if (j >= 0) p.fixed[j] = 1;
  }
  // x <= y for each tied pair; a degree the program does not hold, or none given, is 0
  for (const auto& [blocked, blocker] : ties) {
    const int jx = column(blocked.get()), jy = blocker ? column(blocker.get()) : -1;
    if (jx < 0) continue;
    p.row_index.push_back(jx);
    p.row_value.push_back(1.0);
    if (jy >= 0) {
      p.row_index.push_back(jy);
      p.row_value.push_back(-1.0);
    }
    p.add_row(-std::numeric_limits<double>::infinity(), 0.0);
  }
  p.index_columns();
  const std::vector<double> given = x;
  if (!search(p, x) || !p.holds(x)) return false;
  // the solution takes the values found, so that what it shows is a model's
  for (std::size_t j = 0; j < columns; ++j) {
    if (x[j] == given[j]) continue;
    Ref moved = new_float(x[j]);
    set_item(values.get(), item_at(names.get(), static_cast<Py_ssize_t>(j)).get(), moved.get());
  }
  return true;
}

}  // namespace kb::reasoning::driver
