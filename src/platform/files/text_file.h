// Line text files: the export files the links write and the import files the imports read.
// Paths are given as the suite writes them; backslashes are mapped when the file is opened.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/keyed_file.h"  // FileError

namespace qx::files {

// An export file: lines ended by CR LF. While open, the writer holds an advisory lock on the file,
// so a second writer's open fails instead of mixing lines.
class TextWriter {
 public:
  enum class Mode {
    Append,   // keep the content and write after it; create the file when missing
    Replace,  // start from an empty file; create it when missing
  };

  TextWriter() = default;
  ~TextWriter();  // closes (writing what is buffered)
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Opens path in mode. Returns false with error() (Status::system, naming path) when it
  // cannot be opened or created, or when another writer has it open. An open writer is closed
  // first.
  bool open(const std::string& path, Mode mode);
  bool isOpen() const { return fd_ >= 0; }
  // Writes line followed by CR LF (buffered). Returns false with error() when writing failed;
  // REQUIRES: isOpen().
  bool writeLine(std::string_view line);
  // Writes what is buffered and closes. Returns false with error() when a write failed at any
  // point since open (a closed writer returns true).
  bool close();
  const FileError& error() const { return error_; }

 private:
  bool flushBuffer();
  int fd_ = -1;
  std::string path_;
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

  // Opens path for reading. Returns false with error() when it cannot be opened (missing,
  // no permission, a folder). An open reader is closed first.
  bool open(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  // Size of the file in bytes when it was opened.
  std::uint64_t size() const { return size_; }
  // Reads the next line into line, without its LF and a CR before it (a last line without a line
  // end counts as a line; a file ending in a line end has no empty line after it). Returns false
  // at the end of the file, or on a read error (then error().number != 0).
  bool readLine(std::string& line);
  void close();
  const FileError& error() const { return error_; }

 private:
  bool fill();
  int fd_ = -1;
  std::string path_;
  std::uint64_t size_ = 0;
  std::string buf_;
  std::size_t pos_ = 0;
  bool eof_ = false;
  FileError error_;
};

}  // namespace qx::files
