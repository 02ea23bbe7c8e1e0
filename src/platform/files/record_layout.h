// The field table of a work-file record: one list of (name, kind, width) in record order, from
// which the record's members, its field enum, the offsets, pack, unpack and the keys all come.
// A record type writes its list once as a macro and expands it twice:
//
//   #define QXVRN_ANN_FIELDS(F) F(TP_CL, Text, 4) F(PER_PRO, Text, 8) F(VALOR, Packed, 7) ...
//   struct AnnRecord {
//     QX_RECORD_FIELDS(AnnRecord, QXVRN_ANN_FIELDS)   // members, enum class Field, kLength, offsetOf, ...
//     static constexpr const char* kCode = "ANN";
//     static const files::FileLayout& layout();
//   };
//   QX_RECORD_DEFINE(AnnRecord, QXVRN_ANN_FIELDS)  // in the .cpp: fields(), pack(), unpack()
//
// Kinds: Text (std::string member; blank padded, cut on the right), Packed (double member; signed
// packed decimal with two decimals, 2 x width - 1 digits), Int32 (std::int32_t member; a day
// number or other 32-bit integer). The byte conventions are those of record_fields.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/keyed_file.h"
#include "platform/files/record_fields.h"

namespace qx::files {

enum class FieldKind { Text, Packed, Int32 };

// One field of a record: its full name ("MEK:VALOR"), kind, offset and width in bytes.
struct FieldDef {
  std::string name;
  FieldKind kind;
  std::size_t offset;
  std::size_t width;
};

// A key segment named by fields: one field, or a group of consecutive fields taken as one text
// segment (MEK:TP_CL is TIPO through CLASE).
struct KeyPart {
  int first, last;
  KeyPart(int field) : first(field), last(field) {}  // NOLINT: a field is a part
  KeyPart(int from, int to) : first(from), last(to) {}
  template <class E>
  KeyPart(E field) : KeyPart(static_cast<int>(field)) {}  // NOLINT
  template <class E>
  KeyPart(E from, E to) : KeyPart(static_cast<int>(from), static_cast<int>(to)) {}
};

// A record's fields in order, with the offsets worked out from the widths.
class FieldTable {
 public:
  // A field as the record lists it.
  struct Column {
    const char* name;
    FieldKind kind;
    std::size_t width;
  };
  // code: the file's code, the prefix of every field name ("MEK").
  FieldTable(std::string code, std::initializer_list<Column> fields);

  const std::string& code() const { return code_; }
  std::size_t length() const { return length_; }
  std::size_t size() const { return fields_.size(); }
  const FieldDef& operator[](int field) const { return fields_.at(static_cast<std::size_t>(field)); }
  template <class E>
  const FieldDef& operator[](E field) const {
    return (*this)[static_cast<int>(field)];
  }

  // A key of the file: its name and parts in order of significance. A part of one field compares
  // as the field's kind; a group compares bytewise.
  struct Key {
    std::string name;
    std::vector<KeyPart> parts;
  };
  // The driver's layout: kind = code, the record length and the keys.
  FileLayout layout(std::initializer_list<Key> keys) const;

 private:
  std::string code_;
  std::vector<FieldDef> fields_;
  std::size_t length_ = 0;
};

// One field written into / read from a record's bytes. Text cuts and pads; Packed throws
// FieldError (naming the field) when the value does not fit; unpacking a damaged packed field
// throws FieldError.
void putField(char* record, const FieldDef& f, const std::string& v);
void putField(char* record, const FieldDef& f, double v);
void putField(char* record, const FieldDef& f, std::int32_t v);
void getField(const char* record, const FieldDef& f, std::string& v);
void getField(const char* record, const FieldDef& f, double& v);
void getField(const char* record, const FieldDef& f, std::int32_t& v);

template <FieldKind K>
struct FieldMember;
template <>
struct FieldMember<FieldKind::Text> {
  using type = std::string;
};
template <>
struct FieldMember<FieldKind::Packed> {
  using type = double;
};
template <>
struct FieldMember<FieldKind::Int32> {
  using type = std::int32_t;
};

}  // namespace qx::files

#define QX_FIELD_MEMBER_(name, kind, width) \
  ::qx::files::FieldMember<::qx::files::FieldKind::kind>::type name{};
#define QX_FIELD_ENUM_(name, kind, width) name,
#define QX_FIELD_WIDTH_(name, kind, width) width,
#define QX_FIELD_SUM_(name, kind, width) +width
#define QX_FIELD_SPEC_(name, kind, width) {#name, ::qx::files::FieldKind::kind, width},
#define QX_FIELD_PACK_(name, kind, width) ::qx::files::putField(p, t[Field::name], name);
#define QX_FIELD_UNPACK_(name, kind, width) ::qx::files::getField(p, t[Field::name], r.name);

// Inside the record struct: the members, `enum class Field`, kLength, offsetOf(), widthOf(), and
// the declarations of fields(), pack() and unpack().
#define QX_RECORD_FIELDS(REC, LIST)                                                  \
  LIST(QX_FIELD_MEMBER_)                                                          \
  enum class Field : int { LIST(QX_FIELD_ENUM_) };                                \
  static constexpr std::size_t kWidths[] = {LIST(QX_FIELD_WIDTH_)};              \
  static constexpr std::size_t widthOf(Field f) { return kWidths[static_cast<int>(f)]; } \
  static constexpr std::size_t offsetOf(Field f) {                                \
    std::size_t at = 0;                                                           \
    for (int i = 0; i < static_cast<int>(f); ++i) at += kWidths[i];               \
    return at;                                                                    \
  }                                                                               \
  static constexpr std::size_t kFieldCount = sizeof kWidths / sizeof kWidths[0]; \
  static constexpr std::size_t kLength = 0 LIST(QX_FIELD_SUM_);                   \
  static const ::qx::files::FieldTable& fields();                                 \
  /* The record's bytes. Throws files::FieldError when an amount does not fit its field. */ \
  std::string pack() const;                                                       \
  /* REQUIRES: bytes.size() == kLength. Throws files::FieldError on a damaged amount. */ \
  static REC unpack(std::string_view bytes);

// In the record's source file: the definitions of fields(), pack() and unpack().
#define QX_RECORD_DEFINE(REC, LIST)                                                 \
  const ::qx::files::FieldTable& REC::fields() {                                    \
    static const ::qx::files::FieldTable t(REC::kCode, {LIST(QX_FIELD_SPEC_)});     \
    return t;                                                                       \
  }                                                                                 \
  std::string REC::pack() const {                                                   \
    const ::qx::files::FieldTable& t = fields();                                    \
    std::string b(kLength, ' ');                                                    \
    char* p = b.data();                                                             \
    LIST(QX_FIELD_PACK_)                                                            \
    return b;                                                                       \
  }                                                                                 \
  REC REC::unpack(std::string_view bytes) {                                          \
    const ::qx::files::FieldTable& t = fields();                                    \
    const char* p = bytes.data();                                                   \
    REC r;                                                                          \
    LIST(QX_FIELD_UNPACK_)                                                          \
    return r;                                                                       \
  }
