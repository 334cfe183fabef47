/*
 * Gives the Chinese name for wall usages 0 to 7, and empty text outside that range.
 */
#include "kernel/wallusage.h"

const wchar_t* WallUsageText(int usage) {
  static const wchar_t* const kNames[] = {L"一般墙", L"外墙", L"内墙", L"分户墙", L"户内墙", L"虚墙", L"卫生隔断", L"矮墙"};
  if (usage < 0 || usage >= static_cast<int>(sizeof kNames / sizeof kNames[0])) return L"";
  return kNames[usage];
}
