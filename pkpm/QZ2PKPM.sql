-- Template of the PKPM exchange database: every export starts from a copy.
-- The bundled profile's sys/QZ2PKPM.db is built from this file by
-- make_pkpm_template (build/*/bin/make_pkpm_template).
CREATE TABLE [PBWallType] ([ID] INTEGER, [Name] TEXT, [Thickness] REAL, [PBMaterialsID] INTEGER);
CREATE TABLE [PBMaterials] ([ID] INTEGER, [Name] TEXT, [OmiClassCode] TEXT);
CREATE TABLE [PBProfile] ([ID] INTEGER, [Name] TEXT, [BasePointX] REAL, [BasePointY] REAL, [BasePointZ] REAL,
  [GeometryType] TEXT, [Parameter] TEXT, [ParameterCount] INTEGER, [ParameterText] TEXT, [RelComponentType] TEXT);
CREATE TABLE [PBColumnType] ([ID] INTEGER, [Name] TEXT, [PBProfileID] INTEGER, [PBMaterialsID] INTEGER);
CREATE TABLE [PBWindowType] ([ID] INTEGER, [Name] TEXT, [PBProfileID] INTEGER, [PBMaterialsID] INTEGER);
CREATE TABLE [PBDoorType] ([ID] INTEGER, [Name] TEXT, [PBProfileID] INTEGER, [PBMaterialsID] INTEGER);
CREATE TABLE [PBSlabType] ([ID] INTEGER, [Name] TEXT, [PBMaterialsID] INTEGER);
CREATE TABLE [PBColumn] ([ID] INTEGER, [IsArc] INTEGER, [PBColumnTypeID] INTEGER, [PBStoreyID] INTEGER,
  [PBStdStoreyID] INTEGER, [StartPointX] REAL, [StartPointY] REAL, [StartPointZ] REAL, [EndPointX] REAL,
  [EndPointY] REAL, [EndPointZ] REAL, [MiddlePointX] REAL, [MiddlePointY] REAL, [MiddlePointZ] REAL, [Rotate] REAL);
CREATE TABLE [PBStorey] ([ID] INTEGER, [Name] TEXT, [PBStdStoreyID] INTEGER, [PBStoreyListID] INTEGER,
  [Elevation] REAL, [Height] REAL, [Num] TEXT);
CREATE TABLE [PBWall] ([ID] INTEGER, [IsArc] INTEGER, [Name] TEXT, [PBWallTypeID] INTEGER, [PBStoreyID] INTEGER,
  [PBStdStoreyID] INTEGER, [StartPointX] REAL, [StartPointY] REAL, [StartPointZ] REAL, [EndPointX] REAL,
  [EndPointY] REAL, [EndPointZ] REAL, [MiddlePointX] REAL, [MiddlePointY] REAL, [MiddlePointZ] REAL, [Height] REAL,
  [SlantAngle] REAL, [IsFireWall] INTEGER, [Offset] REAL);
CREATE TABLE [PBWindow] ([ID] INTEGER, [Name] TEXT, [PBWindowTypeID] INTEGER, [PBStoreyID] INTEGER,
  [PBStdStoreyID] INTEGER, [PBHostClass] TEXT, [PBHostID] INTEGER, [BasePointX] REAL, [BasePointY] REAL,
  [BasePointZ] REAL, [DirectX] REAL, [DirectY] REAL, [DirectZ] REAL, [VertextX] REAL, [VertextY] REAL,
  [VertextZ] REAL);
CREATE TABLE [PBDoor] ([ID] INTEGER, [Name] TEXT, [PBDoorTypeID] INTEGER, [PBStoreyID] INTEGER,
  [PBStdStoreyID] INTEGER, [PBHostClass] TEXT, [PBHostID] INTEGER, [BasePointX] REAL, [BasePointY] REAL,
  [BasePointZ] REAL, [DirectX] REAL, [DirectY] REAL, [DirectZ] REAL, [VertextX] REAL, [VertextY] REAL,
  [VertextZ] REAL);
CREATE TABLE [PBOpening] ([ID] INTEGER, [Name] TEXT, [PBProfileID] INTEGER, [PBStoreyID] INTEGER,
  [PBStdStoreyID] INTEGER, [PBHostClass] TEXT, [PBHostID] INTEGER, [Depth] REAL, [BasePointX] REAL,
  [BasePointY] REAL, [BasePointZ] REAL, [DirectX] REAL, [DirectY] REAL, [DirectZ] REAL, [VertextX] REAL,
  [VertextY] REAL, [VertextZ] REAL);
CREATE TABLE [PBSlab] ([ID] INTEGER, [Name] TEXT, [PBSlabTypeID] INTEGER, [PBStoreyID] INTEGER,
  [PBStdStoreyID] INTEGER, [DirectX] REAL, [DirectY] REAL, [DirectZ] REAL, [CurveBorderCount] INTEGER,
  [CurveBorder] TEXT, [CurveBorderText] TEXT);
CREATE TABLE [PBRoof] ([ID] INTEGER, [Thickness] REAL, [PBMaterialsID] INTEGER, [PBStoreyID] INTEGER,
  [PBStdStoreyID] INTEGER, [CurveBorderCount] INTEGER, [CurveBorder] TEXT, [CurveBorderText] TEXT,
  [IsFlat] INTEGER, [BorderAngle] REAL);
CREATE TABLE [PBStair] ([ID] INTEGER, [Thickness] REAL, [BasePointX] REAL, [BasePointY] REAL, [BasePointZ] REAL,
  [DirectX] REAL, [DirectY] REAL, [DirectZ] REAL, [Width] REAL, [Length] REAL, [Height] REAL, [StepNum] INTEGER);
CREATE TABLE [PBRailing] ([ID] INTEGER, [PBStoreyID] INTEGER, [PBStdStoreyID] INTEGER, [PBStandProfileID] INTEGER,
  [PBHandProfileID] INTEGER, [Name] TEXT, [CurveCount] INTEGER, [CurveText] TEXT, [Height] REAL,
  [HeightInterval] REAL, [WidthInterval] REAL);
CREATE TABLE [PBRoom] ([ID] INTEGER, [Name] TEXT, [PBStoreyID] INTEGER, [PBStdStoreyID] INTEGER,
  [CurveBorderCount] INTEGER, [CurveBorder] TEXT, [CurveBorderText] TEXT);
CREATE TABLE [PBCurtainWall] ([ID] INTEGER, [IsArc] INTEGER, [Name] TEXT, [PBStoreyID] INTEGER,
  [PBStdStoreyID] INTEGER, [Height] REAL, [Width] REAL, [ApartCurve] TEXT, [BordCurve] TEXT);
CREATE TABLE [PBStoreyList] ([ID] INTEGER, [Name] TEXT, [Description] TEXT);
CREATE TABLE [PBStdStorey] ([ID] INTEGER, [Name] TEXT, [PBStoreyListID] INTEGER, [Elevation] REAL, [Height] REAL,
  [Num] INTEGER);
CREATE TABLE [PBProjectInfo] ([ID] INTEGER, [SoftWare] TEXT, [ProjectName] TEXT, [ProjectOwner] TEXT,
  [BuildingName] TEXT, [Author] TEXT, [Address] TEXT, [Location] TEXT, [BaseElevation] REAL, [Description] TEXT,
  [DesignOrganization] TEXT, [Development] TEXT, [Participation] TEXT);
CREATE TABLE [PBBuilding] ([ID] INTEGER, [Type] INTEGER, [Status] INTEGER, [Name] TEXT, [FireRating] INTEGER,
  [EnergyClass] INTEGER, [ElevDifference] REAL, [Elevation] REAL, [Description] TEXT, [Code] INTEGER);
CREATE TABLE [PBAxis] ([ID] INTEGER, [IsArc] INTEGER, [Name] TEXT, [StartPointX] REAL, [StartPointY] REAL,
  [StartPointZ] REAL, [EndPointX] REAL, [EndPointY] REAL, [EndPointZ] REAL, [MiddlePointX] REAL,
  [MiddlePointY] REAL, [MiddlePointZ] REAL);
