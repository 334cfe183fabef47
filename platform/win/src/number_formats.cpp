/*
 * Turns doubles into text in one of five spellings. AppendRealText does the formatting onto an
 * existing string, and RealText and PointText wrap it to return a CString.
 */
#include "win/number_formats.h"

#include <charconv>
#include <cmath>

#include "win/format.h"

namespace win {

void AppendRealText(std::wstring& out, double value, RealSpelling spelling) {
  switch (spelling) {
    case RealSpelling::Fixed6: {
      // Straight to characters: the same digits as "%f" without the
      // general formatter.
      char buffer[352];
      // The longest finite double takes 309 digits, a sign, a point and six decimals, 317
      // characters in all, so the buffer suffices.
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
      if (!std::isfinite(value) || ec != std::errc()) {
        out += Format(L"%f", value);
        return;
      }
      out.append(buffer, end);
      return;
    }
    case RealSpelling::Fixed3:
      out += Format(L"%.3f", value);
      return;
    case RealSpelling::Fixed2:
      out += Format(L"%.2f", value);
      return;
    case RealSpelling::General:
      out += Format(L"%g", value);
      return;
    case RealSpelling::Exact:
      // Seventeen significant digits let a finite double be read back unchanged; 0.1 becomes
      // 0.10000000000000001.
      out += Format(L"%.17g", value);
      return;
  }
}

CString RealText(double value, RealSpelling spelling) {
  std::wstring out;
  AppendRealText(out, value, spelling);
  return CString(std::move(out));
}

CString PointText(double x, double y, double z, RealSpelling spelling) {
  std::wstring out;
  AppendRealText(out, x, spelling);
  out += L',';
  AppendRealText(out, y, spelling);
  out += L',';
  AppendRealText(out, z, spelling);
  return CString(std::move(out));
}

}  // namespace win
