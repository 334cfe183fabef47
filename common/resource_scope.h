#pragma once
// Makes the module's own resources current for as long as the scope lives
// (a dialog of the module), and puts back the handle that was current.
#include "win/types.h"

class TModuleResourceScope {
 public:
  TModuleResourceScope();
  ~TModuleResourceScope();
  TModuleResourceScope(const TModuleResourceScope&) = delete;
  TModuleResourceScope& operator=(const TModuleResourceScope&) = delete;

 private:
  HINSTANCE m_hPrevious;
};
