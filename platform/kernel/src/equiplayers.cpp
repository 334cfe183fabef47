/*
 * Defines two global layer-name strings; the pointers themselves can be reassigned.
 */
#include "kernel/dbconfig.h"

const wchar_t* LAY_EQUIP_ILLUME = L"EQUIP_ILLUME";
const wchar_t* LAY_EQUIP_SOCKET = L"EQUIP_SOCKET";
