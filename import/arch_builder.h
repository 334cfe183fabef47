#pragma once
// The architecture builder's shared pieces.
#include "import/entity_builder.h"
