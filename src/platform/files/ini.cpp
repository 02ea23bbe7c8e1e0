#include "platform/files/ini.h"


#include <cerrno>
#include <vector>

#include "platform/core/text.h"
#include "platform/os/env.h"
#include "platform/os/replacement.h"

namespace qx::files {

namespace {

struct Line {
  std::string text;  // without its terminator
  std::string end;   // "\r\n", "\n" or "" (last line without one)
};

std::vector<Line> splitLines(const std::string& data) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t nl = data.find('\n', pos);
    if (nl == std::string::npos) {
      lines.push_back({data.substr(pos), ""});
      break;
    }
    std::size_t end = nl;
    bool cr = end > pos && data[end - 1] == '\r';
    if (cr) --end;
    lines.push_back({data.substr(pos, end - pos), cr ? "\r\n" : "\n"});
    pos = nl + 1;
  }
  return lines;
}

std::string_view stripBom(std::string_view s) {
  if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  return s;
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

std::string_view trimWs(std::string_view s) {
  while (!s.empty() && isBlankOrTab(s.front())) s.remove_prefix(1);
  while (!s.empty() && (isBlankOrTab(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}


// The section named by a "[name]" line, or nullopt when the line is not a heading.
std::optional<std::string_view> heading(std::string_view line) {
  std::string_view t = trimWs(stripBom(line));
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  std::size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trimWs(t.substr(1, close - 1));
}

// Splits an entry line into key and value; false for comments and lines without "=".
bool entry(std::string_view line, std::string_view& key, std::string_view& value) {
  std::string_view t = trimWs(stripBom(line));
  if (t.empty() || t.front() == ';' || t.front() == '#') return false;
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = trimWs(t.substr(0, eq));
  value = trimWs(t.substr(eq + 1));
  return true;
}

// Held while an entry is read, changed and written back, so that two processes changing the file
// at once both get their change in: a lock on the file the name stands for, taken again when the
// writer that went first renamed its new file to the name meanwhile. A missing file is created
// empty to carry the lock (created tells).
Status lockCurrent(const std::string& path, std::unique_ptr<os::File>& held, bool& created) {
  os::Env& env = os::Env::current();
  for (int attempt = 0; attempt < 100; ++attempt) {
    os::FileInfo before, mine, now;
    if (Status e = env.info(path, before); !e.ok()) return e;
    std::unique_ptr<os::File> f;
    if (Status e = env.open(path, {.write = true, .create = true}, f); !e.ok()) return e;
    if (Status e = f->lock(os::LockKind::Exclusive, true); !e.ok()) return e;
    if (Status e = f->info(mine); !e.ok()) return e;
    if (Status e = env.info(path, now); !e.ok()) return e;
    if (now.exists && now.inode == mine.inode && now.device == mine.device) {
      created = !before.exists && mine.size == 0;
      held = std::move(f);
      return {};
    }
  }
  return Status::failure(path + ": el archivo cambia mientras se escribe", EAGAIN);
}

}  // namespace

void IniFile::init(std::string path) {
  std::lock_guard lock(mu_);
  path_ = std::move(path);
}

void IniFile::kill() {
  std::lock_guard lock(mu_);
  path_.clear();
}

std::string IniFile::path() const {
  std::lock_guard lock(mu_);
  return path_;
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const {
  std::string file = path();
  if (file.empty()) return std::nullopt;
  std::string data;
  if (!os::readFile(file, data).ok()) return std::nullopt;
  bool inSection = false;
  for (const Line& l : splitLines(data)) {
    if (auto h = heading(l.text)) {
      // The first section of that name is the one that counts, as a second one is never read.
      if (inSection) return std::nullopt;
      inSection = sameName(*h, section);
      continue;
    }
    std::string_view k, v;
    if (inSection && entry(l.text, k, v) && sameName(k, key)) return std::string(v);
  }
  return std::nullopt;
}

std::string IniFile::get(std::string_view section, std::string_view key, std::string_view def) const {
  auto v = find(section, key);
  return v ? *v : std::string(def);
}

Status IniFile::put(std::string_view section, std::string_view key, std::string_view value) {
  std::lock_guard lock(mu_);
  if (path_.empty()) {
    return Status::failure("archivo de configuración sin nombre", EINVAL);
  }
  auto hasAny = [](std::string_view s, std::string_view chars) {
    return s.find_first_of(chars) != std::string_view::npos;
  };
  if (hasAny(section, "\r\n]") || hasAny(key, "\r\n=") || hasAny(value, "\r\n") ||
      trimWs(section).empty() || trimWs(key).empty()) {
    return Status::failure(path_ + ": sección, entrada o valor no válido", EINVAL);
  }
  bool created = false;
  std::unique_ptr<os::File> held;
  if (Status e = lockCurrent(path_, held, created); !e.ok()) return e;
  Status e = rewrite(section, key, value);
  if (!e.ok() && created) os::Env::current().remove(path_);
  return e;
}

Status IniFile::rewrite(std::string_view section, std::string_view key, std::string_view value) {
  std::string data;
  if (Status e = os::readFile(path_, data); !e.ok() && e.number != ENOENT) return e;
  std::vector<Line> lines = splitLines(data);
  std::string eol = !lines.empty() && lines.front().end == "\r\n" ? "\r\n" : "\n";
  std::string newLine = std::string(key) + "=" + std::string(value);

  // Locate the section and, inside it, the entry or the place after its last non-blank line.
  std::ptrdiff_t sectionAt = -1, entryAt = -1, lastContent = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (auto h = heading(lines[i].text)) {
      if (sectionAt >= 0) break;
      if (sameName(*h, section)) sectionAt = lastContent = static_cast<std::ptrdiff_t>(i);
      continue;
    }
    if (sectionAt < 0) continue;
    std::string_view k, v;
    if (entry(lines[i].text, k, v) && sameName(k, key)) {
      entryAt = static_cast<std::ptrdiff_t>(i);
      break;
    }
    if (!trimWs(lines[i].text).empty()) lastContent = static_cast<std::ptrdiff_t>(i);
  }

  auto ensureEnded = [&](std::size_t i) {
    if (lines[i].end.empty()) lines[i].end = eol;
  };
  if (entryAt >= 0) {
    // Keep the entry's own spelling and layout up to "=".
    std::string& text = lines[entryAt].text;
    text = text.substr(0, text.find('=') + 1) + std::string(value);
  } else if (sectionAt >= 0) {
    ensureEnded(static_cast<std::size_t>(lastContent));
    lines.insert(lines.begin() + lastContent + 1, Line{newLine, eol});
  } else {
    if (!lines.empty()) ensureEnded(lines.size() - 1);
    lines.push_back({"[" + std::string(section) + "]", eol});
    lines.push_back({newLine, eol});
  }

  std::string out;
  for (const Line& l : lines) out += l.text + l.end;

  // Written beside the file and renamed over it, so readers see the old or the new file, never half.
  os::Replacement r;
  Status e = r.begin(path_, false);
  if (e.ok()) e = r.append(out);
  if (e.ok()) e = r.commit();
  return e;
}


}  // namespace qx::files
