/*
 * Turns a dictionary record into the fixed-length byte string kept by the change log. The
 * constructor checks the layout against the size once, so of() can write at each position without
 * testing bounds again; it starts from blanks and overlays the fields.
 */
#include "qxvrn/frame/record_image.h"

#include <cstring>
#include <stdexcept>

#include "platform/core/text.h"

namespace qx {
namespace {
// Shifting out the low byte first gives little-endian on any host: 0x0102 in 4 bytes is stored as
// 02 01 00 00.
void putLE(std::string& img, int pos, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) img[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace

RecordImage::RecordImage(int size, std::vector<ImageField> fields) : size_(size), fields_(std::move(fields)) {
  for (const auto& f : fields_) {
    // The extra byte of a text is its terminator: width 10 at position 30 takes bytes 30 to 40 and
    // needs a size of at least 41.
    int w = f.kind == ImageField::Kind::Text ? f.width + 1
            : f.kind == ImageField::Kind::Real ? 8
            : f.kind == ImageField::Kind::Byte ? 1
                                               : 4;
    if (f.position < 0 || f.position + w > size_) throw std::logic_error("image field outside record: " + f.field);
  }
}

std::string RecordImage::of(const dict::Record& rec) const {
  std::string img(size_, ' ');
  for (const auto& f : fields_) {
    const int i = rec.index(f.field);
    switch (f.kind) {
      case ImageField::Kind::Text: {
        // Characters, then the terminator; the rest of the field is zeroed as a cleared text is.
        std::string_view t = rtrim(rec.text(i));
        // The cut keeps the copy below inside the field and leaves at least one zero after it.
        if (t.size() > static_cast<std::size_t>(f.width)) t = t.substr(0, f.width);
        std::memset(&img[f.position], 0, f.width + 1);
        std::memcpy(&img[f.position], t.data(), t.size());
        break;
      }
      case ImageField::Kind::Real: {
        double d = rec.real(i);
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        putLE(img, f.position, bits, 8);
        break;
      }
      case ImageField::Kind::Date:
        putLE(img, f.position, static_cast<std::uint32_t>(rec.date(i)), 4);
        break;
      case ImageField::Kind::Long:
        putLE(img, f.position, static_cast<std::uint32_t>(rec.lng(i)), 4);
        break;
      case ImageField::Kind::Byte:
        img[f.position] = static_cast<char>(rec.flag(i) & 0xFF);
        break;
    }
  }
  return img;
}

}  // namespace qx
