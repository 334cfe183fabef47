#pragma once
// The module's own elements of the model exchange file: axis curves,
// electrical blocks and 3-D blocks.
#include "win/cstring.h"
#include "win/types.h"

// Element texts as TXmlTree gives them (no final line feed); every value
// is escaped.

struct AxisCurveValues {
  bool arc = false;
  bool hasLabel = false;
  CString label;
  double start[3] = {0, 0, 0};  // line, after the transform
  double end[3] = {0, 0, 0};
  double center[3] = {0, 0, 0};  // arc, after the transform
  double radius = 0.0;
  double startAngle = 0.0;  // radians
  double endAngle = 0.0;
  LONG objectId = 0;
  CString layer;
  DWORD color = 0;  // acedGetRGB of the colour index (by layer resolved)
};
CString BuildAxisCurveXml(const AxisCurveValues& values);

enum class ElectricBlockKind { Light, Switch, Socket };

struct BlockValues {
  CString blockName;
  CString typeText;                 // attribute "A" of the reference (lights, switches, sockets)
  double insertion[3] = {0, 0, 0};  // insertion point after the transform
  double rotation = 0.0;            // the reference's own, radians
  double scale[3] = {1, 1, 1};      // the reference's own
  LONG objectId = 0;
  CString layer;
  double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // row by row
};
// QRN_BLOCK_LIGHT / _SWITCH / _SOCKET; z of the centre is the floor height
// for a light, 1200.0 for a switch, 300.0 for a socket.
CString BuildElectricBlockXml(ElectricBlockKind kind, const BlockValues& values, double floorHeight);
// QRN_BLOCK named by the configuration key that lists the block.
CString Build3dBlockXml(const CString& key, const BlockValues& values);
// The 16 numbers row by row, each as %g followed by one blank.
CString FormatMatrixValues(const double matrix[16]);
