// Navisworks: TTonavis writes the property file of the drawing's building
// entities beside the drawing; Tnvon and Tnvoff switch the saving of their
// proxy graphics.
#include <optional>

#include "common/file_name.h"
#include "export/commands.h"
#include "host/acedads.h"
#include "host/adsdef.h"
#include "host/axlock.h"
#include "kernel/dbconfig.h"
#include "kernel/entity.h"
#include "kernel/qrngelib.h"
#include "kernel/selection.h"
#include "kernel/updateent.h"
#include "kernel/xmltree.h"
#include "modelfile/model_document.h"
#include "win/format.h"

// Sets the mode word of the drawing's settings object; false when the
// drawing has none to be had.
bool SetDwgGlobalFlag(unsigned int value);

namespace {
// Values this long or longer are written empty.
constexpr int kLongestValue = 199;
constexpr unsigned int kModeProxyOn = 2, kModeProxyOff = 3;

// Beside the drawing, never the drawing itself.
CString PropertyFilePath() {
  const wchar_t* name = nullptr;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  if (db) db->getFilename(name);
  const CString drawing = name ? name : L"";
  CString path = WithFileExtension(drawing, L".xml");
  if (path.CompareNoCase(drawing) == 0) path = drawing + L".xml";
  return path;
}

// The property file's text. Labels and values are escaped: a quote or an
// ampersand in a value would otherwise break the file for its reader.
CString PropertyFileText() {
  CString text = L"<?xml version=\"1.0\" encoding=\"GB2312\"?>\n";
  text += L"<qzbim name=\"岚峤对象BIM信息\" comment=\"" + TXmlTree::EscapeAttribute(ModelFileRightsNotice()) + L"\">\n";
  TPickEntSet picks;
  resbuf filter{};
  filter.restype = 0;
  filter.resval.rstring = const_cast<wchar_t*>(L"QRN_*");
  picks.Get(L"X", &filter);
  TObjInfoList properties;
  for (int i = 0; i < picks.Length(); ++i) {
    properties.RemoveAll();
    TAcDbObjectPtr<AcDbEntity> entity(picks[i].GetObjectId());
    if (!entity) continue;
    AcDbHandle handle;
    entity->getAcDbHandle(handle);
    wchar_t hex[32] = L"";
    handle.getIntoAsciiBuffer(hex, 32);
    text += win::Format(L"<qzobj id=\"%s\">\n", hex).c_str();
    if (const TDbEntity* kernel = TDbEntity::cast(entity.object())) kernel->GetObjInfo(properties);
    for (int k = 0; k < properties.GetCount(); ++k) {
      const TObjInfoUnit* unit = properties[k];
      const CString value = unit->value.GetLength() > kLongestValue ? CString() : unit->value;
      text += L"<entinfo lab=\"" + TXmlTree::EscapeAttribute(unit->name) + L"\" val=\"" +
              TXmlTree::EscapeAttribute(value) + L"\" />\n";
    }
    text += L"</qzobj>\n";
  }
  text += L"</qzbim>\n";
  return text;
}
}  // namespace

bool SetDwgGlobalFlag(unsigned int value) {
  std::optional<AcAxDocLock> lock;
  if (acDocManager->isApplicationContext()) lock.emplace();
  TDbConfig* config = GetDwgGlobal(nullptr, AcDb::kForWrite);
  if (!config) return false;
  config->SetModeWord(value);
  config->close();
  return true;
}

void TTonavis() {
  const CString path = PropertyFilePath();
  if (!WriteModelFileText(path, PropertyFileText())) acutPrintf(L"\nXML文件创建失败!'");
}

void Tnvon() {
  QrnGeLib::g_bSaveProxyGraph = 1;
  SetDwgGlobalFlag(kModeProxyOn);
  acedCommandS(RTSTR, L".QSAVE", RTNONE);
}

void Tnvoff() {
  QrnGeLib::g_bSaveProxyGraph = 0;
  SetDwgGlobalFlag(kModeProxyOff);
  UpdateTDbEntity();
}
