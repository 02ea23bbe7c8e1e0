// The keyed file driver: local files of fixed-length records with any number of keys, all of
// which admit duplicates.
//
// On disk a file is a 64-byte header (magic "QXWF", the file's kind, the record length, the format
// version, a change counter, the number of committed slots and of live records, flags) followed by
// one slot per record ever added (a state byte, 'R' live or 'D' deleted, then the record's bytes)
// and, in a file built whole as a new version, the order of every key over its records, so that
// readers never sort. A file is read through a shared mapping: its records are the system's file
// cache, not the process's memory.
//
// A file is never left half-written:
// - a new version (beginVersion .. commitVersion) is written beside the file and put in its place
//   in one rename; until then, and whenever it fails or the process dies, the old file stands;
// - an append in place marks the header first, writes the slots, then commits the new slot count
//   in the header; a process killed in between leaves slots past the committed count, which the
//   next open recognises by the mark and cuts off (the append never happened);
// - a file whose header or length is anything else is refused with a message naming it, and left
//   as it is.
//
// Several objects, in this process or in others, may have the same file open. Writes in place
// take an exclusive lock for their duration. An object opened with a hold keeps a lock for as long
// as it is open: a shared hold lets others read and hold shared, an exclusive hold shuts out every
// other hold; the one who comes second waits a moment and then is told the file is in use. Before
// positioning or counting, an object looks at the header's change counter in its mapping (no
// system call) and reloads when another object changed the file or put a new version in place.
// An object is used by one thread at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/status.h"

namespace qx::files {

// How a key segment compares: texts bytewise, packed decimals and 32-bit integers numerically.
enum class SegmentKind { Text, Packed, Int32 };

struct KeySegment {
  std::size_t offset = 0;  // in the record
  std::size_t length = 0;
  SegmentKind kind = SegmentKind::Text;
};

// A key: its name ("MEK:LLAVE") and its segments in order of significance.
struct KeyDef {
  std::string name;
  std::vector<KeySegment> segments;

  // Sum of the segment lengths.
  std::size_t length() const;
  // The key value of a record: the segments' bytes one after the other.
  // REQUIRES: record holds at least the bytes the segments name.
  std::string valueOf(std::string_view record) const;
  // The first `parts` segments of valueOf(record): a partial key value for positioning.
  std::string prefixOf(std::string_view record, std::size_t parts) const;
};

// What a kind of work file looks like.
struct FileLayout {
  std::string kind;          // up to 8 bytes, e.g. "MEK"; written in the header
  std::size_t recordLength;  // bytes per record
  std::vector<KeyDef> keys;
};

// Why an operation failed: the system's error after the file's path (Status::system), or a text
// of this driver with the number EINVAL (a file of another kind) or EIO (damaged content).
using FileError = qx::Status;

// Key number for set(): insertion order instead of a key.
inline constexpr int kInsertionOrder = -1;

// The lock an object keeps while open.
enum class Hold { None, Shared, Exclusive };

// How long a hold waits for another holder to let go before the file counts as in use.
void setHoldWait(int milliseconds);

class KeyedFile {
 public:
  // REQUIRES: layout.recordLength > 0, kind of 1 to 8 bytes, every key segment inside the record.
  explicit KeyedFile(FileLayout layout);
  ~KeyedFile();  // closes the file (writing what is buffered)
  KeyedFile(const KeyedFile&) = delete;
  KeyedFile& operator=(const KeyedFile&) = delete;

  const FileLayout& layout() const { return layout_; }

  // Opens path (backslashes mapped) for reading and writing, others allowed. A missing file is
  // created (when create is true) and opened again. A file that is not a work file of this kind
  // and record length is refused and left untouched. Returns false with error() set; the object
  // is then closed. An open object is closed first.
  // With a hold other than None the lock is taken first (see the top); a file in use gives EAGAIN
  // and "<path>: el archivo está en uso por otro proceso".
  bool open(const std::string& path, bool create = true, Hold hold = Hold::None);
  // Opens path, creating it when missing, with an exclusive hold, only to put a new version in its
  // place (beginVersion(false)): a file that is not a work file of this kind is let in then, and
  // reads as empty, so that "replace whatever is there" works on a damaged file too.
  bool openToReplace(const std::string& path);
  // open(path, true); when that fails, stops with qx::stopOpening(code, error()). Returns whether
  // the file is open.
  bool openOrStop(const std::string& code, const std::string& path);
  // Writes what is buffered and closes. Returns false with error() when writing failed (the
  // file then holds every record whose write completed). Closing a closed object returns true.
  bool close();
  bool isOpen() const;
  // The path given to open.
  const std::string& path() const { return path_; }

  // Buffered-write mode: adds and deletes are kept in memory (and seen by this object at once)
  // and written when the buffer fills, on flush(), when the mode is switched off and on close.
  // Returns false with error() when switching off failed to write.
  bool setBuffered(bool on);
  // Writes what is buffered. Returns false with error() when writing failed.
  bool flush();

  // Adds a record at the end of the insertion order.
  // Returns false with error() when the record has the wrong length or could not be written.
  bool add(std::string_view record);
  // Number of live records (0 when closed), from the header and this object's unwritten changes:
  // no record is read.
  std::size_t records();
  // Deletes every record, leaving an empty file of this kind (a new version). Returns false with
  // error(); the records are then all still there.
  bool empty();

  // Starts a new version of the file beside it: with keep its records (and their key orders) are
  // copied first, else it starts empty. While a version is under way add() goes to it alone, seen
  // by no object (this one included) until commitVersion() writes the key orders and puts it in
  // place of the file in one rename; this object then reads it. Returns false with error() when the
  // new version cannot be started (nothing changed).
  // REQUIRES: isOpen(); meant for an object with an exclusive hold.
  bool beginVersion(bool keep);
  bool versionActive() const;
  // Returns false with error() when the version could not be written or put in place: the file
  // is then exactly as it was before beginVersion and the version is gone.
  bool commitVersion();
  // Drops the version under way; the file is as it was.
  void abandonVersion();

  // Positions before the first record in insertion order (key kInsertionOrder) or in the order of
  // key number `key` (ties in insertion order). With a partial key value (see
  // KeyDef::prefixOf), positions before the first record whose key is not below it; segments the
  // value does not reach count as lowest. Clears the current record.
  void set(int key = kInsertionOrder);
  void set(int key, std::string_view partial);
  // Moves to the following record (records added since set() are met when they sort after the
  // position) in the current order and returns it; false at the end.
  // The view stays valid until the next change of the file through this object.
  bool next(std::string_view& record);
  // Deletes the record last returned by next(); the position stays where it was. Deleting the
  // last live record empties the file as empty() does (deleting all is cheap). Returns false
  // with error() when there is no current record or the mark could not be written.
  bool remove();

  // The reason of the last failure.
  const FileError& error() const { return error_; }

 private:
  struct Impl;
  FileLayout layout_;
  std::string path_;
  FileError error_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qx::files
