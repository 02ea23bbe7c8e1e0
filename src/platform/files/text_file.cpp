/*
 * Writes and reads text files line by line through an in-memory buffer, converting the code page
 * at each line. The writer collects lines, appends them to a replacement file in chunks, and only
 * close() commits it. The reader refills its buffer through fill() and tracks the unread part with
 * pos_. In both classes a failed transfer sticks until the next open().
 */
#include "platform/files/text_file.h"

#include <cerrno>

#include "platform/files/code_page.h"

namespace qx::files {

namespace {
constexpr std::size_t kChunk = 1 << 16;
}  // namespace

TextWriter::~TextWriter() { abandon(); }

bool TextWriter::open(const std::string& path, Mode mode) {
  abandon();
  error_ = {};
  failed_ = false;
  if (Status e = file_.begin(path, mode == Mode::Append); !e.ok()) {
    error_ = e;
    return false;
  }
  return true;
}

bool TextWriter::flushBuffer() {
  // After one failed append nothing more is sent, so close() cannot commit a file with a gap in
  // it.
  if (buf_.empty() || failed_) return !failed_;
  if (Status e = file_.append(buf_); !e.ok()) {
    error_ = e;
    failed_ = true;
  }
  buf_.clear();
  return !failed_;
}

bool TextWriter::writeLine(std::string_view line) {
  if (!isOpen()) {
    error_ = Status::system(EBADF);
    return false;
  }
  if (failed_) return false;
  buf_ += toCodePage(line);
  buf_.append("\r\n");
  if (buf_.size() >= kChunk) return flushBuffer();
  return true;
}

bool TextWriter::close() {
  if (!isOpen()) return true;
  if (!flushBuffer()) {
    abandon();
    return false;
  }
  if (Status e = file_.commit(); !e.ok()) {
    error_ = e;
    return false;
  }
  return true;
}

// Leaves error_ and failed_ alone, so the reason is still readable after close() gives up; open()
// resets them.
void TextWriter::abandon() {
  file_.abandon();
  buf_.clear();
}

TextReader::~TextReader() { close(); }

bool TextReader::open(const std::string& path) {
  close();
  error_ = {};
  std::unique_ptr<os::File> f;
  os::FileInfo info;
  Status e = os::Env::current().open(path, {}, f);
  if (e.ok()) e = f->lock(os::LockKind::Shared, false);
  if (e.ok()) e = f->info(info);
  if (!e.ok()) {
    error_ = e;
    return false;
  }
  file_ = std::move(f);
  size_ = info.size;
  read_ = 0;
  buf_.clear();
  pos_ = 0;
  eof_ = false;
  return true;
}

bool TextReader::fill() {
  if (eof_) return false;
  buf_.erase(0, pos_);
  pos_ = 0;
  std::size_t old = buf_.size();
  buf_.resize(old + kChunk);
  std::size_t got = 0;
  if (Status e = file_->readAt(read_, buf_.data() + old, kChunk, got); !e.ok()) {
    error_ = e;
    buf_.resize(old);
    eof_ = true;
    return false;
  }
  buf_.resize(old + got);
  read_ += got;
  // A short read is not the end; only a read of zero bytes is.
  if (got == 0) eof_ = true;
  return got > 0;
}

bool TextReader::readLine(std::string& line) {
  if (!file_) return false;
  std::size_t scanned = pos_;
  for (;;) {
    std::size_t nl = buf_.find('\n', scanned);
    if (nl != std::string::npos) {
      std::size_t end = nl;
      // The end > pos_ test keeps an empty line from looking at a byte before its own start.
      if (end > pos_ && buf_[end - 1] == '\r') --end;
      line = fromCodePage(std::string_view(buf_).substr(pos_, end - pos_));
      pos_ = nl + 1;
      return true;
    }
    // Skips bytes already searched. With pos_ = 10 and 50 bytes buffered, scanned becomes 40;
    // fill() drops the 10 consumed bytes and sets pos_ to 0, so the search resumes at the first
    // new byte.
    scanned = buf_.size() - pos_;
    if (!fill()) break;
    scanned += pos_;
  }
  // After a read error the leftover bytes may be a truncated line, so they are not returned.
  if (error_.number != 0 || pos_ >= buf_.size()) return false;
  // The last line, without a line end.
  std::size_t end = buf_.size();
  if (buf_[end - 1] == '\r') --end;
  line = fromCodePage(std::string_view(buf_).substr(pos_, end - pos_));
  pos_ = buf_.size();
  return true;
}

void TextReader::close() {
  file_.reset();
  buf_.clear();
  pos_ = 0;
}

}  // namespace qx::files
