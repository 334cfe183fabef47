#include "import/entity_builder.h"

// This family's kinds are not rebuilt yet: its elements are counted as not
// imported.
XmlEntityList BuildHvacEntities(CXmlEntityBuilder&, const CString&, const IXMLDOMNodePtr&, std::vector<int>& relatedIds,
                                double) {
  relatedIds.clear();
  return {};
}
