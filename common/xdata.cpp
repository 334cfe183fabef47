/*
 * Reads and writes extended data as chains of result buffers, in which the head names the
 * application and items of code 1000 hold strings. A chain obtained from xData() belongs to the
 * caller, so the readers copy the texts into CString first and then release it.
 */
#include "common/xdata.h"

#include "host/adsdef.h"
#include "host/dbents.h"

CString GetXDataString(const AcDbObject* object, const wchar_t* application) {
  resbuf* data = object->xData(application);
  CString text;
  if (data && data->rbnext && data->rbnext->restype == 1000 && data->rbnext->resval.rstring)
    text = data->rbnext->resval.rstring;
  acutRelRb(data);
  return text;
}

void ReadXDataStrings(AcDbObjectId id, std::vector<CString>& list, const wchar_t* application) {
  list.clear();
  AcDbObjectPointer<AcDbObject> object(id, AcDb::kForRead);
  if (object.openStatus() != Acad::eOk) return;
  resbuf* chain = object->xData(application);
  // The first item names the application.
  for (const resbuf* rb = chain ? chain->rbnext : nullptr; rb; rb = rb->rbnext)
    if (rb->restype == 1000 && rb->resval.rstring) list.emplace_back(rb->resval.rstring);
  acutRelRb(chain);
}

void ReadXDataString(AcDbObjectId id, CString& text, const wchar_t* application) {
  std::vector<CString> list;
  ReadXDataStrings(id, list, application);
  text = list.empty() ? CString() : list.front();
}

bool SetAppXDataString(AcDbObjectId id, const wchar_t* appName, const wchar_t* text) {
  // The application name has to be registered in the drawing before setXData accepts data under
  // it.
  acdbRegApp(appName);
  AcDbObject* object = nullptr;
  if (acdbOpenObject(object, id, AcDb::kForWrite) != Acad::eOk) return false;
  resbuf* data = acutNewRb(1001);
  data->resval.rstring = acutNewString(appName);
  data->rbnext = acutNewRb(1000);
  data->rbnext->resval.rstring = acutNewString(text);
  object->setXData(data);
  // The object keeps its own copy of the data, so the chain built here is still released.
  acutRelRb(data);
  object->close();
  return true;
}
