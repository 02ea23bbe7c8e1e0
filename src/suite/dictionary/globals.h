// The shared globals of the suite (GLO:, QSF:, GLOBALREQUEST, GLOBALRESPONSE, VCRREQUEST) and the
// module-level values several procedures share. One instance for the whole process, shared by all
// threads (it lives in this library so the host, the siblings and the module see the same one).
//
// Members are named as the globals with the colon written as an underscore: GLO:TIPO_NOM is
// globals().GLO_TIPO_NOM. Windows bind controls by name ("?GLO:TIPO_NOM"): findVar() gives the
// same global through a small untyped view.
//
// Text globals hold at most their width in characters (UTF-8), cut on the right when set; trailing
// blanks are not significant (compare with qx::textEq). A single get or set never tears, but there
// is no locking across calls: the procedures that write a global run one at a time.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qx::dict {

enum class VarType { Text, Byte, Short, Long, Real, Date, Time };

// Untyped view of one global, for binding by name.
class Var {
 public:
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
  virtual ~Var() = default;
  // The global's name as written in the suite, e.g. "GLO:TIPO_NOM".
  const std::string& name() const { return name_; }
  VarType type() const { return type_; }
  // Characters for Text; 0 for the others.
  std::size_t width() const { return width_; }
  // Text: the value. Numbers: decimal form ("12", "0.5"). Date/Time: the day / clock number.
  virtual std::string text() const = 0;
  // Text: cut to width. Numbers: parsed (blank is 0); false when not a number (value unchanged).
  virtual bool setText(std::string_view v) = 0;
  // Numbers, dates and times: the value. Text: its number when it reads as one, else 0.
  virtual double number() const = 0;
  // Numbers: stored as the type holds it (bytes and integers truncated toward zero and wrapped as
  // the type does). Text: the number's shortest decimal form.
  virtual void setNumber(double v) = 0;

 protected:
  Var(std::string name, VarType type, std::size_t width);

 private:
  std::string name_;
  VarType type_;
  std::size_t width_;
};

// A text global of fixed maximum width.
class TextVar final : public Var {
 public:
  TextVar(std::string name, std::size_t width);
  TextVar& operator=(std::string_view v) { set(v); return *this; }
  operator std::string() const { return get(); }
  std::string get() const;
  void set(std::string_view v);
  void clear() { set({}); }
  std::string text() const override { return get(); }
  bool setText(std::string_view v) override { set(v); return true; }
  double number() const override;
  void setNumber(double v) override;

 private:
  mutable std::mutex mu_;
  std::string v_;
};

// A numeric global (byte, short, long, real, date as a day number, time as a clock number).
template <class T>
class NumVar final : public Var {
 public:
  NumVar(std::string name, VarType type) : Var(std::move(name), type, 0) {}
  NumVar& operator=(T v) { v_.store(v, std::memory_order_relaxed); return *this; }
  operator T() const { return get(); }
  T get() const { return v_.load(std::memory_order_relaxed); }
  void set(T v) { v_.store(v, std::memory_order_relaxed); }
  std::string text() const override;
  bool setText(std::string_view v) override;
  double number() const override { return static_cast<double>(get()); }
  void setNumber(double v) override;

 private:
  std::atomic<T> v_{};
};

using ByteVar = NumVar<std::uint8_t>;
using ShortVar = NumVar<std::int16_t>;
using LongVar = NumVar<std::int32_t>;
using RealVar = NumVar<double>;

// GLO:QCL: the levels of a cost structure (filled by QXLQ's O_CREARQCL).
struct QclEntry {
  std::string level;        // level name, text 60 (e.g. "Ccosto")
  std::string value;        // text 20
  bool perCompany = false;  // the level's values are kept per company (DTX) rather than common (DTS)
};

// QSP: per-employee loan balance and paid interest (built by the certificates, read by the
// balances report). Unique on the employee.
struct QspEntry {
  std::string employee;  // QSP:EMPLEADO, text 12
  double balance = 0;    // QSP:VLRSLD, whole pesos
  double interest = 0;   // QSP:INTPGD, whole pesos
};

// An in-memory list with its record buffer, as the suite's lists are used.
template <class E>
struct MemList {
  std::vector<E> rows;
  E buffer;
  void clear() { rows.clear(); buffer = E{}; }
};

class Globals {
  // Declared first: every Var member below enrols here as it is constructed.
  struct Registry {
    Registry();
    std::vector<Var*> vars;
  } registry_;

 public:
  Globals();
  Globals(const Globals&) = delete;
  Globals& operator=(const Globals&) = delete;

  // Window protocol: requests 1 insert, 2 change, 3 delete, 4 select, 6 view; responses
  // 1 completed, 2 cancelled.
  ByteVar GLOBALREQUEST{"GLOBALREQUEST", VarType::Byte};
  ByteVar GLOBALRESPONSE{"GLOBALRESPONSE", VarType::Byte};
  LongVar VCRREQUEST{"VCRREQUEST", VarType::Long};

  // Current payroll selection.
  TextVar GLO_TIPO_NOM{"GLO:TIPO_NOM", 4};
  TextVar GLO_CLASE_NOM{"GLO:CLASE_NOM", 4};
  TextVar GLO_ANO{"GLO:ANO", 4};
  TextVar GLO_MES{"GLO:MES", 2};
  TextVar GLO_PRD{"GLO:PRD", 2};
  TextVar GLO_COMPANIA{"GLO:COMPANIA", 20};
  TextVar GLO_CIAUSR{"GLO:CIAUSR", 20};
  TextVar GLO_EMPRESA{"GLO:EMPRESA", 100};
  TextVar GLO_USUARIO{"GLO:USUARIO", 20};
  LongVar GLO_FECHA{"GLO:FECHA", VarType::Date};
  LongVar GLO_HORA{"GLO:HORA", VarType::Time};
  LongVar GLO_TREG{"GLO:TREG", VarType::Long};
  MemList<QclEntry> GLO_QCL;
  TextVar GLO_INDICE{"GLO:INDICE", 20};
  TextVar GLO_DESCPMTO{"GLO:DESCPMTO", 255};
  TextVar GLO_STRING99{"GLO:STRING99", 20};
  TextVar GLO_NMBEMP{"GLO:NMBEMP", 160};
  TextVar GLO_MODULO{"GLO:MODULO", 8};
  TextVar GLO_STRING{"GLO:STRING", 250};
  TextVar GLO_BORRA{"GLO:BORRA", 1};
  TextVar GLO_PATH{"GLO:PATH", 255};
  TextVar GLO_PATHDLL{"GLO:PATHDLL", 255};
  TextVar GLO_TIPOPLT{"GLO:TIPOPLT", 20};

  // Framework state (QSF55).
  TextVar QSF_USUARIO{"QSF:USUARIO", 20};
  TextVar QSF_APLICACION{"QSF:APLICACION", 12};
  TextVar QSF_PROCESO{"QSF:PROCESO", 25};
  TextVar QSF_GRUPO{"QSF:GRUPO", 4};
  ByteVar QSF_A_ADI{"QSF:A_ADI", VarType::Byte};
  ByteVar QSF_A_MOD{"QSF:A_MOD", VarType::Byte};
  ByteVar QSF_A_BOR{"QSF:A_BOR", VarType::Byte};
  ByteVar QSF_A_VERONLY{"QSF:A_VERONLY", VarType::Byte};
  TextVar QSF_CNFOPCION{"QSF:CNFOPCION", 60};
  TextVar QSF_DESTINO{"QSF:DESTINO", 9};
  TextVar QSF_TMPFILE{"QSF:TMPFILE", 60};
  ShortVar QSF_NCOPIAS{"QSF:NCOPIAS", VarType::Short};
  ByteVar QSF_LANDSCAPE{"QSF:LANDSCAPE", VarType::Byte};
  TextVar QSF_TYPEFACE{"QSF:TYPEFACE", 20};
  LongVar QSF_FONTSIZE{"QSF:FONTSIZE", VarType::Long};
  LongVar QSF_FONTCOLOR{"QSF:FONTCOLOR", VarType::Long};
  LongVar QSF_FONTSTYLE{"QSF:FONTSTYLE", VarType::Long};
  ByteVar QSF_SLCFONT{"QSF:SLCFONT", VarType::Byte};
  TextVar QSF_LOGO{"QSF:LOGO", 255};
  TextVar QSF_GENPRINT{"QSF:GENPRINT", 31};
  TextVar QSF_SAVPRINTER{"QSF:SAVPRINTER", 30};
  TextVar QSF_COMPANIA{"QSF:COMPANIA", 20};
  TextVar QSF_PROCESO_WEB{"QSF:PROCESO_WEB", 255};

  // Module-level values.
  TextVar GLO_ANN{"GLO:ANN", 60};
  TextVar GLO_MEK{"GLO:MEK", 60};
  TextVar GLO_ENN{"GLO:ENN", 60};
  TextVar GLO_DESC{"GLO:DESC", 60};
  TextVar GLO_ANO_M{"GLO:ANO_M", 6};
  TextVar GLO_MES_M{"GLO:MES_M", 2};
  LongVar GLO_F_PERIODO{"GLO:F_PERIODO", VarType::Date};
  TextVar GLO_IMP_TXT{"GLO:IMP_TXT", 60};
  TextVar GLO_NRO_INI{"GLO:NRO_INI", 12};
  TextVar GLO_NRO_FINAL{"GLO:NRO_FINAL", 12};
  // Period range (accounting menu and accumulated cost-centre report).
  TextVar GLO_ANO_D{"GLO:ANO_D", 4};
  TextVar GLO_MES_D{"GLO:MES_D", 2};
  TextVar GLO_PRD_D{"GLO:PRD_D", 2};
  TextVar GLO_ANO_H{"GLO:ANO_H", 4};
  TextVar GLO_MES_H{"GLO:MES_H", 2};
  TextVar GLO_PRD_H{"GLO:PRD_H", 2};
  TextVar GLO_CCO_D{"GLO:CCO_D", 6};
  TextVar GLO_CCO_H{"GLO:CCO_H", 6};
  // Accounting generation (benefits factors in percent) and voucher report.
  RealVar GLO_FCTPRS{"GLO:FCTPRS", VarType::Real};
  RealVar GLO_FCTPRSITG{"GLO:FCTPRSITG", VarType::Real};
  TextVar GLO_NROCMP{"GLO:NROCMP", 6};
  // Loan class and date range (certificates and balances).
  TextVar GLO_CLASE_INI{"GLO:CLASE_INI", 4};
  TextVar GLO_CLASE_FNL{"GLO:CLASE_FNL", 4};
  LongVar GLO_FCHINI{"GLO:FCHINI", VarType::Date};
  LongVar GLO_FCHFNL{"GLO:FCHFNL", VarType::Date};
  ByteVar GLO_EJC_DLL{"GLO:EJC_DLL", VarType::Byte};  // certificates through the library
  TextVar GLO_IDFDCT{"GLO:IDFDCT", 5};                // template code
  ByteVar GLO_INFSLD{"GLO:INFSLD", VarType::Byte};    // "Solo Préstamos con Saldo"
  TextVar GLO_DSCCLR{"GLO:DSCCLR", 40};               // declaring party
  TextVar GLO_NITDCL{"GLO:NITDCL", 15};               // its tax identifier
  TextVar GLO_NOMBRE{"GLO:NOMBRE", 25};
  // Values without a suite name.
  TextVar areaFilter{"areaFilter", 6};         // maintenance cost-centre area, from GLO:STRING99
  TextVar textOutputFile{"textOutputFile", 80};  // report text, list and page files
  TextVar importFile{"importFile", 255};       // loan file being imported
  TextVar unattendedRun{"unattendedRun", 40};  // the unattended run its RRU rows belong to
  TextVar transferMode{"transferMode", 20};    // loan transfer: "S" a range, "N" one loan
  TextVar printerName{"printerName", 30};      // the printer reports go to (device window)
  MemList<QspEntry> QSP;

  // The named global (case-insensitive; a leading "?" as in a control name is ignored);
  // nullptr when there is none.
  Var* find(std::string_view name) const;
  // Every global above except the lists, in declaration order.
  const std::vector<Var*>& all() const { return registry_.vars; }

};

// The one instance.
Globals& globals();
// Shorthand for globals().find(name).
Var* findVar(std::string_view name);

}  // namespace qx::dict
