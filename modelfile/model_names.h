#pragma once
// The model exchange file's names: elements of the skeleton, the module's
// own elements and the six content categories. Export and import both
// spell the file through these.

// ---- element names ----
inline constexpr const wchar_t* kXmlRoot = L"Quorlen_obj_data";
inline constexpr const wchar_t* kXmlProjectName = L"Project_name";
inline constexpr const wchar_t* kXmlFloorTable = L"Floor_Table";
inline constexpr const wchar_t* kXmlFloor = L"Floor";
inline constexpr const wchar_t* kXmlEntitiesIndex = L"Entities_Index";
inline constexpr const wchar_t* kXmlFloorNum = L"Floor_Num";
inline constexpr const wchar_t* kXmlFloorElevation = L"Floor_Elevation";
inline constexpr const wchar_t* kXmlFloorHeight = L"Floor_Height";
inline constexpr const wchar_t* kXmlEntityTable = L"Entity_Table";
inline constexpr const wchar_t* kXmlEntityCollection = L"Entity_Collection";
inline constexpr const wchar_t* kXmlCollectionIndex = L"Collection_Index";
inline constexpr const wchar_t* kXmlContent = L"Content";
inline constexpr const wchar_t* kXmlObjectId = L"Object_ID";
inline constexpr const wchar_t* kXmlLinkId = L"Link_ID";
inline constexpr const wchar_t* kXmlLayer = L"LAYER";

// Element names of the module's own elements.
inline constexpr const wchar_t* kDxfAxisCurve = L"QRN_AXIS_CURVE";
inline constexpr const wchar_t* kDxfBlockLight = L"QRN_BLOCK_LIGHT";
inline constexpr const wchar_t* kDxfBlockSwitch = L"QRN_BLOCK_SWITCH";
inline constexpr const wchar_t* kDxfBlockSocket = L"QRN_BLOCK_SOCKET";
inline constexpr const wchar_t* kDxfBlock = L"QRN_BLOCK";
inline constexpr const wchar_t* kDxfCableLay = L"QRN_CABLELAY";

// What the kernel's element texts carry for a modified copy; the writer
// puts the exported entity's own id in its place.
inline constexpr const wchar_t* kCopyObjectIdText = L">0</Object_ID>";

// ---- content categories, in the order they are written ----
inline constexpr const wchar_t* kCategoryArchitecture = L"岚峤建筑专业对象";
inline constexpr const wchar_t* kCategoryAxisGrid = L"岚峤轴网信息";
inline constexpr const wchar_t* kCategoryWater = L"岚峤给排水专业对象";
inline constexpr const wchar_t* kCategoryHvac = L"岚峤暖通专业对象";
inline constexpr const wchar_t* kCategoryElectrical = L"岚峤电气专业对象";
inline constexpr const wchar_t* kCategoryBlocks = L"岚峤图块";
inline constexpr int kContentCategoryCount = 6;
inline constexpr const wchar_t* kContentCategories[kContentCategoryCount] = {
    kCategoryArchitecture, kCategoryAxisGrid, kCategoryWater, kCategoryHvac, kCategoryElectrical, kCategoryBlocks};
