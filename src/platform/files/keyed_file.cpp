#include "platform/files/keyed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "platform/core/fatal.h"
#include "platform/os/env.h"

namespace qx::files {

namespace {

constexpr char kMagic[4] = {'Q', 'X', 'W', 'F'};
constexpr std::size_t kHeader = 32;
constexpr std::size_t kKindAt = 4, kKindLen = 8, kLengthAt = 12, kVersionAt = 16, kCounterAt = 20;
constexpr std::uint32_t kVersion = 1;
constexpr char kLive = 'R', kDeleted = 'D';
constexpr std::size_t kBufferBytes = 1 << 20;

void putU32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t getU32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}
void putU64(char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint64_t getU64(const char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

// Packed value for ordering only; never throws (a damaged field still sorts somewhere).
std::int64_t packedOrder(const unsigned char* p, std::size_t n) {
  std::int64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    v = v * 10 + (p[i] >> 4);
    if (i + 1 < n) v = v * 10 + (p[i] & 0xF);
  }
  unsigned sign = p[n - 1] & 0xF;
  return (sign == 0xB || sign == 0xD) ? -v : v;
}

std::int32_t int32Of(const unsigned char* p) {
  return static_cast<std::int32_t>(getU32(reinterpret_cast<const char*>(p)));
}

int cmpSegment(SegmentKind kind, const unsigned char* a, const unsigned char* b, std::size_t n) {
  switch (kind) {
    case SegmentKind::Text:
      return std::memcmp(a, b, n);
    case SegmentKind::Packed: {
      std::int64_t x = packedOrder(a, n), y = packedOrder(b, n);
      return x < y ? -1 : x > y;
    }
    case SegmentKind::Int32: {
      std::int32_t x = int32Of(a), y = int32Of(b);
      return x < y ? -1 : x > y;
    }
  }
  return 0;
}

// Locks the header bytes of fd for writing (an open-file-description lock, so that two objects of
// one process exclude each other as well as two processes do).
class WriteLock {
 public:
  explicit WriteLock(int fd) : fd_(fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = kHeader;
    while (fcntl(fd_, F_OFD_SETLKW, &fl) == -1 && errno == EINTR) {
    }
  }
  ~WriteLock() {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = kHeader;
    fcntl(fd_, F_OFD_SETLK, &fl);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  int fd_;
};

bool writeAll(int fd, const char* p, std::size_t n, off_t at) {
  while (n > 0) {
    ssize_t w = pwrite(fd, p, n, at);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    at += w;
  }
  return true;
}

bool readAll(int fd, char* p, std::size_t n, off_t at) {
  while (n > 0) {
    ssize_t r = pread(fd, p, n, at);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) {
      errno = EIO;
      return false;
    }
    p += r;
    n -= static_cast<std::size_t>(r);
    at += r;
  }
  return true;
}

}  // namespace

std::size_t KeyDef::length() const {
  std::size_t n = 0;
  for (const auto& s : segments) n += s.length;
  return n;
}

std::string KeyDef::valueOf(std::string_view record) const { return prefixOf(record, segments.size()); }

std::string KeyDef::prefixOf(std::string_view record, std::size_t parts) const {
  std::string v;
  for (std::size_t i = 0; i < parts && i < segments.size(); ++i)
    v.append(record.substr(segments[i].offset, segments[i].length));
  return v;
}

struct KeyedFile::Impl {
  const FileLayout& layout;
  const std::string path;  // as given to open, for the error texts
  const std::size_t slotLen;
  int fd = -1;
  std::vector<char> img;  // the slots, as in the file after the header, plus unwritten ones
  std::size_t fileSlots = 0;  // slots of img that are in the file
  std::vector<std::uint32_t> pendingDeletes;  // slots in the file whose mark is not written yet
  std::size_t live = 0;
  bool buffered = false;
  std::uint64_t counter = 0;  // change counter of the header as last seen
  off_t fileSize = 0;         // file size as last seen

  // Key order: key bytes, then slot (insertion order). Transparent for partial values.
  struct Probe {
    std::string_view value;
  };
  struct Less {
    const Impl* f;
    const KeyDef* key;
    using is_transparent = void;
    const unsigned char* rec(std::uint32_t slot) const {
      return reinterpret_cast<const unsigned char*>(f->img.data() + slot * f->slotLen + 1);
    }
    bool operator()(std::uint32_t a, std::uint32_t b) const {
      const unsigned char *ra = rec(a), *rb = rec(b);
      for (const auto& s : key->segments) {
        int c = cmpSegment(s.kind, ra + s.offset, rb + s.offset, s.length);
        if (c != 0) return c < 0;
      }
      return a < b;
    }
    // Record against a partial value; a segment the value does not fully reach compares on the
    // bytes given (texts) or not at all (numbers).
    int cmp(std::uint32_t slot, std::string_view v) const {
      const unsigned char* r = rec(slot);
      const unsigned char* p = reinterpret_cast<const unsigned char*>(v.data());
      std::size_t at = 0;
      for (const auto& s : key->segments) {
        if (at >= v.size()) return 0;
        std::size_t have = std::min(s.length, v.size() - at);
        int c = 0;
        if (have == s.length)
          c = cmpSegment(s.kind, r + s.offset, p + at, s.length);
        else if (s.kind == SegmentKind::Text)
          c = std::memcmp(r + s.offset, p + at, have);
        if (c != 0) return c;
        at += s.length;
      }
      return 0;
    }
    bool operator()(std::uint32_t a, const Probe& p) const { return cmp(a, p.value) < 0; }
    bool operator()(const Probe& p, std::uint32_t b) const { return cmp(b, p.value) > 0; }
  };
  using Index = std::set<std::uint32_t, Less>;
  std::vector<std::unique_ptr<Index>> indexes;

  // Position.
  int order = kInsertionOrder;
  std::size_t nextSlot = 0;  // insertion order
  std::string probe;         // key order: the partial value set
  bool started = false;      // key order: next() has returned a record since set
  std::uint32_t lastSlot = 0;
  bool itValid = false;
  Index::iterator it;
  bool hasCurrent = false;
  std::uint32_t current = 0;

  Impl(const FileLayout& l, std::string p) : layout(l), path(std::move(p)), slotLen(l.recordLength + 1) {}

  std::size_t slots() const { return img.size() / slotLen; }
  bool isLive(std::size_t slot) const { return img[slot * slotLen] == kLive; }
  bool pending() const { return fileSlots < slots() || !pendingDeletes.empty(); }

  void header(char* h, std::uint64_t ctr) const {
    std::memset(h, 0, kHeader);
    std::memcpy(h, kMagic, 4);
    std::memcpy(h + kKindAt, layout.kind.data(), std::min(layout.kind.size(), kKindLen));
    putU32(h + kLengthAt, static_cast<std::uint32_t>(layout.recordLength));
    putU32(h + kVersionAt, kVersion);
    putU64(h + kCounterAt, ctr);
  }

  Index& index(int key) {
    auto& p = indexes[static_cast<std::size_t>(key)];
    if (!p) {
      std::vector<std::uint32_t> v;
      v.reserve(live);
      for (std::size_t s = 0, n = slots(); s < n; ++s)
        if (isLive(s)) v.push_back(static_cast<std::uint32_t>(s));
      Less less{this, &layout.keys[static_cast<std::size_t>(key)]};
      std::sort(v.begin(), v.end(), less);
      p = std::make_unique<Index>(less);
      for (auto s : v) p->emplace_hint(p->end(), s);
    }
    return *p;
  }

  void dropIndexes() {
    for (auto& p : indexes) p.reset();
    itValid = false;
  }

  // Reads the whole file into memory, cutting a torn last slot; false with err set.
  bool load(FileError& err) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      struct stat st {};
      if (fstat(fd, &st) != 0) return fail(err, errno);
      if (static_cast<std::size_t>(st.st_size) < kHeader) {
        if (!repairHeader(err)) return false;
        continue;
      }
      std::vector<char> h(kHeader);
      if (!readAll(fd, h.data(), kHeader, 0)) return fail(err, errno);
      if (!checkHeader(h.data(), err)) return false;
      std::size_t body = static_cast<std::size_t>(st.st_size) - kHeader;
      if (body % slotLen != 0) {
        // A torn append: cut it off under the lock (a writer may be finishing it right now).
        WriteLock lock(fd);
        struct stat now {};
        if (fstat(fd, &now) != 0) return fail(err, errno);
        std::size_t b = static_cast<std::size_t>(now.st_size) - kHeader;
        if (b % slotLen != 0 && ftruncate(fd, static_cast<off_t>(kHeader + b / slotLen * slotLen)) != 0)
          return fail(err, errno);
        continue;
      }
      std::vector<char> data(body);
      if (body > 0 && !readAll(fd, data.data(), body, kHeader)) return fail(err, errno);
      std::size_t n = body / slotLen, alive = 0;
      for (std::size_t s = 0; s < n; ++s) {
        char mark = data[s * slotLen];
        if (mark == kLive)
          ++alive;
        else if (mark != kDeleted) {
          err = {"registro " + std::to_string(s + 1) + " dañado en el archivo " + layout.kind, EIO};
          return false;
        }
      }
      img = std::move(data);
      fileSlots = n;
      live = alive;
      pendingDeletes.clear();
      counter = getU64(h.data() + kCounterAt);
      fileSize = st.st_size;
      dropIndexes();
      return true;
    }
    err = {"el archivo " + layout.kind + " cambia mientras se abre", EIO};
    return false;
  }

  // A file shorter than a header: the start of a creation that was cut short, or not ours.
  bool repairHeader(FileError& err) {
    WriteLock lock(fd);
    struct stat st {};
    if (fstat(fd, &st) != 0) return fail(err, errno);
    std::size_t n = static_cast<std::size_t>(st.st_size);
    if (n >= kHeader) return true;
    char want[kHeader], have[kHeader];
    header(want, 0);
    if (n > 0 && !readAll(fd, have, n, 0)) return fail(err, errno);
    if (std::memcmp(want, have, n) != 0) {
      err = {"el archivo no es un archivo de trabajo " + layout.kind, EINVAL};
      return false;
    }
    if (!writeAll(fd, want, kHeader, 0)) return fail(err, errno);
    return true;
  }

  bool checkHeader(const char* h, FileError& err) const {
    char kind[kKindLen] = {};
    std::memcpy(kind, layout.kind.data(), std::min(layout.kind.size(), kKindLen));
    if (std::memcmp(h, kMagic, 4) != 0 || std::memcmp(h + kKindAt, kind, kKindLen) != 0) {
      err = {"el archivo no es un archivo de trabajo " + layout.kind, EINVAL};
      return false;
    }
    if (getU32(h + kLengthAt) != layout.recordLength) {
      err = {"el archivo " + layout.kind + " tiene registros de " + std::to_string(getU32(h + kLengthAt)) +
                 " bytes y se esperaban " + std::to_string(layout.recordLength),
             EINVAL};
      return false;
    }
    if (getU32(h + kVersionAt) != kVersion) {
      err = {"versión " + std::to_string(getU32(h + kVersionAt)) + " del archivo " + layout.kind +
                 " no reconocida",
             EINVAL};
      return false;
    }
    return true;
  }

  bool fail(FileError& err, int e) const {
    err = Status::system(e, path);
    return false;
  }

  // True when the file changed through another object since we last looked.
  bool changedOutside() {
    struct stat st {};
    char c[8];
    if (fstat(fd, &st) != 0 || !readAll(fd, c, 8, kCounterAt)) return false;
    return st.st_size != fileSize || getU64(c) != counter;
  }

  // Reloads after a change made elsewhere, keeping the position as far as it still makes sense.
  bool reload(FileError& err) {
    bool ok = load(err);
    if (hasCurrent && current >= slots()) hasCurrent = false;
    return ok;
  }

  void refresh(FileError& err) {
    if (fd >= 0 && !pending() && changedOutside()) reload(err);
  }

  // Writes the unwritten slots and delete marks, under the lock. On failure the file keeps the
  // records whose write completed and memory is reloaded from it.
  bool writePending(FileError& err) {
    if (!pending()) return true;
    bool stale = false;
    {
      WriteLock lock(fd);
      struct stat st {};
      char c[8];
      if (fstat(fd, &st) != 0 || !readAll(fd, c, 8, kCounterAt)) return failAndReload(err, errno);
      std::uint64_t ctr = getU64(c);
      off_t expected = static_cast<off_t>(kHeader + fileSlots * slotLen);
      stale = ctr != counter || st.st_size != expected;
      off_t end = st.st_size;
      off_t whole = static_cast<off_t>(kHeader + (static_cast<std::size_t>(end) - kHeader) / slotLen * slotLen);
      if (end != whole) {
        if (ftruncate(fd, whole) != 0) return failAndReload(err, errno);
        end = whole;
      }
      // Marks first: when another object emptied the file meanwhile, they name nothing any more.
      if (!(stale && end < expected)) {
        for (auto s : pendingDeletes) {
          off_t at = static_cast<off_t>(kHeader + s * slotLen);
          if (at < end && !writeAll(fd, &kDeleted, 1, at)) return failAndReload(err, errno);
        }
      }
      std::size_t n = (slots() - fileSlots) * slotLen;
      if (n > 0 && !writeAll(fd, img.data() + fileSlots * slotLen, n, end)) {
        // Keep the slots that made it whole; cut the torn one.
        int e = errno;
        struct stat now {};
        if (fstat(fd, &now) == 0) {
          std::size_t b = static_cast<std::size_t>(now.st_size) - kHeader;
          if (b % slotLen != 0 && ftruncate(fd, static_cast<off_t>(kHeader + b / slotLen * slotLen)) != 0) {
          }
        }
        return failAndReload(err, e);
      }
      char nc[8];
      putU64(nc, std::max(ctr, counter) + 1);
      if (!writeAll(fd, nc, 8, kCounterAt)) return failAndReload(err, errno);
      counter = std::max(ctr, counter) + 1;
      fileSize = end + static_cast<off_t>(n);
      fileSlots = slots();
      pendingDeletes.clear();
    }
    if (stale) return reload(err);
    return true;
  }

  bool failAndReload(FileError& err, int e) {
    FileError ignored;
    // The lock is released by the caller's scope before this returns to the user; reload reads
    // only, so doing it here is safe.
    load(ignored);
    return fail(err, e);
  }

  bool truncateAll(FileError& err) {
    WriteLock lock(fd);
    char c[8];
    if (!readAll(fd, c, 8, kCounterAt)) return fail(err, errno);
    std::uint64_t ctr = std::max(getU64(c), counter) + 1;
    char nc[8];
    putU64(nc, ctr);
    if (ftruncate(fd, kHeader) != 0 || !writeAll(fd, nc, 8, kCounterAt)) return fail(err, errno);
    img.clear();
    fileSlots = 0;
    pendingDeletes.clear();
    live = 0;
    counter = ctr;
    fileSize = kHeader;
    for (auto& p : indexes)
      if (p) p->clear();
    itValid = false;
    hasCurrent = false;
    nextSlot = 0;
    return true;
  }
};

KeyedFile::KeyedFile(FileLayout layout) : layout_(std::move(layout)) {}

KeyedFile::~KeyedFile() { close(); }

bool KeyedFile::isOpen() const { return impl_ && impl_->fd >= 0; }

bool KeyedFile::open(const std::string& path, bool create) {
  close();
  error_ = {};
  path_ = path;
  std::string host;
  if (Status e = os::resolvePath(path, os::Access::Write, host); !e.ok()) {
    error_ = e;
    return false;
  }
  int fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && create) {
    int c = ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (c >= 0) {
      auto tmp = std::make_unique<Impl>(layout_, path);
      char h[kHeader];
      tmp->header(h, 0);
      bool ok = writeAll(c, h, kHeader, 0);
      int e = errno;
      ::close(c);
      if (!ok) {
        error_ = Status::system(e, path);
        return false;
      }
    } else if (errno != EEXIST) {
      error_ = Status::system(errno, path);
      return false;
    }
    fd = ::open(host.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) {
    error_ = Status::system(errno, path);
    return false;
  }
  impl_ = std::make_unique<Impl>(layout_, path);
  impl_->fd = fd;
  impl_->indexes.resize(layout_.keys.size());
  if (!impl_->load(error_)) {
    ::close(fd);
    impl_.reset();
    return false;
  }
  return true;
}

bool KeyedFile::openOrStop(const std::string& code, const std::string& path) {
  if (open(path, true)) return true;
  qx::stopOpening(code, error_);
  return false;
}

bool KeyedFile::close() {
  if (!isOpen()) return true;
  bool ok = impl_->writePending(error_);
  ::close(impl_->fd);
  impl_.reset();
  return ok;
}

bool KeyedFile::setBuffered(bool on) {
  if (!isOpen()) return true;
  bool ok = on || impl_->writePending(error_);
  impl_->buffered = on;
  return ok;
}

bool KeyedFile::flush() { return !isOpen() || impl_->writePending(error_); }

bool KeyedFile::add(std::string_view record) {
  if (record.size() != layout_.recordLength) {
    error_ = {"registro de " + std::to_string(record.size()) + " bytes para el archivo " + layout_.kind +
                  " de " + std::to_string(layout_.recordLength),
              EINVAL};
    return false;
  }
  if (!isOpen()) {
    error_ = {"el archivo " + layout_.kind + " no está abierto", EBADF};
    return false;
  }
  Impl& f = *impl_;
  if (f.slots() >= UINT32_MAX) {
    error_ = {"el archivo " + layout_.kind + " está lleno", EFBIG};
    return false;
  }
  auto slot = static_cast<std::uint32_t>(f.slots());
  f.img.push_back(kLive);
  f.img.insert(f.img.end(), record.begin(), record.end());
  ++f.live;
  for (auto& p : f.indexes)
    if (p) p->insert(slot);
  if (!f.buffered || (f.slots() - f.fileSlots) * f.slotLen >= kBufferBytes) return f.writePending(error_);
  return true;
}

std::size_t KeyedFile::records() {
  if (!isOpen()) return 0;
  impl_->refresh(error_);
  return impl_->live;
}

bool KeyedFile::empty() {
  if (!isOpen()) {
    error_ = {"el archivo " + layout_.kind + " no está abierto", EBADF};
    return false;
  }
  return impl_->truncateAll(error_);
}

void KeyedFile::set(int key) { set(key, {}); }

void KeyedFile::set(int key, std::string_view partial) {
  if (!isOpen()) return;
  Impl& f = *impl_;
  f.refresh(error_);
  f.order = (key >= 0 && static_cast<std::size_t>(key) < layout_.keys.size()) ? key : kInsertionOrder;
  f.nextSlot = 0;
  f.probe.assign(partial);
  f.started = false;
  f.itValid = false;
  f.hasCurrent = false;
}

bool KeyedFile::next(std::string_view& record) {
  if (!isOpen()) return false;
  Impl& f = *impl_;
  std::size_t slot;
  if (f.order == kInsertionOrder) {
    std::size_t n = f.slots();
    while (f.nextSlot < n && !f.isLive(f.nextSlot)) ++f.nextSlot;
    if (f.nextSlot >= n) return false;
    slot = f.nextSlot++;
  } else {
    auto& idx = f.index(f.order);
    if (!f.itValid) {
      if (!f.started)
        f.it = idx.lower_bound(Impl::Probe{f.probe});
      else if (f.lastSlot < f.slots())
        f.it = idx.upper_bound(f.lastSlot);
      else
        f.it = idx.end();
      f.itValid = true;
    }
    if (f.it == idx.end()) {
      // A record added after the end was reached may sort after the last one returned.
      f.it = f.started ? idx.upper_bound(f.lastSlot) : idx.lower_bound(Impl::Probe{f.probe});
      if (f.it == idx.end()) return false;
    }
    slot = *f.it;
    ++f.it;
    f.started = true;
    f.lastSlot = static_cast<std::uint32_t>(slot);
  }
  f.hasCurrent = true;
  f.current = static_cast<std::uint32_t>(slot);
  record = std::string_view(f.img.data() + slot * f.slotLen + 1, layout_.recordLength);
  return true;
}

bool KeyedFile::remove() {
  if (!isOpen()) {
    error_ = {"el archivo " + layout_.kind + " no está abierto", EBADF};
    return false;
  }
  Impl& f = *impl_;
  if (!f.hasCurrent || !f.isLive(f.current)) {
    error_ = {"no hay registro actual que borrar en el archivo " + layout_.kind, EINVAL};
    return false;
  }
  std::uint32_t slot = f.current;
  f.hasCurrent = false;
  // The cursor's iterator points past this record, so erasing it leaves the position intact.
  for (auto& p : f.indexes)
    if (p) p->erase(slot);
  f.img[slot * f.slotLen] = kDeleted;
  --f.live;
  if (f.live == 0) return f.truncateAll(error_);
  if (slot < f.fileSlots) f.pendingDeletes.push_back(slot);
  if (!f.buffered) return f.writePending(error_);
  return true;
}

}  // namespace qx::files
