#include "platform/files/keyed_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_set>

#include "platform/core/fatal.h"
#include "platform/os/env.h"
#include "platform/os/replacement.h"

namespace qx::files {

namespace {

constexpr char kMagic[4] = {'Q', 'X', 'W', 'F'};
constexpr std::size_t kHeader = 64;
constexpr std::size_t kKindAt = 4, kKindLen = 8, kLengthAt = 12, kVersionAt = 16, kFlagsAt = 20, kCounterAt = 24,
                      kSlotsAt = 32, kLiveAt = 40, kIndexedAt = 48, kStoredKeysAt = 56;
constexpr std::uint32_t kVersion = 2;
// Header flags.
constexpr std::uint32_t kAppending = 1;   // an append in place is under way: slots past `slots` are not committed
constexpr std::uint32_t kIndexed = 2;     // the key orders follow the slots
constexpr std::uint32_t kSuperseded = 4;  // a newer version took this file's name
constexpr char kLive = 'R', kDeleted = 'D';
constexpr std::size_t kBufferBytes = 1 << 20;
// More runs than this in insertion order and a key is sorted instead of merged (and not kept).
constexpr std::size_t kMaxRuns = 64;

std::atomic<int> holdWaitMs{3000};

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

int cmpSegment(SegmentKind kind, const unsigned char* a, const unsigned char* b, std::size_t n) {
  switch (kind) {
    case SegmentKind::Text:
      return std::memcmp(a, b, n);
    case SegmentKind::Packed: {
      std::int64_t x = packedOrder(a, n), y = packedOrder(b, n);
      return x < y ? -1 : x > y;
    }
    case SegmentKind::Int32: {
      auto x = static_cast<std::int32_t>(getU32(reinterpret_cast<const char*>(a)));
      auto y = static_cast<std::int32_t>(getU32(reinterpret_cast<const char*>(b)));
      return x < y ? -1 : x > y;
    }
  }
  return 0;
}

// What the header says.
struct Header {
  std::uint32_t flags = 0;
  std::uint64_t counter = 0, slots = 0, live = 0, indexed = 0;
  std::uint32_t storedKeys = 0;  // bit k: the order of key k is kept in the file
};

int popcount(std::uint32_t v) { return __builtin_popcount(v); }

// Sorts slot numbers into key order (ties by slot). Records written in runs already in order
// (a consolidation writes two) are merged run by run; anything less ordered is sorted, unless
// mergeOnly (then v is left as it was). Answers whether the runs were few enough to merge.
template <class Less>
bool sortSlots(std::vector<std::uint32_t>& v, const Less& less, bool mergeOnly = false) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (less(v[i], v[i - 1])) {
      starts.push_back(i);
      if (starts.size() > kMaxRuns) {
        if (!mergeOnly) std::sort(v.begin(), v.end(), less);
        return false;
      }
    }
  }
  starts.push_back(v.size());
  std::vector<std::uint32_t> tmp;
  while (starts.size() > 2) {
    tmp.resize(v.size());
    std::vector<std::size_t> next{0};
    for (std::size_t r = 0; r + 1 < starts.size(); r += 2) {
      std::size_t a = starts[r], b = starts[r + 1], c = r + 2 < starts.size() ? starts[r + 2] : b;
      std::merge(v.begin() + a, v.begin() + b, v.begin() + b, v.begin() + c, tmp.begin() + a, less);
      next.push_back(c);
    }
    if (next.back() != v.size()) next.push_back(v.size());
    v.swap(tmp);
    starts.swap(next);
  }
  return true;
}

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace

void setHoldWait(int milliseconds) { holdWaitMs = milliseconds; }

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
  Hold hold = Hold::None;
  bool replaceAny = false;  // opened to be replaced: content that is not a work file is let in
  bool foreign = false;     // ... and it was not
  std::unique_ptr<os::File> file;
  std::unique_ptr<os::Mapping> map;
  Header h;  // the committed state as last read

  // This object's changes not yet in the file.
  std::vector<char> tail;  // slots added after the committed ones
  std::size_t tailLive = 0;
  std::unordered_set<std::uint32_t> pendingDeletes;  // committed slots deleted here
  bool buffered = false;
  std::size_t checkedSlots = 0;  // slots whose state byte was found valid

  // A key's order: slot numbers of the live records (and of records deleted since), in key
  // order. Either the order kept in the file (a view into the mapping) or one built here.
  struct Index {
    bool ready = false;
    const char* stored = nullptr;
    std::vector<std::uint32_t> own;
    std::size_t n = 0, covers = 0;  // entries; slots [0, covers) are in it
    std::uint32_t at(std::size_t i) const { return stored ? getU32(stored + 4 * i) : own[i]; }
  };
  std::vector<Index> indexes;

  // Position.
  int order = kInsertionOrder;
  std::size_t nextSlot = 0;  // insertion order
  std::string probe;         // key order: the partial value set
  bool started = false;      // key order: next() has returned a record since set
  std::uint32_t lastSlot = 0;
  bool posValid = false;
  std::size_t pos = 0;       // key order: next entry of the index
  std::size_t lastSetPos = 0;
  int lastSetKey = -2;
  bool hasCurrent = false;
  std::uint32_t current = 0;

  // A new version under way.
  std::unique_ptr<os::Replacement> version;
  std::vector<char> versionBuf;
  std::uint64_t versionSlots = 0, versionWritten = 0, versionBase = 0, versionBaseLive = 0;
  std::uint32_t versionBaseKeys = 0;  // keys whose order the copied records bring along
  std::vector<std::vector<std::uint32_t>> versionBaseOrder;

  Impl(const FileLayout& l, std::string p) : layout(l), path(std::move(p)), slotLen(l.recordLength + 1) {}

  std::size_t slots() const { return h.slots + tail.size() / slotLen; }
  const char* slotAt(std::size_t s) const {
    return s < h.slots ? map->data() + kHeader + s * slotLen : tail.data() + (s - h.slots) * slotLen;
  }
  bool isLive(std::size_t s) const {
    return *slotAt(s) == kLive && (pendingDeletes.empty() || !pendingDeletes.count(static_cast<std::uint32_t>(s)));
  }
  bool pending() const { return !tail.empty() || !pendingDeletes.empty(); }
  std::size_t live() const { return h.live - pendingDeletes.size() + tailLive; }

  Status failure(const std::string& what, int number) const { return Status::failure(path + ": " + what, number); }
  bool fail(FileError& err, const Status& s) const {
    err = s;
    return false;
  }

  void header(char* out, const Header& v) const {
    std::memset(out, 0, kHeader);
    std::memcpy(out, kMagic, 4);
    std::memcpy(out + kKindAt, layout.kind.data(), std::min(layout.kind.size(), kKindLen));
    putU32(out + kLengthAt, static_cast<std::uint32_t>(layout.recordLength));
    putU32(out + kVersionAt, kVersion);
    putU32(out + kFlagsAt, v.flags);
    putU64(out + kCounterAt, v.counter);
    putU64(out + kSlotsAt, v.slots);
    putU64(out + kLiveAt, v.live);
    putU64(out + kIndexedAt, v.indexed);
    putU32(out + kStoredKeysAt, v.storedKeys);
  }
  static Header decode(const char* p) {
    Header v;
    v.flags = getU32(p + kFlagsAt);
    v.counter = getU64(p + kCounterAt);
    v.slots = getU64(p + kSlotsAt);
    v.live = getU64(p + kLiveAt);
    v.indexed = getU64(p + kIndexedAt);
    v.storedKeys = getU32(p + kStoredKeysAt);
    return v;
  }
  std::uint64_t expectedSize(const Header& v) const {
    std::uint64_t n = kHeader + v.slots * slotLen;
    if (v.flags & kIndexed) n += static_cast<std::uint64_t>(popcount(v.storedKeys)) * v.indexed * 4;
    return n;
  }

  // The header of this module and kind, or why the file is not one.
  Status checkHeader(const char* p, std::uint64_t size, Header& out) const {
    char kind[kKindLen] = {};
    std::memcpy(kind, layout.kind.data(), std::min(layout.kind.size(), kKindLen));
    const std::string notOurs = "no es un archivo de trabajo " + layout.kind;
    if (size < kHeader) {
      if (size >= 4 && std::memcmp(p, kMagic, 4) == 0)
        return failure("el archivo " + layout.kind + " está cortado dentro de su cabecera", EIO);
      return failure(notOurs, EINVAL);
    }
    if (std::memcmp(p, kMagic, 4) != 0 || std::memcmp(p + kKindAt, kind, kKindLen) != 0) return failure(notOurs, EINVAL);
    if (getU32(p + kVersionAt) != kVersion)
      return failure("versión " + std::to_string(getU32(p + kVersionAt)) + " del archivo " + layout.kind +
                         " no reconocida",
                     EINVAL);
    if (getU32(p + kLengthAt) != layout.recordLength)
      return failure("el archivo " + layout.kind + " tiene registros de " + std::to_string(getU32(p + kLengthAt)) +
                         " bytes y se esperaban " + std::to_string(layout.recordLength),
                     EINVAL);
    out = decode(p);
    if (out.live > out.slots || out.indexed > out.slots || out.slots > UINT32_MAX ||
        (out.storedKeys >> layout.keys.size()) != 0)
      return failure("la cabecera del archivo " + layout.kind + " está dañada", EIO);
    return {};
  }

  // ---- locks ----

  // Takes kind, waiting a moment for another holder to let go.
  Status lock(os::LockKind kind) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdWaitMs.load());
    for (;;) {
      Status e = file->lock(kind, false);
      if (e.ok() || e.number != EAGAIN) return e;
      if (std::chrono::steady_clock::now() >= until) return failure("el archivo está en uso por otro proceso", EAGAIN);
      pause();
    }
  }
  // The exclusive lock for a write in place; writeDone() goes back to the hold.
  Status writeLock() { return hold == Hold::Exclusive ? Status{} : lock(os::LockKind::Exclusive); }
  void writeDone() {
    if (hold == Hold::Shared) file->lock(os::LockKind::Shared, true);
    else if (hold == Hold::None) file->unlock();
  }

  // ---- open and load ----

  Status openFile(bool create) {
    os::Env& env = os::Env::current();
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::unique_ptr<os::File> f;
      Status e = env.open(path, {.write = true}, f);
      if (e.number == ENOENT && create) {
        if (Status c = createEmpty(); !c.ok()) return c;
        continue;
      }
      if (!e.ok()) return e;
      file = std::move(f);
      if (hold != Hold::None) {
        if (Status l = lock(hold == Hold::Shared ? os::LockKind::Shared : os::LockKind::Exclusive); !l.ok()) return l;
        // A new version may have taken the name while we waited: hold the file the name is now.
        os::FileInfo mine, now;
        if (Status i = file->info(mine); !i.ok()) return i;
        if (Status i = env.info(path, now); !i.ok()) return i;
        if (!now.exists || now.inode != mine.inode || now.device != mine.device) {
          file.reset();
          continue;
        }
      }
      Status loaded = load();
      foreign = replaceAny && (loaded.number == EINVAL || loaded.number == EIO);
      if (foreign) {
        h = Header{};
        map.reset();
        indexes.assign(layout.keys.size(), Index{});
        return {};
      }
      if (!loaded.ok()) {
        map.reset();
        file.reset();
      }
      return loaded;
    }
    return failure("el archivo cambia mientras se abre", EAGAIN);
  }

  // A missing file: an empty one of this kind, made whole beside the name and renamed to it, so a
  // file under the name always has its header.
  Status createEmpty() {
    os::Replacement r;
    if (Status e = r.begin(path, false); !e.ok()) return e;
    char hd[kHeader];
    header(hd, Header{});
    if (Status e = r.append(std::string_view(hd, kHeader)); !e.ok()) return e;
    os::FileInfo now;
    if (Status e = os::Env::current().info(path, now); e.ok() && now.exists) return {};  // made meanwhile
    return r.commit();
  }

  // Reads the header, checks the length and maps the file.
  Status load() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      os::FileInfo info;
      if (Status e = file->info(info); !e.ok()) return e;
      char hd[kHeader] = {};
      std::size_t got = 0;
      if (Status e = file->readAt(0, hd, kHeader, got); !e.ok()) return e;
      Header v;
      if (Status e = checkHeader(hd, got, v); !e.ok()) return e;
      if (v.flags & kSuperseded) return failure("el archivo fue reemplazado", EAGAIN);
      const std::uint64_t want = expectedSize(v);
      if (info.size != want) {
        if (info.size > want && (v.flags & kAppending) && !(v.flags & kIndexed)) {
          if (Status e = cutTornAppend(); !e.ok()) return e;
          continue;
        }
        return failure("el archivo " + layout.kind + " mide " + std::to_string(info.size) +
                           " bytes y su cabecera indica " + std::to_string(want) + "; no se usa para no perder registros",
                       EIO);
      }
      if (v.flags & kAppending) {
        // A writer is between the mark and the commit of an append that added nothing yet.
        if (Status e = cutTornAppend(); !e.ok()) return e;
        continue;
      }
      h = v;
      if (Status e = mapFor(want); !e.ok()) return e;
      checkedSlots = 0;
      tail.clear();
      tailLive = 0;
      pendingDeletes.clear();
      indexes.assign(layout.keys.size(), Index{});
      posValid = false;
      lastSetKey = -2;
      return {};
    }
    return failure("el archivo cambia mientras se abre", EAGAIN);
  }

  // The slots of an append that never committed (the writer was killed): cut off under the write
  // lock, once no writer is at it any more, and the live count taken again from the state bytes.
  Status cutTornAppend() {
    if (Status e = writeLock(); !e.ok()) return e;
    Status r = [&]() -> Status {
      char hd[kHeader];
      std::size_t got = 0;
      if (Status e = file->readAt(0, hd, kHeader, got); !e.ok()) return e;
      Header v;
      if (Status e = checkHeader(hd, got, v); !e.ok()) return e;
      if (!(v.flags & kAppending)) return {};
      if (Status e = file->truncate(kHeader + v.slots * slotLen); !e.ok()) return e;
      std::vector<char> buf(slotLen);
      v.live = 0;
      for (std::uint64_t s = 0; s < v.slots; ++s) {
        if (Status e = file->readAt(kHeader + s * slotLen, buf.data(), 1, got); !e.ok()) return e;
        if (buf[0] == kLive) ++v.live;
      }
      v.flags &= ~kAppending;
      ++v.counter;
      header(hd, v);
      return file->writeAt(0, hd, kHeader);
    }();
    writeDone();
    return r;
  }

  Status mapFor(std::uint64_t length) {
    if (map && map->length() >= length) return {};
    map.reset();
    // Room to grow, so that appends seldom map again.
    return file->map(std::max<std::uint64_t>(length + length / 4, 1 << 22), map);
  }

  // True when another object changed the file since we last looked (one read of the mapping).
  bool changedOutside() const { return getU64(map->data() + kCounterAt) != h.counter; }

  // Reloads after a change made elsewhere (the file reopened when a new version took its name),
  // keeping the position as far as it still makes sense.
  void refresh(FileError& err) {
    if (!file || !map || pending() || !changedOutside()) return;
    Status e;
    if (getU32(map->data() + kFlagsAt) & kSuperseded) {
      map.reset();
      file.reset();
      e = openFile(false);
    } else {
      e = load();
    }
    if (!e.ok()) err = e;
    if (hasCurrent && (!file || current >= slots())) hasCurrent = false;
  }

  // State bytes of the records read so far are checked once: a damaged one ends the reading.
  bool checkSlots(FileError& err) {
    for (; checkedSlots < h.slots; ++checkedSlots) {
      char mark = *slotAt(checkedSlots);
      if (mark != kLive && mark != kDeleted) {
        err = failure("registro " + std::to_string(checkedSlots + 1) + " dañado en el archivo " + layout.kind, EIO);
        return false;
      }
    }
    return true;
  }

  // ---- keys ----

  struct Less {
    const Impl* f;
    const KeyDef* key;
    const unsigned char* rec(std::uint32_t slot) const {
      return reinterpret_cast<const unsigned char*>(f->slotAt(slot) + 1);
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
  };
  Less less(int key) const { return Less{this, &layout.keys[static_cast<std::size_t>(key)]}; }

  // The order of key over every slot, brought up to date with the slots added since it was made.
  Index& index(int key) {
    Index& x = indexes[static_cast<std::size_t>(key)];
    const std::size_t n = slots();
    if (!x.ready) {
      x.ready = true;
      if ((h.flags & kIndexed) && (h.storedKeys >> key & 1u)) {
        std::size_t k = 0;
        for (int i = 0; i < key; ++i) k += h.storedKeys >> i & 1u;
        x.stored = map->data() + kHeader + h.slots * slotLen + k * h.indexed * 4;
        x.n = h.indexed;
        x.covers = h.slots;
      }
    }
    if (x.covers < n) {
      std::vector<std::uint32_t> added;
      for (std::size_t s = x.covers; s < n; ++s)
        if (isLive(s)) added.push_back(static_cast<std::uint32_t>(s));
      const Less l = less(key);
      sortSlots(added, l);
      std::vector<std::uint32_t> out(x.n + added.size());
      std::vector<std::uint32_t> old(x.n);
      for (std::size_t i = 0; i < x.n; ++i) old[i] = x.at(i);
      std::merge(old.begin(), old.end(), added.begin(), added.end(), out.begin(), l);
      x.own.swap(out);
      x.stored = nullptr;
      x.n = x.own.size();
      x.covers = n;
      posValid = false;
    }
    return x;
  }

  // First entry of x not below probe; a search forward from the last one set when the probes come
  // in key order, as they do when a run reads employee after employee.
  std::size_t lowerBound(int key, const Index& x, std::string_view value) {
    const Less l = less(key);
    auto below = [&](std::size_t i) { return l.cmp(x.at(i), value) < 0; };
    std::size_t lo = 0, hi = x.n;
    if (key == lastSetKey && lastSetPos <= x.n) {
      std::size_t p = lastSetPos;
      if (p < x.n && below(p)) {
        std::size_t step = 1;
        while (p + step < x.n && below(p + step)) step *= 2;
        lo = p + step / 2 + 1;
        hi = std::min(p + step, x.n);
      } else if (p == 0 || below(p - 1)) {
        lo = hi = p;
      }
    }
    while (lo < hi) {
      std::size_t mid = lo + (hi - lo) / 2;
      if (below(mid)) lo = mid + 1;
      else hi = mid;
    }
    lastSetKey = key;
    lastSetPos = lo;
    return lo;
  }

  // First entry after the record slot in the order of key.
  std::size_t upperBound(int key, const Index& x, std::uint32_t slot) const {
    const Less l = less(key);
    std::size_t lo = 0, hi = x.n;
    while (lo < hi) {
      std::size_t mid = lo + (hi - lo) / 2;
      if (!l(slot, x.at(mid))) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  // ---- writing in place ----

  // Writes the unwritten slots and delete marks: the header is marked, the slots written after
  // the committed ones, the marks set, and the header commits the new count. On failure the file
  // is cut back to what it held and this object reloads it.
  bool writePending(FileError& err) {
    if (!pending()) return true;
    if (!tail.empty() && (h.flags & kIndexed)) {
      // The kept key orders follow the slots: a new version without them takes the appends.
      if (Status e = rewriteUnindexed(); !e.ok()) return fail(err, e);
    }
    if (Status e = writeLock(); !e.ok()) return fail(err, e);
    Status r = writeLocked();
    writeDone();
    if (!r.ok()) {
      load();
      return fail(err, r);
    }
    return true;
  }

  Status writeLocked() {
    char hd[kHeader];
    std::size_t got = 0;
    if (Status e = file->readAt(0, hd, kHeader, got); !e.ok()) return e;
    Header v;
    if (Status e = checkHeader(hd, got, v); !e.ok()) return e;
    if ((v.flags & kSuperseded) || (!tail.empty() && (v.flags & kIndexed)))
      return failure("el archivo cambió mientras se escribía", EAGAIN);
    const bool stale = v.counter != h.counter;
    const std::uint64_t end = kHeader + v.slots * slotLen;
    Header w = v;
    w.flags |= kAppending;
    header(hd, w);
    if (Status e = file->writeAt(0, hd, kHeader); !e.ok()) return e;
    Status e = tail.empty() ? Status{} : file->writeAt(end, tail.data(), tail.size());
    std::size_t marked = 0;
    // Deletes in slot order; a run of neighbouring slots goes out in one write of their bytes as
    // the mapping shows them (the file's own, under the lock) with the marks changed, so that
    // clearing a period costs a few writes instead of two calls per record.
    std::vector<std::uint32_t> slots;
    slots.reserve(pendingDeletes.size());
    for (std::uint32_t s : pendingDeletes)
      if (s < v.slots) slots.push_back(s);
    std::sort(slots.begin(), slots.end());
    std::vector<char> run;
    for (std::size_t i = 0; e.ok() && i < slots.size();) {
      std::size_t j = i + 1;
      while (j < slots.size() && slots[j] == slots[j - 1] + 1 && j - i < 65536) ++j;
      const std::uint64_t at = kHeader + std::uint64_t(slots[i]) * slotLen;
      const std::uint64_t len = std::uint64_t(j - i) * slotLen;
      if (map && map->length() >= at + len) {
        run.assign(map->data() + at, map->data() + at + len);
        std::size_t here = 0;
        for (std::size_t k = 0; k < j - i; ++k)
          if (run[k * slotLen] == kLive) run[k * slotLen] = kDeleted, ++here;
        if (here > 0) e = file->writeAt(at, run.data(), run.size());
        if (e.ok()) marked += here;
      } else {
        for (std::size_t k = i; e.ok() && k < j; ++k) {
          char mark = 0;
          const std::uint64_t one = kHeader + std::uint64_t(slots[k]) * slotLen;
          e = file->readAt(one, &mark, 1, got);
          if (e.ok() && mark == kLive) {
            e = file->writeAt(one, &kDeleted, 1);
            if (e.ok()) ++marked;
          }
        }
      }
      i = j;
    }
    if (!e.ok()) {
      // Back to the committed state; the marks that made it stand and are counted.
      file->truncate(end);
      v.live -= marked;
      ++v.counter;
      header(hd, v);
      file->writeAt(0, hd, kHeader);
      return e;
    }
    w.flags &= ~kAppending;
    w.slots = v.slots + tail.size() / slotLen;
    w.live = v.live - marked + tailLive;
    w.counter = v.counter + 1;
    header(hd, w);
    if (Status c = file->writeAt(0, hd, kHeader); !c.ok()) return c;
    if (stale) return load();
    if (Status m = mapFor(kHeader + w.slots * slotLen); !m.ok()) return m;
    h = w;
    tail.clear();
    tailLive = 0;
    pendingDeletes.clear();
    return {};
  }

  // The file again without its kept key orders, in place of itself.
  Status rewriteUnindexed() {
    // The slots keep their numbers in the new version, so this object's changes still apply.
    std::vector<char> keepTail;
    keepTail.swap(tail);
    std::unordered_set<std::uint32_t> keepDeletes;
    keepDeletes.swap(pendingDeletes);
    const std::size_t keepTailLive = tailLive;
    tailLive = 0;
    Status e = startVersion(true);
    if (e.ok()) {
      versionBaseKeys = 0;
      versionBaseOrder.clear();
      e = commitVersion(false);
    }
    if (file) {
      tail.swap(keepTail);
      pendingDeletes.swap(keepDeletes);
      tailLive = keepTailLive;
    }
    return e;
  }

  // ---- versions ----

  Status startVersion(bool keep) {
    version = std::make_unique<os::Replacement>();
    versionBuf.clear();
    versionSlots = versionWritten = versionBase = versionBaseLive = 0;
    versionBaseKeys = 0;
    versionBaseOrder.assign(layout.keys.size(), {});
    Status e = version->begin(path, false);
    char hd[kHeader] = {};
    if (e.ok()) e = version->append(std::string_view(hd, kHeader));
    if (e.ok() && keep) {
      // The committed slots as they are (their numbers, and so the kept orders, stay valid), then
      // this object's unwritten ones.
      const std::uint64_t bytes = h.slots * slotLen;
      for (std::uint64_t at = 0; e.ok() && at < bytes; at += kBufferBytes)
        e = version->append(std::string_view(map->data() + kHeader + at, std::min<std::uint64_t>(kBufferBytes, bytes - at)));
      versionSlots = versionWritten = versionBase = h.slots;
      versionBaseLive = h.live;
      for (std::size_t k = 0; e.ok() && k < layout.keys.size(); ++k) {
        if (!((h.flags & kIndexed) && (h.storedKeys >> k & 1u))) continue;
        Index& x = index(static_cast<int>(k));
        auto& o = versionBaseOrder[k];
        o.reserve(versionBaseLive);
        for (std::size_t i = 0; i < x.n; ++i)
          if (isLive(x.at(i))) o.push_back(x.at(i));
        versionBaseKeys |= 1u << k;
      }
    }
    if (!e.ok()) version.reset();
    return e;
  }

  Status versionAdd(std::string_view record) {
    versionBuf.push_back(kLive);
    versionBuf.insert(versionBuf.end(), record.begin(), record.end());
    ++versionSlots;
    return versionBuf.size() >= kBufferBytes ? versionFlush() : Status{};
  }

  Status versionFlush() {
    if (versionBuf.empty()) return {};
    Status e = version->append(std::string_view(versionBuf.data(), versionBuf.size()));
    versionWritten = versionSlots;
    versionBuf.clear();
    return e;
  }

  // Writes the key orders (those that come by merging runs) and the header, and puts the version
  // in place; this object then reads it.
  Status commitVersion(bool orders = true) {
    Status e = versionFlush();
    Header v;
    v.slots = versionSlots;
    v.live = versionBaseLive + (versionSlots - versionBase);
    v.counter = h.counter + 1;
    if (e.ok() && orders && v.slots > 0) {
      std::unique_ptr<os::Mapping> m;
      e = version->file().map(kHeader + v.slots * slotLen, m);
      std::vector<std::uint32_t> order;
      for (std::size_t k = 0; e.ok() && k < layout.keys.size(); ++k) {
        if (versionBase > 0 && !(versionBaseKeys >> k & 1u)) continue;
        const KeyDef& key = layout.keys[k];
        auto cmp = [&](std::uint32_t a, std::uint32_t b) {
          const auto* ra = reinterpret_cast<const unsigned char*>(m->data() + kHeader + std::uint64_t(a) * slotLen + 1);
          const auto* rb = reinterpret_cast<const unsigned char*>(m->data() + kHeader + std::uint64_t(b) * slotLen + 1);
          for (const auto& s : key.segments) {
            int c = cmpSegment(s.kind, ra + s.offset, rb + s.offset, s.length);
            if (c != 0) return c < 0;
          }
          return a < b;
        };
        std::vector<std::uint32_t> added;
        added.reserve(versionSlots - versionBase);
        for (std::uint64_t s = versionBase; s < versionSlots; ++s) added.push_back(static_cast<std::uint32_t>(s));
        if (!sortSlots(added, cmp, true)) continue;  // not in runs: left for readers to build when asked
        static const std::vector<std::uint32_t> none;
        const auto& base = versionBaseOrder.empty() ? none : versionBaseOrder[k];
        order.clear();
        order.resize(base.size() + added.size());
        std::merge(base.begin(), base.end(), added.begin(), added.end(), order.begin(), cmp);
        std::string bytes(order.size() * 4, '\0');
        for (std::size_t i = 0; i < order.size(); ++i) putU32(bytes.data() + 4 * i, order[i]);
        e = version->append(bytes);
        v.storedKeys |= 1u << k;
        order.clear();
      }
      if (v.storedKeys) {
        v.flags |= kIndexed;
        v.indexed = v.live;
      }
    }
    char hd[kHeader];
    header(hd, v);
    if (e.ok()) e = version->file().writeAt(0, hd, kHeader);
    if (e.ok()) e = version->commit();
    version.reset();
    versionBuf.clear();
    versionBaseOrder.clear();
    if (!e.ok()) return e;
    // Tell the objects still on the old file that a new version has the name.
    if (!foreign) {
      Header old = h;
      old.flags |= kSuperseded;
      ++old.counter;
      header(hd, old);
      file->writeAt(0, hd, kHeader);
    }
    foreign = false;
    map.reset();
    file.reset();
    return openFile(false);
  }
};

KeyedFile::KeyedFile(FileLayout layout) : layout_(std::move(layout)) {}

KeyedFile::~KeyedFile() { close(); }

bool KeyedFile::isOpen() const { return impl_ && impl_->file; }

bool KeyedFile::open(const std::string& path, bool create, Hold hold) {
  close();
  error_ = {};
  path_ = path;
  impl_ = std::make_unique<Impl>(layout_, path);
  impl_->hold = hold;
  if (path.empty()) error_ = Status::system(ENOENT, path);
  else error_ = impl_->openFile(create);
  if (!error_.ok()) {
    impl_.reset();
    return false;
  }
  return true;
}

bool KeyedFile::openToReplace(const std::string& path) {
  close();
  error_ = {};
  path_ = path;
  impl_ = std::make_unique<Impl>(layout_, path);
  impl_->hold = Hold::Exclusive;
  impl_->replaceAny = true;
  if (path.empty()) error_ = Status::system(ENOENT, path);
  else error_ = impl_->openFile(true);
  if (!error_.ok()) {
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
  if (!impl_) return true;
  bool ok = true;
  if (impl_->file) {
    impl_->version.reset();
    ok = impl_->writePending(error_);
  }
  impl_.reset();
  return ok;
}

bool KeyedFile::setBuffered(bool on) {
  if (!isOpen()) return true;
  bool ok = on || impl_->writePending(error_);
  impl_->buffered = on;
  return ok;
}

bool KeyedFile::flush() {
  if (!isOpen()) return true;
  if (impl_->version) {
    if (Status e = impl_->versionFlush(); !e.ok()) return impl_->fail(error_, e);
    return true;
  }
  return impl_->writePending(error_);
}

bool KeyedFile::add(std::string_view record) {
  if (record.size() != layout_.recordLength) {
    error_ = Status::failure("registro de " + std::to_string(record.size()) + " bytes para el archivo " +
                                 layout_.kind + " de " + std::to_string(layout_.recordLength),
                             EINVAL);
    return false;
  }
  if (!isOpen()) {
    error_ = Status::failure("el archivo " + layout_.kind + " no está abierto", EBADF);
    return false;
  }
  Impl& f = *impl_;
  if ((f.version ? f.versionSlots : f.slots()) >= UINT32_MAX) {
    error_ = f.failure("el archivo " + layout_.kind + " está lleno", EFBIG);
    return false;
  }
  if (f.version) {
    if (Status e = f.versionAdd(record); !e.ok()) return f.fail(error_, e);
    return true;
  }
  f.tail.push_back(kLive);
  f.tail.insert(f.tail.end(), record.begin(), record.end());
  ++f.tailLive;
  if (!f.buffered || f.tail.size() >= kBufferBytes) return f.writePending(error_);
  return true;
}

std::size_t KeyedFile::records() {
  if (!isOpen()) return 0;
  impl_->refresh(error_);
  return isOpen() ? impl_->live() : 0;
}

bool KeyedFile::empty() {
  if (!isOpen()) {
    error_ = Status::failure("el archivo " + layout_.kind + " no está abierto", EBADF);
    return false;
  }
  if (impl_->version) {
    error_ = impl_->failure("hay una versión nueva en curso", EBUSY);
    return false;
  }
  impl_->tail.clear();
  impl_->tailLive = 0;
  impl_->pendingDeletes.clear();
  Status e = impl_->startVersion(false);
  if (e.ok()) e = impl_->commitVersion();
  if (!e.ok()) return impl_->fail(error_, e);
  impl_->hasCurrent = false;
  impl_->nextSlot = 0;
  return true;
}

bool KeyedFile::beginVersion(bool keep) {
  if (!isOpen()) {
    error_ = Status::failure("el archivo " + layout_.kind + " no está abierto", EBADF);
    return false;
  }
  if (!impl_->writePending(error_)) return false;
  if (Status e = impl_->startVersion(keep); !e.ok()) return impl_->fail(error_, e);
  return true;
}

bool KeyedFile::versionActive() const { return impl_ && impl_->version; }

bool KeyedFile::commitVersion() {
  if (!versionActive()) {
    error_ = Status::failure("no hay una versión nueva del archivo " + layout_.kind, EINVAL);
    return false;
  }
  impl_->tail.clear();
  impl_->tailLive = 0;
  impl_->pendingDeletes.clear();
  Status e = impl_->commitVersion();
  if (!e.ok()) {
    // The old file stands; this object goes on reading it when it still can.
    if (!impl_->file) impl_.reset();
    return impl_ ? impl_->fail(error_, e) : (error_ = e, false);
  }
  return true;
}

void KeyedFile::abandonVersion() {
  if (impl_) impl_->version.reset();
}

void KeyedFile::set(int key) { set(key, {}); }

void KeyedFile::set(int key, std::string_view partial) {
  if (!isOpen()) return;
  Impl& f = *impl_;
  f.refresh(error_);
  if (!f.file) return;
  f.order = (key >= 0 && static_cast<std::size_t>(key) < layout_.keys.size()) ? key : kInsertionOrder;
  f.nextSlot = 0;
  f.probe.assign(partial);
  f.started = false;
  f.posValid = false;
  f.hasCurrent = false;
}

bool KeyedFile::next(std::string_view& record) {
  if (!isOpen()) return false;
  Impl& f = *impl_;
  if (!f.checkSlots(error_)) return false;
  std::size_t slot;
  if (f.order == kInsertionOrder) {
    std::size_t n = f.slots();
    while (f.nextSlot < n && !f.isLive(f.nextSlot)) ++f.nextSlot;
    if (f.nextSlot >= n) return false;
    slot = f.nextSlot++;
  } else {
    Impl::Index& x = f.index(f.order);
    auto reposition = [&] {
      if (!f.started) f.pos = f.lowerBound(f.order, x, f.probe);
      else f.pos = f.lastSlot < f.slots() ? f.upperBound(f.order, x, f.lastSlot) : x.n;
      f.posValid = true;
    };
    if (!f.posValid) reposition();
    while (f.pos < x.n && !f.isLive(x.at(f.pos))) ++f.pos;
    if (f.pos >= x.n) {
      // A record added after the end was reached may sort after the last one returned.
      if (f.slots() == x.covers) return false;
      f.index(f.order);
      reposition();
      while (f.pos < x.n && !f.isLive(x.at(f.pos))) ++f.pos;
      if (f.pos >= x.n) return false;
    }
    slot = x.at(f.pos++);
    f.started = true;
    f.lastSlot = static_cast<std::uint32_t>(slot);
  }
  f.hasCurrent = true;
  f.current = static_cast<std::uint32_t>(slot);
  record = std::string_view(f.slotAt(slot) + 1, layout_.recordLength);
  return true;
}

bool KeyedFile::remove() {
  if (!isOpen()) {
    error_ = Status::failure("el archivo " + layout_.kind + " no está abierto", EBADF);
    return false;
  }
  Impl& f = *impl_;
  if (!f.hasCurrent || !f.isLive(f.current)) {
    error_ = Status::failure("no hay registro actual que borrar en el archivo " + layout_.kind, EINVAL);
    return false;
  }
  std::uint32_t slot = f.current;
  f.hasCurrent = false;
  if (f.live() == 1) {
    // The last one: an empty file, as empty() leaves it; the position is past the end anyway.
    const int order = f.order;
    const bool ok = empty();
    if (isOpen()) {
      impl_->order = order;
      impl_->started = true;
      impl_->posValid = false;
    }
    return ok;
  }
  if (slot < f.h.slots) {
    f.pendingDeletes.insert(slot);
  } else {
    f.tail[(slot - f.h.slots) * f.slotLen] = kDeleted;
    --f.tailLive;
  }
  if (!f.buffered) return f.writePending(error_);
  return true;
}

}  // namespace qx::files
