#pragma once
// A model file of one floor holding `walls` straight walls laid out in rows
// of `perRow`, in the bytes the export writes (GBK): the input of the
// benchmarks that make their drawings through the host's import.
#include <string>

#include "win/format.h"
#include "win/wstr.h"

namespace qzbench {
inline std::string WallModelText(int walls, int perRow) {
  std::string text = win::GbkFromWide(
      L"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Quorlen_obj_data name=\"岚峤对象接口\" comment=\"\">\n"
      L"<Floor_Table  name=\"楼层范围\">\t<Floor>\n\t\t<Entities_Index  name=\"实体集合索引号\"> 1 </Entities_Index>\n"
      L"\t\t<Floor_Num  name=\"楼层\"> 1 </Floor_Num>\n\t\t<Floor_Elevation  name=\"楼层绝对标高\"> 0.000 </Floor_Elevation>\n"
      L"\t\t<Floor_Height  name=\"本楼层高度\"> 3000.000 </Floor_Height>\n\t</Floor>\n</Floor_Table>"
      L"<Entity_Table  name=\"实体区域\">\t<Entity_Collection  name=\"自然层索引\"><Collection_Index>1</Collection_Index>"
      L"<Content name=\"岚峤建筑专业对象\">\n");
  for (int i = 0; i < walls; ++i) {
    const double x = (i % perRow) * 4000.0, y = (i / perRow) * 4000.0;
    text += win::GbkFromWide(win::Format(
        L"<QRN_WALL name=\"墙\"><Baseline><Start_point>%.3f,%.3f,0.000</Start_point>"
        L"<End_point>%.3f,%.3f,0.000</End_point><Central_ang>0.000</Central_ang></Baseline>"
        L"<Width><Left_width>120.000</Left_width><Right_width>120.000</Right_width></Width>"
        L"<Height><Net_height>3000.000</Net_height></Height><Object_ID>%d</Object_ID></QRN_WALL>\n",
        x, y, x + 3600.0, y, (i + 1) * 1000));
  }
  text += win::GbkFromWide(L"</Content>\n\t</Entity_Collection></Entity_Table></Quorlen_obj_data>");
  return text;
}
}  // namespace qzbench
