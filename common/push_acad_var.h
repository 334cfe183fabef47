#pragma once
// Scope over an integer system variable: saves it, sets it, and puts the
// saved value back when the scope ends.
#include <cstdint>

#include "kernel/twcstring.h"

// Sets a system variable to a 16-bit value; returns acedSetVar's status.
int SetShortSysVar(const wchar_t* name, int value);

template <class T, int N>
class TPushAcadVar;

template <>
class TPushAcadVar<int, 0> {
 public:
  TPushAcadVar(const wchar_t* name, int value);
  virtual ~TPushAcadVar();
  TPushAcadVar(const TPushAcadVar&) = delete;
  TPushAcadVar& operator=(const TPushAcadVar&) = delete;

 private:
  TWCString name_;
  int32_t saved_;
  // False when the variable could not be read as a short: then nothing is
  // written back, rather than a made-up value.
  bool restore_;
};
