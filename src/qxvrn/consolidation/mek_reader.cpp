/*
 * Adds up MEK amounts for one employee and concept by walking the MEK:LLAVE key. open() must
 * succeed before sum(); each sum() resets and refills the last counted record and the count, which
 * describe only the latest call.
 */
#include "qxvrn/consolidation/mek_reader.h"

#include "platform/core/fatal.h"
#include "platform/core/text.h"
#include "platform/files/record_fields.h"
#include "suite/dictionary/globals.h"

namespace qx::vrn {

namespace {

// MEK:LLAVE is employee and concept, adjacent in the record; MEK:VALOR is packed.
using Field = MekRecord::Field;
constexpr std::size_t kKeyOffset = MekRecord::offsetOf(Field::EMPLEADO);
constexpr std::size_t kEmployeeWidth = MekRecord::widthOf(Field::EMPLEADO);
constexpr std::size_t kConceptWidth = MekRecord::widthOf(Field::CONCEPTO);
static_assert(MekRecord::offsetOf(Field::CONCEPTO) == kKeyOffset + kEmployeeWidth);
constexpr std::size_t kValorOffset = MekRecord::offsetOf(Field::VALOR);
constexpr std::size_t kValorWidth = MekRecord::widthOf(Field::VALOR);

}  // namespace

bool MekReader::open() {
  // Held shared while it is read: a consolidation does not replace it meanwhile.
  if (file_.open(rtrimmed(dict::globals().GLO_MEK.get()), true, files::Hold::Shared)) return true;
  stopOpening(MekRecord::kCode, file_.error());
  return false;
}

// An empty buffer means nothing was counted, and gives a default record.
MekRecord MekReader::lastCounted() const { return last_.empty() ? MekRecord{} : MekRecord::unpack(last_); }

Money MekReader::sum(std::string_view employee, std::string_view conceptCode, double percent) {
  return sum(employee, conceptCode, "+", percent);
}

Money MekReader::sum(std::string_view employee, std::string_view conceptCode, std::string_view sign, double percent,
                     const std::function<bool(const MekRecord&)>& counts) {
  // Any sign other than "+" subtracts: percent 4 with "-" is applied as -4.
  const double signedPercent = sign == "+" ? percent : -percent;
  // Padded to the stored widths, 12 and 4, so the 16 bytes compare equal only on a full match.
  const std::string probe = files::fitText(employee, kEmployeeWidth) + files::fitText(conceptCode, kConceptWidth);
  files::KeyedFile& f = file_.driver();
  f.set(MekFile::LLAVE, probe);
  last_.clear();
  counted_ = 0;
  Money total;
  std::string_view bytes;
  while (f.next(bytes)) {
    // Equal keys are adjacent in key order, so the first different one ends the search.
    if (bytes.substr(kKeyOffset, probe.size()) != probe) break;
    if (counts) {
      rec_ = MekRecord::unpack(bytes);
      // A row refused by the filter is left out of the total, the count and lastCounted().
      if (!counts(rec_)) continue;
    }
    total += Money::share(files::getPackedCents(bytes.data() + kValorOffset, kValorWidth), signedPercent);
    last_.assign(bytes);
    ++counted_;
  }
  return total;
}

}  // namespace qx::vrn
