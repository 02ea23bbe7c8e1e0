#include "qxvrn/consolidation/mek.h"

#include "platform/files/record_fields.h"

namespace qx::vrn {

using files::KeySegment;
using files::SegmentKind;

namespace {
// Offsets and widths.
enum : std::size_t {
  kTipo = 0, kClase = 2, kBanco = 4, kCtaBco = 8, kAno = 23, kMes = 27, kPeriodo = 29,
  kEmpleado = 31, kConcepto = 43, kCantidad = 47, kHoras = 53, kValor = 58, kFLiq = 65,
  kCcosto = 69, kCuenta = 75, kDpto = 88, kMesContable = 91, kTipoC = 93, kTpNoved = 94,
  kNPrestamo = 95,
};
}  // namespace

using files::fitText;

std::string MekRecord::TP_CL() const { return fitText(TIPO, 2) + fitText(CLASE, 2); }
std::string MekRecord::PER_PRO() const { return fitText(ANO, 4) + fitText(MES, 2) + fitText(PERIODO, 2); }
std::string MekRecord::CIA() const { return fitText(EMPLEADO, 12).substr(0, 4); }
std::string MekRecord::RESTO() const { return fitText(EMPLEADO, 12).substr(4); }

std::string MekRecord::pack() const {
  using namespace files;
  std::string b(kLength, ' ');
  char* p = b.data();
  putText(p + kTipo, 2, TIPO);
  putText(p + kClase, 2, CLASE);
  putText(p + kBanco, 4, BANCO);
  putText(p + kCtaBco, 15, CTA_BCO);
  putText(p + kAno, 4, ANO);
  putText(p + kMes, 2, MES);
  putText(p + kPeriodo, 2, PERIODO);
  putText(p + kEmpleado, 12, EMPLEADO);
  putText(p + kConcepto, 4, CONCEPTO);
  putPacked(p + kCantidad, 6, CANTIDAD, "MEK:CANTIDAD");
  putPacked(p + kHoras, 5, HORAS, "MEK:HORAS");
  putPacked(p + kValor, 7, VALOR, "MEK:VALOR");
  putInt32(p + kFLiq, F_LIQ);
  putText(p + kCcosto, 6, CCOSTO);
  putText(p + kCuenta, 13, CUENTA);
  putText(p + kDpto, 3, DPTO);
  putText(p + kMesContable, 2, MES_CONTABLE);
  putText(p + kTipoC, 1, TIPO_C);
  putText(p + kTpNoved, 1, TP_NOVED);
  putText(p + kNPrestamo, 8, N_PRESTAMO);
  return b;
}

MekRecord MekRecord::unpack(std::string_view bytes) {
  using namespace files;
  const char* p = bytes.data();
  MekRecord r;
  r.TIPO = getText(p + kTipo, 2);
  r.CLASE = getText(p + kClase, 2);
  r.BANCO = getText(p + kBanco, 4);
  r.CTA_BCO = getText(p + kCtaBco, 15);
  r.ANO = getText(p + kAno, 4);
  r.MES = getText(p + kMes, 2);
  r.PERIODO = getText(p + kPeriodo, 2);
  r.EMPLEADO = getText(p + kEmpleado, 12);
  r.CONCEPTO = getText(p + kConcepto, 4);
  r.CANTIDAD = getPacked(p + kCantidad, 6);
  r.HORAS = getPacked(p + kHoras, 5);
  r.VALOR = getPacked(p + kValor, 7);
  r.F_LIQ = getInt32(p + kFLiq);
  r.CCOSTO = getText(p + kCcosto, 6);
  r.CUENTA = getText(p + kCuenta, 13);
  r.DPTO = getText(p + kDpto, 3);
  r.MES_CONTABLE = getText(p + kMesContable, 2);
  r.TIPO_C = getText(p + kTipoC, 1);
  r.TP_NOVED = getText(p + kTpNoved, 1);
  r.N_PRESTAMO = getText(p + kNPrestamo, 8);
  return r;
}

const files::FileLayout& MekRecord::layout() {
  static const files::FileLayout l{
      "MEK",
      kLength,
      {
          {"MEK:LLAVE", {{kEmpleado, 12, SegmentKind::Text}, {kConcepto, 4, SegmentKind::Text}}},
          {"MEK:LLAVE1", {{kBanco, 4, SegmentKind::Text}, {kEmpleado, 12, SegmentKind::Text}}},
          {"MEK:LLAVE2",
           {{kEmpleado, 12, SegmentKind::Text},
            {kConcepto, 4, SegmentKind::Text},
            {kNPrestamo, 8, SegmentKind::Text}}},
          {"MEK:LLAVE3",
           {{kTipo, 2, SegmentKind::Text},
            {kClase, 2, SegmentKind::Text},
            {kAno, 4, SegmentKind::Text},
            {kMes, 2, SegmentKind::Text},
            {kPeriodo, 2, SegmentKind::Text}}},
      }};
  return l;
}

}  // namespace qx::vrn
