// Colour palette and the status bar's progress meter.
#include <algorithm>

#include "host/aced.h"
#include "host/acedads.h"

// Packs red into the low byte, then green, then blue. An index outside 0..255 is treated as 7,
// white, so the table lookups below stay in range.
unsigned long acedGetRGB(int index) {
  static const unsigned char kFirst[10][3] = {{0, 0, 0},     {255, 0, 0},   {255, 255, 0}, {0, 255, 0},
                                              {0, 255, 255}, {0, 0, 255},   {255, 0, 255}, {255, 255, 255},
                                              {128, 128, 128}, {192, 192, 192}};
  auto rgb = [](int r, int g, int b) {
    return static_cast<unsigned long>(r) | (static_cast<unsigned long>(g) << 8) | (static_cast<unsigned long>(b) << 16);
  };
  if (index < 0 || index > 255) index = 7;
  if (index < 10) return rgb(kFirst[index][0], kFirst[index][1], kFirst[index][2]);
  if (index >= 250) {
    static const int kGrey[6] = {51, 91, 132, 173, 214, 255};
    const int v = kGrey[index - 250];
    return rgb(v, v, v);
  }
  // 10..249: 24 hues of 15 degrees; per hue five values, each full and
  // half saturated.
  static const double kValue[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
  // Index 30 gives hue 30 and step 0, so v and s are 1, c is 1 and x is 0.5; the result is 255,
  // 128, 0.
  const double hue = (index / 10 - 1) * 15.0;
  const int step = index % 10;
  const double v = kValue[step / 2];
  const double s = (step % 2) ? 0.5 : 1.0;
  const double c = v * s;
  const double h = hue / 60.0;
  const double x = c * (1 - std::abs(static_cast<int>(h) % 2 + (h - static_cast<int>(h)) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  // Lifts the three channels equally, so that the largest equals v; at full saturation it is zero.
  const double m = v - c;
  auto to8 = [](double f) { return std::clamp(static_cast<int>(f * 255.0 + 0.5), 0, 255); };
  return rgb(to8(r + m), to8(g + m), to8(b + m));
}

namespace {
host::ProgressMeterState& Meter() {
  static host::ProgressMeterState state;
  return state;
}
}  // namespace

const host::ProgressMeterState& host::ProgressMeter() { return Meter(); }

int acedSetStatusBarProgressMeter(const wchar_t* label, int minPos, int maxPos) {
  host::ProgressMeterState& m = Meter();
  m.shown = true;
  m.label = label ? label : L"";
  m.minPos = minPos;
  m.maxPos = maxPos;
  m.pos = minPos;
  m.updates = 0;
  return 0;
}

int acedSetStatusBarProgressMeterPos(int pos) {
  host::ProgressMeterState& m = Meter();
  if (!m.shown) return -1;
  // std::clamp needs a lower bound not above the upper one. If the meter was set up with maxPos
  // below minPos, the position stays at minPos.
  m.pos = std::clamp(pos, m.minPos, std::max(m.minPos, m.maxPos));
  ++m.updates;
  return 0;
}

// Hides the meter but keeps its label, position and update count readable through ProgressMeter
// until the next setup.
void acedRestoreStatusBar() { Meter().shown = false; }
