// A keyed file of one record type: the keyed file driver with records packed and unpacked by the
// type. Rec provides:
//   static const FileLayout& layout();   // kind, record length, keys
//   static constexpr const char* kCode;  // the file's code in messages ("MEK")
//   std::string pack() const;            // exactly layout().recordLength bytes; may throw FieldError
//   static Rec unpack(std::string_view); // throws FieldError on damaged bytes
#pragma once
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files/keyed_file.h"
#include "platform/files/record_fields.h"

namespace qx::files {

template <class Rec>
class RecordFile {
 public:
  RecordFile() : file_(Rec::layout()) {}

  // See KeyedFile; openOrStop uses the file's code.
  bool open(const std::string& path, bool create = true, Hold hold = Hold::None) {
    return clear(), file_.open(path, create, hold);
  }
  bool openToReplace(const std::string& path) { return clear(), file_.openToReplace(path); }
  bool openOrStop(const std::string& path) { return clear(), file_.openOrStop(Rec::kCode, path); }
  bool close() { return clear(), file_.close(); }
  bool isOpen() const { return file_.isOpen(); }
  bool setBuffered(bool on) { return clear(), file_.setBuffered(on); }
  bool flush() { return clear(), file_.flush(); }
  std::size_t records() { return file_.records(); }
  bool empty() { return clear(), file_.empty(); }
  bool remove() { return clear(), file_.remove(); }
  bool beginVersion(bool keep) { return clear(), file_.beginVersion(keep); }
  bool commitVersion() { return clear(), file_.commitVersion(); }
  void abandonVersion() { file_.abandonVersion(); }
  const FileError& error() const { return error_.number ? error_ : file_.error(); }

  // Adds r. Returns false with error() when a value does not fit its field (nothing is written)
  // or the write failed.
  bool add(const Rec& r) {
    clear();
    std::string bytes;
    try {
      bytes = r.pack();
    } catch (const FieldError& e) {
      error_ = {std::string(Rec::kCode) + ": " + e.what(), ERANGE};
      return false;
    }
    return file_.add(bytes);
  }

  // Insertion order, or the order of key (the record type's key number), from the first record.
  void set() { file_.set(kInsertionOrder); }
  void set(int key) { file_.set(key); }
  // Order of key, from the first record whose first `parts` key components are not below those
  // of values (the other components count as lowest).
  void set(int key, const Rec& values, std::size_t parts) {
    std::string bytes = values.pack();
    file_.set(key, Rec::layout().keys.at(static_cast<std::size_t>(key)).prefixOf(bytes, parts));
  }
  // The following record in the current order; false at the end. Throws FieldError when the
  // stored bytes are damaged.
  bool next(Rec& r) {
    std::string_view v;
    if (!file_.next(v)) return false;
    r = Rec::unpack(v);
    return true;
  }

  KeyedFile& driver() { return file_; }

 private:
  void clear() { error_ = {}; }
  KeyedFile file_;
  FileError error_;
};

}  // namespace qx::files
