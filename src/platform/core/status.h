// One status type for everything in the platform that can fail.
//
// How to use it:
//   - An operation that can fail returns a Status; one that also yields a value hands the value
//     back through an argument. Objects that hold an open file (work files, text files) return
//     bool from each call and keep the Status of the last failure in error().
//   - A system call's failure becomes Status::system(errno, path): the text is glibc's, in
//     Spanish, after the file's path ("<path>: No existe el archivo o el directorio").
//   - The platform's own refusals use Status::failure(text, number) with a Spanish text.
//   - Messages for the user are built from a Status by the functions of fatal.h (the stop texts)
//     or by the caller; never by re-reading errno.
#pragma once
#include <string>
#include <string_view>

namespace qx {

struct Status {
  std::string text;  // empty when ok
  int number = 0;    // errno, or the platform's own number (EINVAL, EIO, ...); 0 when ok

  bool ok() const { return number == 0; }
  // "<text> <number>", the way stop messages write a failure.
  std::string message() const;

  // The system error err ("No existe el archivo o el directorio"), or the same after the path
  // ("<path>: No existe ...") for a failure on a file.
  static Status system(int err);
  static Status system(int err, std::string_view path);
  // A refusal of the platform itself. REQUIRES: number != 0.
  static Status failure(std::string text, int number);
};

// glibc's text for errno err in Spanish as spoken in Colombia ("archivo", not "fichero"); the
// C locale's text when the es_CO locale is not installed.
std::string systemText(int err);

}  // namespace qx
