#pragma once
#include "win/types.h"

// The module instance handle.
HINSTANCE ModuleInstance();
