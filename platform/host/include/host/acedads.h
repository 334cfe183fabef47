#pragma once
// Picks, points, selection sets, entity names, coordinate systems and the
// host commands that a module sends, answered from the script.
#include "host/acdb.h"
#include "host/adsdef.h"

// Points: "x,y" or "x,y,z" in the current user coordinate system. A base
// point is accepted for the rubber band and otherwise not used.
int acedGetPoint(const ads_point base, const wchar_t* prompt, ads_point result);
int acedGetCorner(const ads_point base, const wchar_t* prompt, ads_point result);
int acedGetDist(const ads_point base, const wchar_t* prompt, ads_real* result);
int acedGetAngle(const ads_point base, const wchar_t* prompt, ads_real* result);

// One entity: "#HANDLE", or a point picking the last drawn entity within
// PICKBOX drawing units of it. `point` receives the pick point.
int acedEntSel(const wchar_t* prompt, ads_name entity, ads_point point);

// Selection. Modes: nullptr (ask), ":S" (one answer), ":$" (pt1 holds two
// prompts), ":K" with acedInitGet keywords, "X"/"A" (whole drawing), "W"/"C"
// (pt1, pt2 corners), "I" (pick-first), "P" (previous), "L" (last entity).
// The filter tests DXF names (0), layers (8), block names (2), colours (62)
// and linetypes (6) with wildcards, combined by -4 "<AND"/"<OR"/"<NOT".
int acedSSGet(const wchar_t* mode, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss);
int acedSSFree(const ads_name ss);
int acedSSLength(const ads_name ss, int32_t* length);
int acedSSName(const ads_name ss, int32_t index, ads_name entity);
int acedSSAdd(const ads_name entity, const ads_name ss, ads_name result);
int acedSSDel(const ads_name entity, const ads_name ss);
int acedSSMemb(const ads_name entity, const ads_name ss);
// The pick-first set of the current document.
int acedSSGetFirst(resbuf** gripSet, resbuf** pickSet);
int acedSSSetFirst(const ads_name pickSet, const ads_name gripSet);

// Entity names and ids.
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name entity);
Acad::ErrorStatus acdbGetAdsName(ads_name entity, AcDbObjectId id);
// The entity's groups (-1 name, 0 DXF name, 5 handle, 330 owner, then its
// fields); freed with acutRelRb.
resbuf* acdbEntGet(const ads_name entity);
int acdbEntDel(const ads_name entity);
int acdbEntLast(ads_name entity);

// Coordinate systems: from/to are RTSHORT 0 (world), 1 (user), 2 (display,
// the user system here); an RT3DPOINT normal or an RTENAME names an
// entity's own (object) system.
int acedTrans(const ads_point pt, const resbuf* from, const resbuf* to, int displacement, ads_point result);
ads_real acutAngle(const ads_point p1, const ads_point p2);
ads_real acutDistance(const ads_point p1, const ads_point p2);
void acutPolar(const ads_point pt, ads_real angle, ads_real dist, ads_point result);
// Wildcard match as the host does it: RTNORM on a match, RTERROR otherwise.
int acutWcMatch(const wchar_t* text, const wchar_t* pattern);

// File name through the host's file dialog (flags: 1 new file, 32 no
// overwrite question). `result` gets an RTSTR on RTNORM.
int acedGetFileD(const wchar_t* title, const wchar_t* defaultName, const wchar_t* ext, int flags, resbuf* result);

// Host commands sent by a module: the answers as result buffers ending with
// RTNONE. Known: .QSAVE, PEDIT (join of lines, arcs and polylines).
int acedCommandS(int type, ...);
int acedCmdS(const resbuf* args);
