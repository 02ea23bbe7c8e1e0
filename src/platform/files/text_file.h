// Line text files: the export files the links write and the import files the imports read.
// Paths are given as the suite writes them; backslashes are mapped when the file is opened. Lines
// are UTF-8 inside the program and in the installation's code page in the file (code_page.h).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/keyed_file.h"  // FileError
#include "platform/os/replacement.h"

namespace qx::files {

// An export file: lines ended by CR LF. The lines go to a new file beside the path, which takes
// the path's place only when close() finds every line written: a failed write, a kill or a
// writer dropped without close() leaves the file at the path as it was. While open, a second
// writer of the same path is refused instead of mixing lines.
class TextWriter {
 public:
  enum class Mode {
    Append,   // keep the content and write after it; create the file when missing
    Replace,  // start from an empty file; create it when missing
  };

  TextWriter() = default;
  ~TextWriter();  // abandons what was not closed: the file at the path stays as it was
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Opens path in mode. Returns false with error() (the system's error text and number) when it
  // cannot be opened or created, or when another writer has it open. An open writer is abandoned
  // first.
  bool open(const std::string& path, Mode mode);
  bool isOpen() const { return file_.active(); }
  // Writes line, in the code page, followed by CR LF (buffered). Returns false with error() when
  // writing failed.
  // REQUIRES: isOpen().
  bool writeLine(std::string_view line);
  // Writes what is buffered and puts the file in the path's place. Returns false with error()
  // when a write failed at any point since open, or the file could not take the path's place;
  // the file at the path is then as it was before open (a closed writer returns true).
  bool close();
  // Drops what was written; the file at the path stays as it was.
  void abandon();
  const FileError& error() const { return error_; }

 private:
  bool flushBuffer();
  os::Replacement file_;
  bool failed_ = false;
  std::string buf_;
  FileError error_;
};

// An import file, read line by line.
class TextReader {
 public:
  TextReader() = default;
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens path for reading only, with a shared lock that keeps other writers out while the
  // reader is open (a read-only file can be read). Returns false with error() when it cannot be
  // opened (missing, no permission, a folder) or another holds it locked for writing. An open
  // reader is closed first.
  bool open(const std::string& path);
  bool isOpen() const { return file_ != nullptr; }
  // Size of the file in bytes when it was opened.
  std::uint64_t size() const { return size_; }
  // Reads the next line into line, in UTF-8, without its LF and a CR before it (a last line
  // without a line end counts as a line; a file ending in a line end has no empty line after it).
  // Returns false at the end of the file, or on a read error (then error().number != 0).
  bool readLine(std::string& line);
  void close();
  const FileError& error() const { return error_; }

 private:
  bool fill();
  std::unique_ptr<os::File> file_;
  std::uint64_t size_ = 0, read_ = 0;
  std::string buf_;
  std::size_t pos_ = 0;
  bool eof_ = false;
  FileError error_;
};

}  // namespace qx::files
