#pragma once
// The corner window: a window turning round a wall corner, linked to the
// two walls it belongs to.
#include "kernel/dbplainentity.h"

class TDbCornerWin : public TDbPlainQrnEntity {
 public:
  ACRX_DECLARE_MEMBERS(TDbCornerWin);
  TDbCornerWin() = default;

  // Wall link 0 or 1.
  AcDbObjectId GetWallLink(int index) const { return walls_[index ? 1 : 0]; }
  void SetWallLink(int index, const AcDbObjectId& wall) { walls_[index ? 1 : 0] = wall; }
  // Brings the window up to date with its links; how often that happened.
  void Recompute() { ++recomputed_; }
  int GetRecomputeCount() const { return recomputed_; }

  const wchar_t* GetDefaultLayerName() const override;

  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcDbObjectId walls_[2];
  int recomputed_ = 0;
};
