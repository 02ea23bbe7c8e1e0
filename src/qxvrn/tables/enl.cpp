/*
 * Gives access to the link parameters and lays their fields out at fixed positions for the record
 * image.
 */
#include "qxvrn/tables/enl.h"

namespace qx::vrn {

bool loadLinkParameters() { return dict::table("ENL").loadFirst(); }

const RecordImage& enlImage() {
  using K = ImageField::Kind;
  // Built once, on the first call, and then shared. Text fields give start and length, the others
  // only a start: ARH_CONT fills 17 to 76 and FACTOR starts at 78, so 77 stays blank.
  static const RecordImage image(kEnlRecordSize, {
      {"ARH_CONT", K::Text, 17, 60},
      {"FACTOR", K::Real, 78},
      {"FACTOR_SI", K::Real, 86},
      {"REL_SINDICAL", K::Text, 94, 20},
      {"ARH_MTO", K::Text, 115, 60},
      {"AGRUP_MTO", K::Text, 176, 4},
      {"AGRUP_MTO_AJ", K::Text, 181, 4},
      {"ARH_MUTRA", K::Text, 186, 60},
      {"AGRUP_MUTRA", K::Text, 247, 4},
      {"ARH_VIV", K::Text, 410, 60},
      {"AGRUP_VIV", K::Text, 471, 4},
      {"AGRUP_VIV_CE", K::Text, 476, 4},
      {"AGRUP_VIV_ES", K::Text, 481, 4},
      {"ARH_PRE", K::Text, 486, 60},
      {"AGRUP_PRE", K::Text, 547, 4},
      {"ARH_SAL", K::Text, 552, 60},
      {"AGRUP_SAL", K::Text, 613, 4},
      {"ARH_COOP", K::Text, 618, 60},
      {"AGRUP_COOP", K::Text, 679, 4},
      {"ARH_EMP", K::Text, 750, 60},
      {"F_CAMB_REG", K::Date, 821},
      {"AGRUP_AJUSTE", K::Text, 825, 4},
  });
  return image;
}

}  // namespace qx::vrn
