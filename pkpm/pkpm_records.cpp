/*
 * Defines how each record of the export becomes a table row and writes the whole set to an SQLite
 * file. A record lists its columns and values in a TInsertRow, and its key text tells whether two
 * records count as the same. TInsertWriter prepares one statement from the first row it gets and
 * binds later rows to it, storing reals as their six-decimal text would be stored.
 * WritePkpmDatabase runs the sets through one transaction on an in-memory copy and saves that to
 * the target last.
 */
#include "pkpm/pkpm_records.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "host/adsdef.h"
#include "win/format.h"
#include "win/number_formats.h"
#include "win/wstr.h"

using namespace PKRECORD;

TPkpmCounters g_pkpmCounters;

namespace {
// Arguments pass unchecked through varargs: strings must come as GetString() and 64-bit numbers as
// long long, which is what Trunc and I64 are for.
CString Fmt(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring text = win::VFormat(format, args);
  va_end(args);
  return CString(std::move(text));
}
// Truncated toward zero; beyond the 64-bit range (or NaN) held at its limits.
long long Trunc(double value) {
  // Only a NaN differs from itself; it gives 0.
  if (!(value == value)) return 0;
  // The bounds lie just inside the 64-bit range, which ends near 9.22e18, because casting a double
  // beyond it is undefined. In between, 200.9 gives 200.
  if (value >= 9.2e18) return INT64_MAX;
  if (value <= -9.2e18) return INT64_MIN;
  return static_cast<long long>(value);
}
// int64_t can be a different type from long long, and a format argument has to match exactly.
long long I64(int64_t value) { return static_cast<long long>(value); }
}  // namespace

// ---- inserts ----

// Inserts format many numbers: straight to characters, as "%I64d" writes
// them.
template <class... Args>
CString ToChars(Args... args) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, args...);
  if (result.ec != std::errc()) return CString();
  std::wstring text(buffer, result.ptr);
  return CString(std::move(text));
}

// The order of these calls is the order of the columns and of the bound values. Only the pointer
// to the column name is kept, so the name must outlive the row.
TInsertRow& TInsertRow::Int(const wchar_t* column, int64_t value) {
  columns.emplace_back(column, value);
  return *this;
}
TInsertRow& TInsertRow::Real(const wchar_t* column, double value) {
  // Such a row is not written.
  if (!std::isfinite(value)) finite = false;
  columns.emplace_back(column, value);
  return *this;
}
TInsertRow& TInsertRow::Text(const wchar_t* column, const CString& value) {
  columns.emplace_back(column, value);
  return *this;
}
TInsertRow& TInsertRow::Point(const wchar_t* prefix, const TADSGePoint3d& p) {
  // The column names live as long as the row: they are static texts. The
  // few prefixes of a table come again each row: found by their address,
  // their text checked.
  struct Names {
    CString x, y, z;
  };
  // Rows and the recent list point into these entries, so none may be removed or changed while the
  // program runs. A map leaves its entries in place as it grows.
  static std::map<CString, Names> names;
  struct Recent {
    const wchar_t* prefix = nullptr;
    const Names* names = nullptr;
  };
  // Eight slots for each thread, refilled in turn, spare the usual row the text lookup in the map.
  static thread_local Recent recent[8];
  static thread_local size_t nextRecent = 0;
  const Names* n = nullptr;
  for (const Recent& r : recent)
    if (r.prefix == prefix) {
      // The name is the prefix and one letter.
      const size_t length = static_cast<size_t>(r.names->x.GetLength()) - 1;
      // One address may hold another text later, so the text is compared as well. For "BasePointX"
      // the length is 9: nine characters must agree and the prefix must end there, so a longer
      // prefix with the same start does not match.
      if (std::wcsncmp(r.names->x.GetString(), prefix, length) == 0 && prefix[length] == L'\0') n = r.names;
      break;
    }
  if (!n) {
    auto it = names.find(prefix);
    if (it == names.end())
      it = names.emplace(prefix, Names{CString(prefix) + L"X", CString(prefix) + L"Y", CString(prefix) + L"Z"}).first;
    n = &it->second;
    recent[nextRecent++ % 8] = {prefix, n};
  }
  Real(n->x, p.x);
  Real(n->y, p.y);
  return Real(n->z, p.z);
}

// Table PBStorey with the columns ID and Name gives "insert into [PBStorey] ([ID],[Name]) values
// (?,?);". Values are bound separately, so quotes in a name cannot change the statement.
CString TInsertRow::Statement() const {
  CString text = CString(L"insert into [") + table + L"] (";
  CString marks;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) {
      text += L",";
      marks += L",";
    }
    text += CString(L"[") + columns[i].first + L"]";
    marks += L"?";
  }
  return text + L") values (" + marks + L");";
}

CString PKRECORD::InsertValueText(const TInsertValue& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return ToChars(static_cast<long long>(*i));
  // printf's spelling of the values that have no digits.
  if (const auto* r = std::get_if<double>(&value)) return win::RealText(*r, win::kPkpmColumn);
  return std::get<CString>(value);
}

// In the order of the question marks in Statement, which the binding by position relies on.
std::vector<CString> TInsertRow::Values() const {
  std::vector<CString> values;
  values.reserve(columns.size());
  for (const auto& c : columns) values.push_back(InsertValueText(c.second));
  return values;
}

// Finds the double that reading back the six-decimal text of value would give, without making the
// text: 0.1234567 gives 0.123457. It answers false when whole-number arithmetic cannot settle the
// result, and the caller then has to bind the text itself.
bool PKRECORD::Fixed6StoredDouble(double value, double& stored) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // The sign is dropped here and put back by copysign on each path that returns a rounded value.
  const uint64_t magnitude = bits & 0x7fffffffffffffffu;
  constexpr uint64_t kMantissa = (uint64_t(1) << 52) - 1;
  // From 2^33 on (and for what has no digits) the text has more digits than
  // the reader weighs exactly.
  if (magnitude >= 0x4200000000000000u) return false;
  const int biased = static_cast<int>(magnitude >> 52);
  if (biased == 0) {  // zero or below the normal range: "0.000000" or "-0.000000"
    stored = std::copysign(0.0, value);
    return true;
  }
  // |value| = m / 2^k exactly, k at least 20 here.
  const uint64_t m = (magnitude & kMantissa) | (uint64_t(1) << 52);
  const int k = 1075 - biased;
  // For 3.0, k is 51 and the low 51 bits of m are zero, so the number is whole. From k = 53 on the
  // value is below 1 and cannot be whole, and the limit also keeps the shift under 64 bits.
  if (k < 53 && (m & ((uint64_t(1) << k) - 1)) == 0) {  // "N.000000": read back exactly
    stored = value;
    return true;
  }
  // The text's digits: n = |value| * 10^6 rounded to the nearest whole number.
  uint64_t n = 0;
  if (k < 75) {  // below that |value| * 10^6 < 1/2
    // m is below 2^53 and a million below 2^20, so the product stays under 2^73: too wide for 64
    // bits, exact in 128.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * 1000000u;
    const unsigned __int128 one = 1, half = one << (k - 1), rest = scaled & ((one << k) - 1);
    // 1/128 is such a case: a million times 0.0078125 is 7812.5.
    if (rest == half) return false;  // a tie: the text's rounding decides
    n = static_cast<uint64_t>(scaled >> k) + (rest > half ? 1 : 0);
  }
  // Anything below half a millionth ends here: -0.0000004 becomes -0.0, as "-0.000000" would read.
  if (n == 0) {
    stored = std::copysign(0.0, value);
    return true;
  }
  // n < 2^53: n and 10^6 are exact, so q is n / 10^6 correctly rounded, as
  // the reader finds it unless the exact quotient lies within the reader's
  // own rounding of the midpoint between two doubles (it may divide in a
  // wider type first).
  const double q = static_cast<double>(n) / 1e6;
  uint64_t qbits = 0;
  std::memcpy(&qbits, &q, sizeof qbits);
  const uint64_t mq = (qbits & kMantissa) | (uint64_t(1) << 52);
  const int kq = 1075 - static_cast<int>(qbits >> 52);  // q = mq / 2^kq, kq from 20 to 72
  // (n / 10^6 - q) in millionths of q's last place, exactly; its midpoints
  // are at +-500000 (-250000 below a power of two).
  const __int128 d = (static_cast<__int128>(n) << kq) - static_cast<__int128>(mq) * 1000000;
  // Just below a power of two the doubles lie twice as close together, so the midpoint on that
  // side is only half as far away.
  const __int128 half = d < 0 && mq == (uint64_t(1) << 52) ? 250000 : 500000;
  const __int128 off = (d < 0 ? -d : d) - half;
  // This comes to roughly 1000 to 2000 units against a midpoint at 500000, so few values are
  // turned away.
  const __int128 tolerance = ((static_cast<unsigned __int128>(mq) * 1000000u) >> 62) + 1;  // 2^-62 of the quotient
  if (off <= tolerance && off >= -tolerance) return false;
  stored = std::copysign(q, value);
  return true;
}

void TInsertWriter::Prepare(const TInsertRow& row) {
  // Set before anything can fail, so a table that cannot be prepared is tried once and not again
  // for every row.
  m_tried = true;
  m_table = row.table;
  m_tablePointer = row.table;
  m_columns.clear();
  m_pointers.clear();
  for (const auto& column : row.columns) {
    m_columns.emplace_back(column.first);
    // The addresses are kept beside the copied texts so that SameColumns can usually compare
    // pointers alone.
    m_pointers.push_back(column.first);
  }
  // Values are bound by position, so a statement with another number of parameters than the row
  // has columns is dropped.
  if (!m_server.PrepareStatement(row.Statement(), m_statement) ||
      m_statement.GetParameterCount() != static_cast<int>(row.columns.size())) {
    m_statement.Finalize();
    return;
  }
  // The declared types of the table's columns, by the rules sqlite3 gives
  // them affinities.
  CUIIValueTable declared;
  m_server.GetSelData(L"select name, type from pragma_table_info(?);", declared, {CString(row.table)});
  m_affinities.clear();
  for (const auto& column : row.columns) {
    Affinity affinity = Affinity::kBlob;  // a column not found gets the texts, as it always did
    for (int r = 0; r < declared.GetRowCount(); ++r) {
      // SQLite ignores case in column names, so the declared name may be spelled differently from
      // the record's.
      if (declared.GetValue(r, 0).CompareNoCase(column.first) != 0) continue;
      // Compared without regard to ASCII case only, as sqlite3 does.
      std::wstring type = declared.GetValue(r, 1).GetString();
      for (wchar_t& ch : type)
        if (ch >= L'a' && ch <= L'z') ch = static_cast<wchar_t>(ch - L'a' + L'A');
      affinity = Affinity::kNumeric;
      auto has = [&](const wchar_t* part) { return type.find(part) != std::wstring::npos; };
      // The order of the tests matters: "FLOATING POINT" contains INT and so counts as integer. A
      // type that matches none of them, such as DECIMAL(10,2), stays numeric.
      if (has(L"INT"))
        affinity = Affinity::kInteger;
      else if (has(L"CHAR") || has(L"CLOB") || has(L"TEXT"))
        affinity = Affinity::kText;
      else if (has(L"BLOB") || type.empty())
        affinity = Affinity::kBlob;
      else if (has(L"REAL") || has(L"FLOA") || has(L"DOUB"))
        affinity = Affinity::kReal;
      break;
    }
    m_affinities.push_back(affinity);
  }
  // One buffer for each parameter: the texts are bound by reference and must stay in place until
  // the statement has run.
  m_texts.assign(row.columns.size(), std::string());
}

// Binds a number directly only where the column would end up holding the same as if it had been
// given the text; otherwise it sends the text and lets SQLite convert it.
bool TInsertWriter::Bind(int parameter, const TInsertValue& value, Affinity affinity) {
  // Parameters count from 1, the buffers from 0.
  std::string& text = m_texts[static_cast<size_t>(parameter - 1)];
  if (const auto* i = std::get_if<int64_t>(&value)) {
    // A column without affinity would keep the digits as a text.
    if (affinity != Affinity::kBlob) return m_statement.BindInt64(parameter, *i);
  } else if (const auto* r = std::get_if<double>(&value)) {
    double stored = 0.0;
    // Text and blob columns would keep the digits as written, so they need the text. The same path
    // serves reals whose result Fixed6StoredDouble leaves open.
    if (affinity != Affinity::kBlob && affinity != Affinity::kText && Fixed6StoredDouble(*r, stored))
      return m_statement.BindDouble(parameter, stored);
  }
  if (const auto* t = std::get_if<CString>(&value))
    text = win::Utf8FromWide(std::wstring_view(t->GetString(), static_cast<size_t>(t->GetLength())));
  else
    text = win::Utf8FromWide(InsertValueText(value).GetString());
  return m_statement.BindTextRef(parameter, text);
}

// Equal addresses settle most comparisons; the text decides only when they differ, as equal
// literals need not share one address. The same columns in another order do not match, because
// binding goes by position.
bool TInsertWriter::SameColumns(const TInsertRow& row) const {
  if (row.columns.size() != m_columns.size()) return false;
  if (row.table != m_tablePointer && m_table.Compare(row.table) != 0) return false;
  for (size_t c = 0; c < m_columns.size(); ++c)
    if (row.columns[c].first != m_pointers[c] && m_columns[c].Compare(row.columns[c].first) != 0) return false;
  return true;
}

bool TInsertWriter::Insert(const TInsertRow& row) {
  if (!m_tried) Prepare(row);
  // A row of other columns runs its own statement with its values as texts.
  if (!SameColumns(row)) return m_server.ExecuteSQL(row.Statement(), row.Values()) != 0;
  // After a failed Prepare there is no statement, so each row of this shape is refused here and
  // false is returned.
  if (!m_statement.IsPrepared() || row.columns.size() != m_affinities.size()) return false;
  for (size_t c = 0; c < row.columns.size(); ++c)
    if (!Bind(static_cast<int>(c + 1), row.columns[c].second, m_affinities[c])) return false;
  return m_statement.Execute() != 0;
}

// The low 32 bits of the object's ID in upper-case hex without leading zeros: 0x2A gives "2A".
CString STBaseRecord::SourceKey() const { return Fmt(L"%X", static_cast<unsigned>(SourceId.value() & 0xffffffffu)); }

// Keys compare as text, not as numbers: "10" comes before "9".
bool CompareRecordKeys(const STBaseRecord& a, const STBaseRecord& b) { return a.GetKey().Compare(b.GetKey()) < 0; }

// ---- keys and columns, table by table ----

CString STWallTypeRecord::GetKey() const {
  // The thickness is cut to a whole number: 200.2 and 200.9 share one type when name and material
  // agree. The ID is left out, so a type can be looked up before it has one.
  return Fmt(L"%s-%I64d-%I64d", Name.GetString(), Trunc(Thickness), I64(PBMaterialsID));
}
TInsertRow STWallTypeRecord::GetInsertRow() const {
  TInsertRow r{L"PBWallType"};
  r.Int(L"ID", ID).Text(L"Name", Name).Real(L"Thickness", Thickness).Int(L"PBMaterialsID", PBMaterialsID);
  return r;
}

CString STMatrialRecord::GetKey() const { return Name + L"-" + OmiClassCode; }
TInsertRow STMatrialRecord::GetInsertRow() const {
  TInsertRow r{L"PBMaterials"};
  r.Int(L"ID", ID).Text(L"Name", Name).Text(L"OmiClassCode", OmiClassCode);
  return r;
}

CString STProfileRecord::GetKey() const {
  // The outline text is part of the key but the base point is not: profiles that differ only in
  // base point count as one.
  return Name + L"-" + GeometryType + L"-" + ParameterText + L"-" + RelComponentType;
}
TInsertRow STProfileRecord::GetInsertRow() const {
  TInsertRow r{L"PBProfile"};
  r.Int(L"ID", ID).Text(L"Name", Name).Point(L"BasePoint", BasePoint).Text(L"GeometryType", GeometryType);
  r.Text(L"Parameter", Parameter).Int(L"ParameterCount", ParameterCount).Text(L"ParameterText", ParameterText);
  r.Text(L"RelComponentType", RelComponentType);
  return r;
}

CString STProfiledTypeRecord::GetKey() const {
  return Fmt(L"%s-%I64d-%I64d", Name.GetString(), I64(PBProfileID), I64(PBMaterialsID));
}
TInsertRow STProfiledTypeRecord::GetInsertRow() const {
  // Table() supplies the table name, so one key and one list of columns serve the types made of a
  // profile and a material.
  TInsertRow r{Table()};
  r.Int(L"ID", ID).Text(L"Name", Name).Int(L"PBProfileID", PBProfileID).Int(L"PBMaterialsID", PBMaterialsID);
  return r;
}

CString STSlabTypeRecord::GetKey() const {
  // The thickness counts in the key although the row has no column for it, so slabs of different
  // thickness still get separate types.
  return Fmt(L"%s-%I64d-%I64d", Name.GetString(), Trunc(Thickness), I64(PBMaterialsID));
}
TInsertRow STSlabTypeRecord::GetInsertRow() const {
  TInsertRow r{L"PBSlabType"};
  r.Int(L"ID", ID).Text(L"Name", Name).Int(L"PBMaterialsID", PBMaterialsID);
  return r;
}

TInsertRow STColumnRecord::GetInsertRow() const {
  TInsertRow r{L"PBColumn"};
  r.Int(L"ID", ID).Int(L"IsArc", IsArc).Int(L"PBColumnTypeID", PBColumnTypeID).Int(L"PBStoreyID", PBStoreyID);
  r.Int(L"PBStdStoreyID", PBStdStoreyID).Point(L"StartPoint", StartPoint).Point(L"EndPoint", EndPoint);
  r.Point(L"MiddlePoint", MiddlePoint).Real(L"Rotate", Rotate);
  return r;
}

CString STStoreyRecord::GetKey() const { return Name + L"-" + Num; }
TInsertRow STStoreyRecord::GetInsertRow() const {
  TInsertRow r{L"PBStorey"};
  r.Int(L"ID", ID).Text(L"Name", Name).Int(L"PBStdStoreyID", PBStdStoreyID).Int(L"PBStoreyListID", PBStoreyListID);
  r.Real(L"Elevation", Elevation).Real(L"Height", Height).Text(L"Num", Num);
  return r;
}

TInsertRow STWallRecord::GetInsertRow() const {
  TInsertRow r{L"PBWall"};
  r.Int(L"ID", ID).Int(L"IsArc", IsArc).Text(L"Name", Name).Int(L"PBWallTypeID", PBWallTypeID);
  r.Int(L"PBStoreyID", PBStoreyID).Int(L"PBStdStoreyID", PBStdStoreyID).Point(L"StartPoint", StartPoint);
  r.Point(L"EndPoint", EndPoint).Point(L"MiddlePoint", MiddlePoint).Real(L"Height", Height);
  r.Real(L"SlantAngle", SlantAngle).Int(L"IsFireWall", IsFireWall).Real(L"Offset", Offset);
  return r;
}

namespace {
// Doors and windows: the same columns around their type column.
TInsertRow HostedRow(const STHostedRecord& h, const wchar_t* table, const wchar_t* typeColumn, int64_t typeId) {
  // The type column takes the place where door and window rows differ; the rest comes from the
  // shared base record.
  TInsertRow r{table};
  r.Int(L"ID", h.ID).Text(L"Name", h.Name).Int(typeColumn, typeId).Int(L"PBStoreyID", h.PBStoreyID);
  r.Int(L"PBStdStoreyID", h.PBStdStoreyID).Text(L"PBHostClass", h.PBHostClass).Int(L"PBHostID", h.PBHostID);
  r.Point(L"BasePoint", h.BasePoint).Point(L"Direct", h.Direct).Point(L"Vertext", h.Vertext);
  return r;
}
}  // namespace

TInsertRow STWindowRecord::GetInsertRow() const {
  return HostedRow(*this, L"PBWindow", L"PBWindowTypeID", PBWindowTypeID);
}
TInsertRow STDoorRecord::GetInsertRow() const { return HostedRow(*this, L"PBDoor", L"PBDoorTypeID", PBDoorTypeID); }

TInsertRow STHoldRecord::GetInsertRow() const {
  TInsertRow r{L"PBOpening"};
  // Names its profile directly where doors and windows name a type, and adds the depth; the host
  // and placement columns are the same as theirs.
  r.Int(L"ID", ID).Text(L"Name", Name).Int(L"PBProfileID", PBProfileID).Int(L"PBStoreyID", PBStoreyID);
  r.Int(L"PBStdStoreyID", PBStdStoreyID).Text(L"PBHostClass", PBHostClass).Int(L"PBHostID", PBHostID);
  r.Real(L"Depth", Depth).Point(L"BasePoint", BasePoint).Point(L"Direct", Direct).Point(L"Vertext", Vertext);
  return r;
}

TInsertRow STSlabRecord::GetInsertRow() const {
  TInsertRow r{L"PBSlab"};
  r.Int(L"ID", ID).Text(L"Name", Name).Int(L"PBSlabTypeID", PBSlabTypeID).Int(L"PBStoreyID", PBStoreyID);
  r.Int(L"PBStdStoreyID", PBStdStoreyID).Point(L"Direct", Direct).Int(L"CurveBorderCount", CurveBorderCount);
  r.Text(L"CurveBorder", CString()).Text(L"CurveBorderText", CurveBorderText);
  return r;
}

TInsertRow STRoofRecord::GetInsertRow() const {
  TInsertRow r{L"PBRoof"};
  r.Int(L"ID", ID).Real(L"Thickness", Thickness).Int(L"PBMaterialsID", PBMaterialsID).Int(L"PBStoreyID", PBStoreyID);
  r.Int(L"PBStdStoreyID", PBStdStoreyID).Int(L"CurveBorderCount", CurveBorderCount).Text(L"CurveBorder", CString());
  r.Text(L"CurveBorderText", CurveBorderText).Int(L"IsFlat", IsFlat).Real(L"BorderAngle", BorderAngle);
  return r;
}

TInsertRow STStairRecord::GetInsertRow() const {
  TInsertRow r{L"PBStair"};
  // No storey column is written: the import finds the storey from the Z of the base point, which
  // therefore has to be an absolute height.
  r.Int(L"ID", ID).Real(L"Thickness", Thickness).Point(L"BasePoint", BasePoint).Point(L"Direct", Direct);
  r.Real(L"Width", Width).Real(L"Length", Length).Real(L"Height", Height).Int(L"StepNum", StepNum);
  return r;
}

TInsertRow STRailingRecord::GetInsertRow() const {
  TInsertRow r{L"PBRailing"};
  r.Int(L"ID", ID).Int(L"PBStoreyID", PBStoreyID).Int(L"PBStdStoreyID", PBStdStoreyID);
  r.Int(L"PBStandProfileID", PBStandProfileID).Int(L"PBHandProfileID", PBHandProfileID).Text(L"Name", Name);
  r.Int(L"CurveCount", CurveCount).Text(L"CurveText", CurveText).Real(L"Height", Height);
  r.Real(L"HeightInterval", HeightInterval).Real(L"WidthInterval", WidthInterval);
  return r;
}

TInsertRow STRoomRecord::GetInsertRow() const {
  TInsertRow r{L"PBRoom"};
  r.Int(L"ID", ID).Text(L"Name", Name).Int(L"PBStoreyID", PBStoreyID).Int(L"PBStdStoreyID", PBStdStoreyID);
  r.Int(L"CurveBorderCount", CurveBorderCount).Text(L"CurveBorder", CString()).Text(L"CurveBorderText", CurveBorderText);
  return r;
}

TInsertRow STCurtainWallRecord::GetInsertRow() const {
  TInsertRow r{L"PBCurtainWall"};
  r.Int(L"ID", ID).Int(L"IsArc", IsArc).Text(L"Name", Name).Int(L"PBStoreyID", PBStoreyID);
  r.Int(L"PBStdStoreyID", PBStdStoreyID).Real(L"Height", Height).Real(L"Width", Width);
  r.Text(L"ApartCurve", ApartCurve).Text(L"BordCurve", BordCurve);
  return r;
}

CString STStdStoreyList::GetKey() const { return Name + L"-" + Description; }
TInsertRow STStdStoreyList::GetInsertRow() const {
  TInsertRow r{L"PBStoreyList"};
  r.Int(L"ID", ID).Text(L"Name", Name).Text(L"Description", Description);
  return r;
}

CString STStdStorey::GetKey() const {
  return Fmt(L"%s-%I64d-%d", Name.GetString(), I64(PBStoreyListID), Num);
}
TInsertRow STStdStorey::GetInsertRow() const {
  TInsertRow r{L"PBStdStorey"};
  r.Int(L"ID", ID).Text(L"Name", Name).Int(L"PBStoreyListID", PBStoreyListID).Real(L"Elevation", Elevation);
  r.Real(L"Height", Height).Int(L"Num", Num);
  return r;
}

TInsertRow STProjectInfoRecord::GetInsertRow() const {
  TInsertRow r{L"PBProjectInfo"};
  r.Int(L"ID", ID).Text(L"SoftWare", SoftWare).Text(L"ProjectName", ProjectName).Text(L"ProjectOwner", ProjectOwner);
  r.Text(L"BuildingName", BuildingName).Text(L"Author", Author).Text(L"Address", Address).Text(L"Location", Location);
  r.Real(L"BaseElevation", BaseElevation).Text(L"Description", Description);
  r.Text(L"DesignOrganization", DesignOrganization).Text(L"Development", Development);
  r.Text(L"Participation", Participation);
  return r;
}

TInsertRow STBuildingRecord::GetInsertRow() const {
  TInsertRow r{L"PBBuilding"};
  r.Int(L"ID", ID).Int(L"Type", Type).Int(L"Status", Status).Text(L"Name", Name).Int(L"FireRating", FireRating);
  r.Int(L"EnergyClass", EnergyClass).Real(L"ElevDifference", ElevDifference).Real(L"Elevation", Elevation);
  r.Text(L"Description", Description).Int(L"Code", Code);
  return r;
}

// With the ID in the key, two axes of the same name remain two records.
CString STAxisRecord::GetKey() const { return Fmt(L"%s-%I64d", Name.GetString(), I64(ID)); }
TInsertRow STAxisRecord::GetInsertRow() const {
  TInsertRow r{L"PBAxis"};
  r.Int(L"ID", ID).Int(L"IsArc", IsArc).Text(L"Name", Name).Point(L"StartPoint", StartPoint);
  r.Point(L"EndPoint", EndPoint).Point(L"MiddlePoint", MiddlePoint);
  return r;
}

// ---- sets ----

std::pair<STStoreyRecord*, bool> TPkpmStoreySet::Insert(const STStoreyRecord& record) {
  // The number comes from the text: "3" gives 3. Text that does not start with a number gives 0,
  // so such storeys compete for one place.
  const int number = _wtoi(record.Num);
  auto stored = InsertAt(number, record);
  if (stored.second) {
    auto [it, added] = m_byId.emplace(record.ID, stored.first);
    // When two storeys share an ID, the lower number is the one found by it, whichever came first:
    // number 3 and then number 1 leaves number 1 in the index.
    if (!added && _wtoi(it->second->Num) > number) it->second = stored.first;  // the set's order decides
  }
  return stored;
}

STStoreyRecord* TPkpmStoreySet::FindByNumber(int number) {
  auto it = m_items.find(number);
  return it == m_items.end() ? nullptr : &it->second;
}

const STStoreyRecord* TPkpmStoreySet::FindByNumber(int number) const {
  // The cast only reuses the other overload, which changes nothing in the set.
  return const_cast<TPkpmStoreySet*>(this)->FindByNumber(number);
}

const STStoreyRecord* TPkpmStoreySet::FindById(int64_t id) const {
  auto it = m_byId.find(id);
  // The ID is checked again because callers get pointers they can write through: a storey whose ID
  // was changed after the insert is no longer found under the old one.
  return it != m_byId.end() && it->second->ID == id ? it->second : nullptr;
}

const STStoreyRecord* TPkpmStoreySet::First() const { return m_items.empty() ? nullptr : &m_items.begin()->second; }

// ---- the writer ----

bool WritePkpmDatabase(const TPkpmExportData& data, const wchar_t* targetPath, const wchar_t* basePath) {
  // The database is built in memory: a killed or failed export leaves the
  // target as it was.
  const wchar_t* base = basePath ? basePath : targetPath;
  CUIISQLiteServer server;
  // Without a base path the target itself is the starting copy, so its present content is kept and
  // added to.
  if (!targetPath || !*targetPath || !server.InitCopyServer(base)) {
    acutPrintf(L"\n无法打开数据库文件 %s，未写入任何数据。", base ? base : L"");
    return false;
  }
  // One transaction holds all the sets, which spares SQLite a commit for every row.
  server.ExecuteSQL(L"begin;");
  int refused = 0;
  // Each call returns how many rows were refused. A refusal does not stop the export; the total is
  // reported at the end.
  refused += WriteRecordSet(data.m_wallTypes, server);
  refused += WriteRecordSet(data.m_materials, server);
  refused += WriteRecordSet(data.m_profiles, server);
  refused += WriteRecordSet(data.m_columnTypes, server);
  refused += WriteRecordSet(data.m_windowTypes, server);
  refused += WriteRecordSet(data.m_doorTypes, server);
  refused += WriteRecordSet(data.m_slabTypes, server);
  refused += WriteRecordSet(data.m_columns, server);
  refused += WriteRecordSet(data.m_storeys, server);
  refused += WriteRecordSet(data.m_walls, server);
  refused += WriteRecordSet(data.m_windows, server);
  refused += WriteRecordSet(data.m_doors, server);
  refused += WriteRecordSet(data.m_holds, server);
  refused += WriteRecordSet(data.m_slabs, server);
  refused += WriteRecordSet(data.m_roofs, server);
  refused += WriteRecordSet(data.m_stairs, server);
  refused += WriteRecordSet(data.m_railings, server);
  refused += WriteRecordSet(data.m_rooms, server);
  refused += WriteRecordSet(data.m_curtainWalls, server);
  refused += WriteRecordSet(data.m_stdStoreyLists, server);
  refused += WriteRecordSet(data.m_stdStoreys, server);
  refused += WriteRecordSet(data.m_projectInfos, server);
  refused += WriteRecordSet(data.m_buildings, server);
  refused += WriteRecordSet(data.m_axes, server);
  // The copy is saved only if the commit succeeded, and before the server is closed, since until
  // then the data exists only in memory.
  const bool committed = server.ExecuteSQL(L"commit;") != 0 && server.SaveCopyAs(targetPath);
  server.CloseADOServer();
  if (!committed) {
    acutPrintf(L"\n数据库写入失败，未写入任何数据。");
    return false;
  }
  acutPrintf(L"\n导出完成。");
  // The rows the database took are kept; say how many it refused.
  if (refused) acutPrintf(L"\n有 %d 条记录未能写入数据库。", refused);
  // True means that the file was saved, even when some rows were refused.
  return true;
}
