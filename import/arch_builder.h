#pragma once
// The architecture builder's shared pieces.
#include "import/entity_builder.h"

// Wall style code of a material word ("钢筋砼" 60, "砖" 40, ...); 40 for
// any other text.
int MaterialStyleCode(const CString& material);
