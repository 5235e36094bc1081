// Files of the statement writer and of the pickle store, opened through the interpreter's own
// open() so that encodings, buffering and errors are Python's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include "persistence/persistence.hpp"
#include "runtime/call.hpp"
#include "runtime/containers.hpp"
#include "runtime/imports.hpp"
#include "runtime/names.hpp"

namespace kb::persistence {

Ref builtin(PyObject* name) {
  Ref value = dict_get(PyEval_GetBuiltins(), name);
  if (!value) {
    PyErr_Format(PyExc_NameError, "name '%U' is not defined", name);
    throw_error();
  }
  return value;
}

OpenFile::OpenFile(P path, const char* mode) {
  Ref open = builtin(n::open);
  Ref mode_text = new_str(mode);
  file_ = call(open.get(), path, mode_text);
}

void OpenFile::close() {
  Ref file = std::move(file_);
  call_method(file.get(), n::close);
}

// Reached with file_ still open only while an error passes. A failing close() raises its own
// error in the error's place, the first one kept as its context, as a with-statement would.
OpenFile::~OpenFile() {
  if (!file_) return;
  Ref pending = Ref::steal(PyErr_GetRaisedException());
  Ref closed = Ref::steal(PyObject_CallMethodNoArgs(file_.get(), n::close));
  if (!closed) {
    Ref failure = Ref::steal(PyErr_GetRaisedException());
    const bool passing = static_cast<bool>(pending);
    if (passing) PyException_SetContext(failure.get(), pending.release());
    PyErr_SetRaisedException(failure.release());
    // With no error passing there is no one to raise to.
    if (!passing) PyErr_WriteUnraisable(nullptr);
    return;
  }
  if (pending) PyErr_SetRaisedException(pending.release());
}

namespace {

using Content = std::function<Ref()>;

// The name the system knows a path by, from a text, bytes or a path-like object.
std::string system_name(P path) {
  PyObject* converted = nullptr;
  if (!PyUnicode_FSConverter(path, &converted)) throw_error();
  Ref bytes = Ref::steal(converted);
  return {PyBytes_AS_STRING(converted), static_cast<std::size_t>(PyBytes_GET_SIZE(converted))};
}

// A system call made with the interpreter's lock released, as the os module makes it; errno
// survives taking the lock back.
template <class F>
auto unlocked(F&& system_call) {
  decltype(system_call()) result;
  Py_BEGIN_ALLOW_THREADS result = system_call();
  Py_END_ALLOW_THREADS return result;
}

// The error in errno, naming the path as the caller gave it.
[[noreturn]] void raise_errno(P path) {
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path);
  throw_error();
}

bool refused(int error) {
  return error == EACCES || error == EPERM;
}

// Writes `data` (bytes) to the file `file` opened for writing, and closes it.
void write_bytes(OpenFile& file, const Ref& data) {
  call_method(file.get(), n::write, data);
  file.close();
}

// The file itself is opened (and emptied) only once its content is made.
void write_in_place(P path, const Content& content) {
  Ref data = content();
  OpenFile file(path, "wb");
  write_bytes(file, data);
}

// A new file beside `target` under a name that no other writer picks: the target's name and a
// random tag, or the tag alone where the target's name leaves no room for it. Removed again
// unless kept.
class Temporary {
 public:
  explicit Temporary(const std::string& target) {
    Ref random = call(import_from(n::os, n::urandom).get(), new_int(8).get());
    Ref tag = call_method(random.get(), n::hex);
    const std::string text = system_name(tag.get());
    const std::size_t slash = target.rfind('/') + 1;
    name_ = target;
    if (target.size() - slash + text.size() + 5 > NAME_MAX) name_.resize(slash);
    name_.append(".").append(text).append(".tmp");
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() { discard(); }

  // Removes the file now; errno stays what it was.
  void discard() noexcept {
    if (!created_ || kept_) return;
    const int error = errno;
    unlocked([&] { return ::unlink(name_.c_str()); });
    errno = error;
    created_ = false;
  }

  // The open descriptor, or -1 with errno set. Created with `mode` (narrowed by the umask as
  // open() narrows it), then, when it stands for `old`, given the owner, group and exact mode of
  // that file before anything is written to it.
  int create(mode_t mode, const struct stat* old) {
    const int fd = unlocked([&] {
      return ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
    });
    if (fd < 0) return fd;
    created_ = true;
    if (old && !take_over(fd, *old)) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return -1;
    }
    return fd;
  }

  bool replace(const std::string& target) {
    const int done = unlocked([&] { return ::rename(name_.c_str(), target.c_str()); });
    kept_ = done == 0;
    return kept_;
  }

 private:
  static bool take_over(int fd, const struct stat& old) {
    struct stat now{};
    if (::fstat(fd, &now) != 0) return false;
    const bool owner = now.st_uid == old.st_uid && now.st_gid == old.st_gid;
    if (!owner && ::fchown(fd, old.st_uid, old.st_gid) != 0) return false;
    return ::fchmod(fd, old.st_mode & 07777) == 0;
  }

  std::string name_;
  bool created_ = false;
  bool kept_ = false;
};

}  // namespace

// The new content goes to a file of its own beside the target and takes the target's place only
// once it is complete, so a failed write (an object that cannot be stored, a full disk) leaves
// the old file as it was. A link is followed to the file it names. Where a new file would not
// be what the path named (a device, a pipe, a file of several links, one whose owner this
// process cannot give away) or where the directory takes no new file, the file is written in
// place as open() writes it, once its content is made. Errors name the path as given.
void write_replacing(P path, const Content& content) {
  Ref real = call(import_from(n::os_path, n::realpath).get(), path);
  const std::string target = system_name(real.get());
  struct stat old{};
  const bool exists = unlocked([&] { return ::stat(target.c_str(), &old); }) == 0;
  // What keeps the path from being looked at keeps it from being opened too, and open() says so.
  if (!exists && errno != ENOENT) return write_in_place(path, content);
  if (exists && (!S_ISREG(old.st_mode) || old.st_nlink != 1)) {
    return write_in_place(path, content);
  }
  // A file that may not be written refuses here, as opening it would, before anything is made.
  if (exists) {
    OpenFile probe(path, "ab");
    probe.close();
  }
  Temporary temporary(target);
  const int fd = temporary.create(exists ? old.st_mode : 0666, exists ? &old : nullptr);
  if (fd < 0) {
    temporary.discard();
    if (refused(errno)) return write_in_place(path, content);
    raise_errno(path);
  }
  // made while the new file stands beside the target, as its first content
  Ref data;
  {
    // A descriptor that open() refused is still ours to close, as tempfile closes it.
    std::optional<OpenFile> file;
    try {
      file.emplace(new_int(fd).get(), "wb");
    } catch (const PyError&) {
      ::close(fd);
      throw;
    }
    data = content();
    write_bytes(*file, data);
  }
  if (temporary.replace(target)) return;
  temporary.discard();
  // A file mounted in its place, or one a sticky directory keeps for its owner, may be written
  // but not replaced: the content is written again, in place.
  if (errno == EBUSY || refused(errno)) return write_in_place(path, [&] { return data.copy(); });
  raise_errno(path);
}

}  // namespace kb::persistence
