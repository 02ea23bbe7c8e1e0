#include "qxvrn/accounting/enn.h"

#include "platform/files/record_fields.h"

namespace qx::vrn {

using files::SegmentKind;

namespace {
enum : std::size_t {
  kComprobante = 0, kCuenta = 5, kCcosto = 21, kTercero = 27, kTipoTercero = 39, kSemana = 40,
  kFecha = 42, kValor = 46, kAjusteD = 53, kGrupo = 54, kConcepto = 56, kHoras = 60, kEmpleado = 64,
};
}  // namespace

std::string EnnRecord::pack() const {
  using namespace files;
  std::string b(kLength, ' ');
  char* p = b.data();
  putText(p + kComprobante, 5, COMPROBANTE);
  putText(p + kCuenta, 16, CUENTA);
  putText(p + kCcosto, 6, CCOSTO);
  putText(p + kTercero, 12, TERCERO);
  putText(p + kTipoTercero, 1, TIPO_TERCERO);
  putText(p + kSemana, 2, SEMANA);
  putInt32(p + kFecha, FECHA);
  putPacked(p + kValor, 7, VALOR, "ENN:VALOR");
  putText(p + kAjusteD, 1, AJUSTE_D);
  putText(p + kGrupo, 2, GRUPO);
  putText(p + kConcepto, 4, CONCEPTO);
  putPacked(p + kHoras, 4, HORAS, "ENN:HORAS");
  putText(p + kEmpleado, 12, EMPLEADO);
  return b;
}

EnnRecord EnnRecord::unpack(std::string_view bytes) {
  using namespace files;
  const char* p = bytes.data();
  EnnRecord r;
  r.COMPROBANTE = getText(p + kComprobante, 5);
  r.CUENTA = getText(p + kCuenta, 16);
  r.CCOSTO = getText(p + kCcosto, 6);
  r.TERCERO = getText(p + kTercero, 12);
  r.TIPO_TERCERO = getText(p + kTipoTercero, 1);
  r.SEMANA = getText(p + kSemana, 2);
  r.FECHA = getInt32(p + kFecha);
  r.VALOR = getPacked(p + kValor, 7);
  r.AJUSTE_D = getText(p + kAjusteD, 1);
  r.GRUPO = getText(p + kGrupo, 2);
  r.CONCEPTO = getText(p + kConcepto, 4);
  r.HORAS = getPacked(p + kHoras, 4);
  r.EMPLEADO = getText(p + kEmpleado, 12);
  return r;
}

const files::FileLayout& EnnRecord::layout() {
  static const files::FileLayout l{
      "ENN",
      kLength,
      {
          {"ENN:LLAVE",
           {{kComprobante, 5, SegmentKind::Text},
            {kCuenta, 16, SegmentKind::Text},
            {kCcosto, 6, SegmentKind::Text},
            {kTercero, 12, SegmentKind::Text}}},
          {"ENN:LLAVE1",
           {{kComprobante, 5, SegmentKind::Text},
            {kCcosto, 6, SegmentKind::Text},
            {kGrupo, 2, SegmentKind::Text},
            {kConcepto, 4, SegmentKind::Text}}},
      }};
  return l;
}

}  // namespace qx::vrn
