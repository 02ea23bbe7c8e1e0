#include "qxvrn/consolidation/ann.h"

#include "platform/files/record_fields.h"

namespace qx::vrn {

using files::SegmentKind;

namespace {
enum : std::size_t {
  kTpCl = 0, kPerPro = 4, kCcosto = 12, kGrupo = 18, kConcepto = 20, kCuenta = 24, kTipoC = 40,
  kValor = 41, kHoras = 48,
};
}  // namespace

std::string AnnRecord::CPTO_CTA() const { return files::fitText(CONCEPTO, 4) + files::fitText(CUENTA, 16); }

std::string AnnRecord::pack() const {
  using namespace files;
  std::string b(kLength, ' ');
  char* p = b.data();
  putText(p + kTpCl, 4, TP_CL);
  putText(p + kPerPro, 8, PER_PRO);
  putText(p + kCcosto, 6, CCOSTO);
  putText(p + kGrupo, 2, GRUPO);
  putText(p + kConcepto, 4, CONCEPTO);
  putText(p + kCuenta, 16, CUENTA);
  putText(p + kTipoC, 1, TIPO_C);
  putPacked(p + kValor, 7, VALOR, "ANN:VALOR");
  putPacked(p + kHoras, 4, HORAS, "ANN:HORAS");
  return b;
}

AnnRecord AnnRecord::unpack(std::string_view bytes) {
  using namespace files;
  const char* p = bytes.data();
  AnnRecord r;
  r.TP_CL = getText(p + kTpCl, 4);
  r.PER_PRO = getText(p + kPerPro, 8);
  r.CCOSTO = getText(p + kCcosto, 6);
  r.GRUPO = getText(p + kGrupo, 2);
  r.CONCEPTO = getText(p + kConcepto, 4);
  r.CUENTA = getText(p + kCuenta, 16);
  r.TIPO_C = getText(p + kTipoC, 1);
  r.VALOR = getPacked(p + kValor, 7);
  r.HORAS = getPacked(p + kHoras, 4);
  return r;
}

const files::FileLayout& AnnRecord::layout() {
  static const files::FileLayout l{
      "ANN",
      kLength,
      {
          {"ANN:LLAVE",
           {{kTpCl, 4, SegmentKind::Text},
            {kPerPro, 8, SegmentKind::Text},
            {kCcosto, 6, SegmentKind::Text},
            {kGrupo, 2, SegmentKind::Text},
            {kConcepto, 4, SegmentKind::Text}}},
          {"ANN:LLAVE1",
           {{kTpCl, 4, SegmentKind::Text},
            {kPerPro, 8, SegmentKind::Text},
            {kGrupo, 2, SegmentKind::Text},
            {kConcepto, 20, SegmentKind::Text}}},  // CPTO_CTA: CONCEPTO and CUENTA
          {"ANN:LLAVE2",
           {{kTpCl, 4, SegmentKind::Text},
            {kGrupo, 2, SegmentKind::Text},
            {kConcepto, 20, SegmentKind::Text}}},
      }};
  return l;
}

}  // namespace qx::vrn
