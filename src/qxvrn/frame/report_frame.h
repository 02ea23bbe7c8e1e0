// The report frame every printed report of the module runs through: the progress window
// "Generando Reporte...", the output-device choice, the access check, the run over the report's
// records, the page numbering, the page copies, list file and mail, the ".syt" echo and the
// preview "Vista Previa".
//
// A report gives its procedure name, its layout string and two functions: one that adds its
// own bands to the report (the standard page header is already there), one that reads its records
// and prints each through the ReportOutput:
//
//   ReportDefinition d{"Tvrn:Nen630r", "#REPORT,AT(250,1479,7740,8969),...", describe, records};
//   runReport(d);
//
// Files, all named from QSF:TMPFILE (trimmed) and replaced, never appended to:
//   "Archivo"           TMPFILE.syt, one line per printed detail that gives one
//   "MetaFile", "Email" TMPFILE001.wmf ... (the page pictures, PNG) and TMPFILE.wsy (the layout
//                       string, then the page files); "Email" also TMPFILE.pdf, and mails them
//   "Disco"             the PDF at exactly TMPFILE, when the preview is printed
// The preview's own pages and PDF are in a folder of the run that goes away with the preview.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/report/report.h"

namespace qx::vrn {

class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  // Prints one record's detail band (values in the order of the report's fields) and, for the
  // destination "Archivo", adds fileLine to the ".syt" file (nothing when it is empty). False
  // when the user cancelled: the report is to stop reading.
  virtual bool print(const std::vector<std::string>& values, const std::string& fileLine = {}) = 0;
  // The progress window's thermometer at done of total. False when the user cancelled.
  virtual bool progress(long long done, long long total) = 0;
};

struct ReportDefinition {
  std::string procedure;  // "Tvrn:Nen630r", as access is verified and "Ref. " prints it
  std::string layout;     // the layout string: area, paper and detail height
  // Adds the report's own fields and bands (title and column headings go in the page header below
  // kStandardHeaderHeight).
  std::function<void(report::Report&)> describe;
  // Reads the records and prints them; stops when print() or progress() answers false.
  std::function<void(ReportOutput&)> records;
};

// Height of the standard page header, from the top of the page header band.
inline constexpr int kStandardHeaderHeight = 620;

// Runs the report through the frame. kCompleted when it ran to the preview, kCancelled when the
// device choice or the access check refused it or the user cancelled the run (GLOBALRESPONSE
// holds it too).
std::uint8_t runReport(const ReportDefinition& d);

// The standard page header of the module's reports, in r.pageHeader (placed above the report
// area): company, "Hora :", "Fecha :", "Ref. " with the procedure, the user, "Sistema - Tolbarin",
// "Pagina" with the page of the page count, and the logo (QSF:LOGO when that file exists, else
// the module's).
void standardPageHeader(report::Report& r);

// The module's own logo picture.
std::string moduleLogo();

}  // namespace qx::vrn
