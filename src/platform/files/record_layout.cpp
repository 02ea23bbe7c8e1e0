/*
 * Turns a record's column list into field offsets, and those into the key segments of the driver's
 * layout. The constructor fixes the offsets once, and layout(), putField and getField work from
 * the resulting definitions, so column order decides the bytes on disk.
 */
#include "platform/files/record_layout.h"

#include <stdexcept>

namespace qx::files {

FieldTable::FieldTable(std::string code, std::initializer_list<Column> fields) : code_(std::move(code)) {
  for (const Column& s : fields) {
    // putInt32 writes four bytes whatever the width says, and more than 9 packed bytes would not
    // fit int64 cents.
    if (s.width == 0 || (s.kind == FieldKind::Int32 && s.width != 4) || (s.kind == FieldKind::Packed && s.width > 9))
      throw std::logic_error("ancho no válido del campo " + code_ + ":" + s.name);
    // length_ is the running end: widths 4, 8 and 7 give offsets 0, 4 and 12, and a 19-byte
    // record.
    fields_.push_back({code_ + ":" + s.name, s.kind, length_, s.width});
    length_ += s.width;
  }
}

FileLayout FieldTable::layout(std::initializer_list<Key> keys) const {
  FileLayout l{code_, length_, {}};
  for (const Key& k : keys) {
    KeyDef def{k.name, {}};
    for (const KeyPart& p : k.parts) {
      const FieldDef& first = (*this)[p.first];
      const FieldDef& last = (*this)[p.last];
      // The segment length below is unsigned, so a reversed group could wrap to a huge value.
      if (p.last < p.first) throw std::logic_error("grupo de campos al revés en la llave " + k.name);
      SegmentKind kind = SegmentKind::Text;
      if (p.first == p.last && first.kind == FieldKind::Packed) kind = SegmentKind::Packed;
      if (p.first == p.last && first.kind == FieldKind::Int32) kind = SegmentKind::Int32;
      def.segments.push_back({first.offset, last.offset + last.width - first.offset, kind});
    }
    l.keys.push_back(std::move(def));
  }
  return l;
}

// The type of v picks the encoding; f.kind is not consulted, so the two must agree.
void putField(char* record, const FieldDef& f, const std::string& v) { putText(record + f.offset, f.width, v); }
void putField(char* record, const FieldDef& f, double v) { putPacked(record + f.offset, f.width, v, f.name); }
void putField(char* record, const FieldDef& f, std::int32_t v) { putInt32(record + f.offset, v); }
void getField(const char* record, const FieldDef& f, std::string& v) { v = getText(record + f.offset, f.width); }
void getField(const char* record, const FieldDef& f, double& v) { v = getPacked(record + f.offset, f.width); }
void getField(const char* record, const FieldDef& f, std::int32_t& v) { v = getInt32(record + f.offset); }

}  // namespace qx::files
