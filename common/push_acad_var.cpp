/*
 * Reads the old value before writing the new one, so that the destructor can put it back; both
 * writes go through SetShortSysVar.
 */
#include "common/push_acad_var.h"

#include <cstdlib>

#include "host/aced.h"
#include "kernel/tgroups.h"

int SetShortSysVar(const wchar_t* name, int value) {
  TGroups rb(acutNewRb(RTSHORT));
  rb.Get()->resval.rint = static_cast<short>(value);
  return acedSetVar(name, rb.Get());
}

TPushAcadVar<int, 0>::TPushAcadVar(const wchar_t* name, int value) : name_(name), saved_(80), restore_(false) {
  resbuf rb{};
  if (acedGetVar(name, &rb) == RTNORM) {
    if (rb.restype == RTSHORT) {
      saved_ = rb.resval.rint;
      restore_ = true;
    } else if (rb.restype == RTSTR) {
      // A string result is allocated for the caller, so it is freed even though its value is not
      // kept.
      std::free(rb.resval.rstring);
    }
  }
  SetShortSysVar(name, value);
}

TPushAcadVar<int, 0>::~TPushAcadVar() {
  if (restore_) SetShortSysVar(name_, saved_);
}
