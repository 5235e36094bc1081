// Persistence and reports.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/function.hpp"

namespace kb::persistence {

using P = PyObject*;

Ref show_statistics(P self);
Ref print_tbox(P self);

// Statements of the knowledge-base syntax.
Ref save_to_file(P self, P file_name);
Ref save_absorbed_tbox_to_file(P self, P output);
Ref save_tbox_to_file(P self, P output);
Ref save_tbox_common_part_to_file(P self, P output);

// The pickle store and its allow-list unpickler.
Ref write_object_to_file(P self, P file_path);
Ref read_object_from_file(P cls, P file_path);
Ref find_class(Function& fn, std::span<PyObject* const> args);
// A ValueError naming the place unless the counters of a read knowledge base are integers from 0
// up, the ends of its concrete features' ranges are numbers, and every float it holds is finite
// (a program variable's bounds may be infinite).
void check_stored_numbers(P kb);

// Whether instances of `type` find a method (a function, a class or static method, or any other
// callable but a class) under `name`: a stored attribute of that name would stand in for it.
bool names_a_method(PyTypeObject* type, P name);

// An UnpicklingError where the pickle in `data` (bytes) sets attributes of a class, or cannot be
// walked as a pickle.
void refuse_class_builds(P data);

// A class that a pickle names, by its module and its (qualified) name.
struct StoredClass {
  std::string module;
  std::string name;
};

// refuse_class_builds as the writer asks it of what it is about to store: every class the pickle
// names goes to `named`, each once, as far as the walk gets, and a refusal names the class it is
// about (the class given attributes, the class whose call gave what is).
void walk_stored_classes(P data, std::vector<StoredClass>& named);

// A built-in of the interpreter (open, print), read at use.
Ref builtin(PyObject* name);

// Writes the bytes that `content` makes to `path`: to a new file beside it that replaces `path`
// only once they are written whole, or, where replacing would change what the path names, to
// the file itself. `content` runs once, before anything is written: after the new file is made
// (empty, with the mode and owner it keeps), or before the file itself is opened. Where it fails,
// `path` is left as it was.
void write_replacing(P path, const std::function<Ref()>& content);

// A file opened through the built-in open(). close() ends it on the normal path, and its error
// reaches the caller; a scope left by an error closes it on the way out, as a with-statement does.
class OpenFile {
 public:
  OpenFile(P path, const char* mode);
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();
  P get() const noexcept { return file_.get(); }
  void close();

 private:
  Ref file_;
};

}  // namespace kb::persistence
