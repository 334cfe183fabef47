// Command-line input answered from the script.
#include <cwchar>
#include <cwctype>
#include <sstream>
#include <vector>

#include "host/aced.h"
#include "host/acedads.h"
#include "host/dbents.h"
#include "host/session.h"
#include "input_internal.h"
#include "win/wstr.h"

namespace {

host::Session* S() { return host::Session::Current(); }

// Keywords of an acedInitGet list; the part after "_" is the global names,
// which the script may use as well.
std::vector<std::wstring> SplitKeywords(const std::wstring& list) {
  std::vector<std::wstring> out;
  std::wistringstream in(list);
  std::wstring k;
  while (in >> k) {
    // A lone "_" is only a separator. In "Yes No _Yes No" just the mark is removed, leaving Yes,
    // No, Yes, No; the first match in list order wins.
    if (k == L"_") continue;
    if (!k.empty() && k[0] == L'_') k = k.substr(1);
    out.push_back(k);
  }
  return out;
}

// The keyword an answer names: the whole keyword or its capital-letter
// abbreviation, without regard to case.
std::optional<std::wstring> MatchKeyword(const std::wstring& answer, const std::wstring& list) {
  if (answer.empty()) return std::nullopt;
  std::wstring a = win::ToUpper(answer);
  for (const auto& k : SplitKeywords(list)) {
    std::wstring abbrev;
    for (wchar_t ch : k) {
      // The abbreviation is the leading run of capitals and digits: LT for "LType".
      if (std::iswupper(static_cast<wint_t>(ch)) || std::iswdigit(static_cast<wint_t>(ch))) abbrev += ch;
      else break;
    }
    std::wstring ku = win::ToUpper(k);
    // An answer may stop anywhere from the abbreviation to the full word. For "LType", "lt" and
    // "lty" are accepted, while "l" is too short and "ltx" does not fit. The keyword is returned
    // as spelled in the list.
    if (a == ku || (!abbrev.empty() && a.size() >= abbrev.size() && ku.compare(0, a.size(), a) == 0)) return k;
  }
  return std::nullopt;
}

int CopyOut(const std::wstring& text, wchar_t* result, size_t bufLen) {
  if (!result || bufLen == 0) return RTERROR;
  // The terminator needs a place too: a buffer of 4 holds "ABC", while "ABCD" is cut to "ABC" and
  // reported as truncated.
  if (text.size() >= bufLen) {
    wmemcpy(result, text.c_str(), bufLen - 1);
    result[bufLen - 1] = 0;
    return RTINPUTTRUNCATED;
  }
  wmemcpy(result, text.c_str(), text.size() + 1);
  return RTNORM;
}

// Shared loop of the numeric and keyword inputs.
template <typename Parse>
int AskValue(const wchar_t* prompt, const wchar_t* retryText, Parse parse) {
  auto* s = S();
  if (!s) return RTERROR;
  // Taken once before the loop, so a repeated prompt keeps the same flags and keywords.
  int flags = s->TakeInitFlags();
  std::wstring keywords = s->TakeKeywords();
  for (;;) {
    auto answer = s->Prompt(prompt ? prompt : L"");
    if (!answer) return RTCAN;
    if (answer->empty()) {
      if (flags & RSG_NONULL) continue;
      return RTNONE;
    }
    // Keywords come before the value, so with a keyword "2" the answer 2 returns RTKWORD and not a
    // number.
    if (auto k = MatchKeyword(*answer, keywords)) {
      // The caller collects the keyword through acedGetInput.
      s->SetLastInput(*k);
      return RTKWORD;
    }
    int r = parse(*answer, flags);
    if (r == RTNORM) return RTNORM;
    // With RSG_OTHER, text that parse refused is handed over as it stands, but only if the request
    // had keywords. Otherwise the message is shown and the prompt repeated until an answer fits or
    // none comes.
    if (!keywords.empty() && (flags & RSG_OTHER)) {
      s->SetLastInput(*answer);
      return RTKWORD;
    }
    s->Write(retryText);
  }
}

}  // namespace

int acedInitGet(int flags, const wchar_t* keywords) {
  if (auto* s = S()) s->SetInitGet(flags, keywords ? keywords : L"");
  return RTNORM;
}

int acedGetString(int crOnly, const wchar_t* prompt, wchar_t* result, size_t bufLen) {
  auto* s = S();
  if (!s) return RTERROR;
  // The flags and keywords of acedInitGet have no effect on a string: both are taken and dropped.
  s->TakeInitFlags();
  s->TakeKeywords();
  auto answer = s->Prompt(prompt ? prompt : L"");
  if (!answer) return RTCAN;
  std::wstring text = *answer;
  if (!crOnly) {  // a blank ends the answer, as the space bar does
    // "ab cd" gives "ab", and an answer that begins with a blank gives an empty string.
    size_t sp = text.find(L' ');
    if (sp != std::wstring::npos) text.resize(sp);
  }
  return CopyOut(text, result, bufLen);
}

// Unlike AskValue, this puts the keyword straight into the caller's buffer, and RSG_OTHER works
// without a keyword list. A buffer that is too small shows as RTINPUTTRUNCATED.
int acedGetKword(const wchar_t* prompt, wchar_t* result, size_t bufLen) {
  auto* s = S();
  if (!s) return RTERROR;
  int flags = s->TakeInitFlags();
  std::wstring keywords = s->TakeKeywords();
  for (;;) {
    auto answer = s->Prompt(prompt ? prompt : L"");
    if (!answer) return RTCAN;
    if (answer->empty()) {
      if (flags & RSG_NONULL) continue;
      // Enter clears the buffer so that the caller does not read old text.
      if (result && bufLen) result[0] = 0;
      return RTNONE;
    }
    if (auto k = MatchKeyword(*answer, keywords)) return CopyOut(*k, result, bufLen);
    if (flags & RSG_OTHER) return CopyOut(*answer, result, bufLen);
    s->Write(L"\n无效的选项关键字。");
  }
}

int acedGetInt(const wchar_t* prompt, int* result) {
  return AskValue(prompt, L"\n需要整数值。", [&](const std::wstring& a, int flags) {
    wchar_t* end = nullptr;
    long v = std::wcstol(a.c_str(), &end, 10);
    // The whole answer must be a number within 16 bits: "12a" and 32768 are refused and asked for
    // again. The result is written only after all checks.
    if (!end || *end || v < -32768 || v > 32767) return RTERROR;
    if ((flags & RSG_NOZERO) && v == 0) return RTERROR;
    if ((flags & RSG_NONEG) && v < 0) return RTERROR;
    if (result) *result = static_cast<int>(v);
    return RTNORM;
  });
}

int acedGetReal(const wchar_t* prompt, ads_real* result) {
  return AskValue(prompt, L"\n需要数值。", [&](const std::wstring& a, int flags) {
    wchar_t* end = nullptr;
    double v = std::wcstod(a.c_str(), &end);
    // wcstod accepts "nan", and only NaN differs from itself.
    if (!end || *end || v != v) return RTERROR;
    if ((flags & RSG_NOZERO) && v == 0.0) return RTERROR;
    if ((flags & RSG_NONEG) && v < 0.0) return RTERROR;
    if (result) *result = v;
    return RTNORM;
  });
}

int acedGetInput(wchar_t* result, size_t bufLen) {
  auto* s = S();
  if (!s) return RTERROR;
  return CopyOut(s->LastInput(), result, bufLen);
}

namespace host {

// Takes two or three numbers separated by commas, with blanks around them allowed. A missing z is
// 0, so "1, 2" gives (1,2,0).
std::optional<AcGePoint3d> ParsePointAnswer(const std::wstring& answer) {
  double v[3] = {0, 0, 0};
  int n = 0;
  size_t i = 0;
  while (n < 3) {
    while (i < answer.size() && answer[i] == L' ') ++i;
    const wchar_t* start = answer.c_str() + i;
    wchar_t* end = nullptr;
    double d = std::wcstod(start, &end);
    // No characters were used, so there is no number at this place, as in "1,,2".
    if (end == start || d != d) return std::nullopt;
    v[n++] = d;
    i = static_cast<size_t>(end - answer.c_str());
    while (i < answer.size() && answer[i] == L' ') ++i;
    if (i == answer.size()) break;
    if (answer[i] != L',') return std::nullopt;
    ++i;
  }
  // A single number is not a point, and text left after the third coordinate makes the answer
  // invalid.
  if (n < 2 || i != answer.size()) return std::nullopt;
  return AcGePoint3d(v[0], v[1], v[2]);
}

std::optional<std::wstring> MatchInitKeyword(const std::wstring& answer, const std::wstring& list) {
  return MatchKeyword(answer, list);
}

AcGePoint3d UcsToWorld(const AcGePoint3d& p, bool displacement) {
  auto* s = Session::Current();
  if (!s) return p;
  const Document& d = s->CurrentDocument();
  // Z is not stored but derived from X and Y, which keeps the system right-handed.
  AcGeVector3d z = d.ucsX.crossProduct(d.ucsY).normal();
  AcGeVector3d v = d.ucsX * p.x + d.ucsY * p.y + z * p.z;
  // A displacement has no position, so the origin is left out. With the origin (10,0,0), X (0,1,0)
  // and Y (-1,0,0), the point (2,0,0) becomes (10,2,0), and as a displacement (0,2,0).
  return displacement ? AcGePoint3d(v.x, v.y, v.z) : d.ucsOrigin + v;
}

AcGePoint3d WorldToUcs(const AcGePoint3d& p, bool displacement) {
  auto* s = Session::Current();
  if (!s) return p;
  const Document& d = s->CurrentDocument();
  AcGeVector3d z = d.ucsX.crossProduct(d.ucsY).normal();
  AcGeVector3d v = displacement ? p.asVector() : p - d.ucsOrigin;
  // Dot products undo UcsToWorld only because the axes are perpendicular and of unit length. In
  // that example (10,2,0) minus the origin is (0,2,0), which gives (2,0,0) again.
  return {v.dotProduct(d.ucsX), v.dotProduct(d.ucsY), v.dotProduct(z)};
}

}  // namespace host

namespace {
// Point-like input: a point answer, a keyword, Enter or Esc.
int AskPoint(const wchar_t* prompt, const wchar_t* retryText, AcGePoint3d& out) {
  return AskValue(prompt, retryText, [&](const std::wstring& a, int flags) {
    auto p = host::ParsePointAnswer(a);
    if (!p) return RTERROR;
    out = *p;
    // RSG_2D drops a typed z without refusing the answer.
    if (flags & RSG_2D) out.z = 0;
    return RTNORM;
  });
}
}  // namespace

// The base point has no influence on the answer. The coordinates are returned as typed, and result
// stays untouched unless the code is RTNORM.
int acedGetPoint(const ads_point, const wchar_t* prompt, ads_point result) {
  AcGePoint3d p;
  int rc = AskPoint(prompt, L"\n点无效。", p);
  if (rc == RTNORM && result) {
    result[0] = p.x;
    result[1] = p.y;
    result[2] = p.z;
  }
  return rc;
}

int acedGetCorner(const ads_point base, const wchar_t* prompt, ads_point result) {
  // Checked before prompting, so no answer is used up.
  if (!base) return RTERROR;
  return acedGetPoint(base, prompt, result);
}

int acedGetDist(const ads_point base, const wchar_t* prompt, ads_real* result) {
  return AskValue(prompt, L"\n需要数值距离或两个点。", [&](const std::wstring& a, int flags) {
    wchar_t* end = nullptr;
    double v = std::wcstod(a.c_str(), &end);
    // Only a complete number counts as a distance. In "3,4" the parse stops at the comma, and the
    // answer is tried as a point below.
    if (end && !*end && v == v) {
      if ((flags & RSG_NOZERO) && v == 0.0) return RTERROR;
      if ((flags & RSG_NONEG) && v < 0.0) return RTERROR;
      if (result) *result = v;
      return RTNORM;
    }
    // A point answer: the distance from the base point.
    auto p = host::ParsePointAnswer(a);
    // Without a base point there is nothing to measure from, so a point answer is refused. From
    // (0,0,0) the answer "3,4" gives 5.
    if (!p || !base) return RTERROR;
    if (result) *result = p->distanceTo(AcGePoint3d(base[0], base[1], base[2]));
    return RTNORM;
  });
}

int acedGetAngle(const ads_point base, const wchar_t* prompt, ads_real* result) {
  return AskValue(prompt, L"\n需要数值角度或两个点。", [&](const std::wstring& a, int) {
    wchar_t* end = nullptr;
    double v = std::wcstod(a.c_str(), &end);
    if (end && !*end && v == v) {
      if (result) *result = v * M_PI / 180.0;  // degrees typed, radians returned
      return RTNORM;
    }
    auto p = host::ParsePointAnswer(a);
    if (!p || !base) return RTERROR;
    ads_point q = {p->x, p->y, p->z};
    // A point answer gives the direction from the base to that point, already in radians, so it
    // needs no conversion.
    if (result) *result = acutAngle(base, q);
    return RTNORM;
  });
}
