/*
 * Turns a stair record into one line of tagged text and writes that text to the macro as a run of
 * small sub-structures. A StairPayload overload feeds the record's fields to an Items builder in a
 * fixed order, StairKindName picks the matching kind word, and WriteStairDescChunks cuts the text
 * and tags the pieces. Values carry a type tag but no field name, so their order is the format:
 * moving, adding or dropping one shifts the meaning of those after it.
 */
#include "pdms/stair_payload.h"

#include <cmath>
#include <cstdint>

#include "pdms/macro_writer.h"
#include "win/format.h"

// These words go unchanged into the DESC tag of each piece, so changing one changes the written
// format, not just a label.
const wchar_t* const kPdmsLineStairKind = L"LINESTAIR";
const wchar_t* const kPdmsArcStairKind = L"ARCSTAIR";
const wchar_t* const kPdmsRectStairKind = L"RECTSTAIR";
const wchar_t* const kPdmsParallelStairKind = L"PARALSTAIR";
const wchar_t* const kPdmsCornerStairKind = L"CORNERSTAIR";
const wchar_t* const kPdmsDoubleMulStairKind = L"DBLmULSTAIR";
const wchar_t* const kPdmsScissorsStairKind = L"SCISSORSTAIR";
const wchar_t* const kPdmsCrossStairKind = L"CROSSSTAIR";
const wchar_t* const kPdmsTriangleStairKind = L"TRIANGLESTAIR";
const wchar_t* const kPdmsRectCornerStairKind = L"RCCORNERSTAIR";
const wchar_t* const kPdmsMultiStairKind = L"MULTISTAIR";

namespace {

// Builds the payload by appending; each call returns the same object, so a chain writes its items
// from left to right. Int(3).Bool(1) gives "int:3;BOOL:1;".
class Items {
 public:
  Items& Int(int v) { return Add(L"int:%d;", v); }
  Items& Ints(std::initializer_list<int> vs) {
    for (int v : vs) Int(v);
    return *this;
  }
  Items& Bool(int v) { return Add(L"BOOL:%d;", v); }
  Items& Bools(std::initializer_list<int> vs) {
    for (int v : vs) Bool(v);
    return *this;
  }
  // A value PDMS cannot read (NaN, infinite) goes as 0.
  Items& Double(double v) { return Add(L"double:%g;", std::isfinite(v) ? v : 0.0); }
  // All three coordinates share one pt tag and go through PdmsTrunc to fit %d, so a reader takes a
  // point as a single item.
  Items& Point(const AcGePoint3d& p) {
    text_ += win::Format(L"pt:%d:%d:%d;", PdmsTrunc(p.x), PdmsTrunc(p.y), PdmsTrunc(p.z));
    return *this;
  }
  std::wstring Text() const { return text_; }

 private:
  template <class T>
  Items& Add(const wchar_t* format, T v) {
    text_ += win::Format(format, v);
    return *this;
  }
  std::wstring text_;
};

// Shared tail of the payloads that end in flags, angle and place. It reads the fields by name, so
// a record type without one of the six does not compile.
template <class R>
Items& SixFlags(Items& items, const R& r) {
  return items.Bools({r.flag20, r.flag21, r.outRail, r.autoOutRail, r.autoOutRail2, r.autoRail});
}

}  // namespace

// The narrowing goes through unsigned types first, so the upper half is dropped before the sign is
// applied: an id of 0x1FFFFFFFF gives -1.
int PdmsStairNumber(const AcDbObjectId& id) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(id.value())));
}

std::wstring StairPayload(const STPdmsLineStairRecord& r) {
  Items i;
  i.Ints({r.stepHeight, r.stepWidth, r.stepNum, r.stairWidth}).Bools({r.sideBeam2, r.sideBeam4});
  // Here and in the arc stair the point comes before the angle; the payloads that use SixFlags put
  // the angle first.
  return i.Point(r.location).Double(r.angle).Text();
}

std::wstring StairPayload(const STPdmsArcStairRecord& r) {
  Items i;
  i.Ints({r.stepHeight, r.stepNum, r.radiusIn, r.radiusOut}).Bools({r.sideBeam2, r.sideBeam4});
  return i.Point(r.center).Double(r.startAngle).Double(r.sweepAngle).Text();
}

std::wstring StairPayload(const STPdmsCornerStairRecord& r) {
  Items i;
  i.Ints({r.stepNum1, r.stepNum2, r.stepHeight, r.stepWidth, r.stairWidth, r.mStairWidth, r.slabSize, r.slabLength,
          r.startSide, r.railHeight, r.railWidth, r.railDistMid, r.railDist, r.railDistToSide, r.beamHeight,
          r.beamThick, r.slabThick});
  return SixFlags(i, r).Double(r.angle).Point(r.location).Text();
}

std::wstring StairPayload(const STPdmsCrossStairRecord& r) {
  Items i;
  // The reserved values are written too, so the ones after them keep their positions.
  i.Ints({r.stepNum, r.stepHeight, r.stepWidth, r.spaceWidth, r.stairWidth, r.slabSize, r.wellWidth, r.reserved1,
          r.startSide, r.railHeight, r.railWidth, r.reserved2, r.railDist, r.railDistToSide, r.beamHeight,
          r.beamThick, r.slabThick});
  return SixFlags(i, r).Double(r.angle).Point(r.location).Text();
}

std::wstring StairPayload(const STPdmsDoubleMulStairRecord& r) {
  Items i;
  i.Ints({r.stepNum1, r.stepNum2, r.stepNum3, r.stepHeight, r.stepWidth, r.stairWidth, r.mStairWidth, r.stairWidth2,
          r.spaceWidth, r.slabWidth, r.slabSize, r.slabWidthM, r.slabSizeM, r.startSide, r.railHeight, r.railWidth,
          r.railDist, r.railDistSide, r.railDistToSide, r.beamHeight, r.beamThick, r.slabThick});
  return SixFlags(i, r).Double(r.angle).Point(r.location).Text();
}

std::wstring StairPayload(const STPdmsParallelStairRecord& r) {
  Items i;
  i.Ints({r.stepNum1, r.stepNum2, r.stepHeight, r.stepWidth, r.spaceWidth, r.stairWidth, r.mStairWidth, r.wellWidth,
          r.slabSize, r.alignment, r.startSide, r.railHeight, r.railWidth, r.railDistMid, r.railDist,
          r.railDistToSide, r.beamHeight, r.beamThick, r.slabThick});
  return SixFlags(i, r).Double(r.angle).Point(r.location).Text();
}

std::wstring StairPayload(const STPdmsRectStairRecord& r) {
  Items i;
  i.Ints({r.stepNum1, r.stepNum2, r.stepHeight, r.stepWidth, r.spaceWidth, r.stairWidth, r.wellWidth, r.slabSize,
          r.alignment, r.startSide, r.railHeight, r.railWidth, r.railDistMid, r.railDist, r.railDistToSide,
          r.beamHeight, r.beamThick, r.slabThick});
  return SixFlags(i, r).Double(r.angle).Point(r.location).Text();
}

std::wstring StairPayload(const STPdmsScissorsStairRecord& r) {
  // The cast selects the rectangular overload; without it this function would call itself without
  // end. The two kinds share one layout and are told apart only by the kind word.
  return StairPayload(static_cast<const STPdmsRectStairRecord&>(r));
}

std::wstring StairPayload(const STPdmsTriangleStairRecord& r) {
  Items i;
  // This order differs from the other stairs: railDistToSide comes before railDist, and slabThick
  // stands ahead of startSide instead of last.
  i.Ints({r.stepNum, r.stepHeight, r.stepWidth, r.stairWidth, r.slabSize, r.spaceWidth, r.slabThick, r.startSide,
          r.railHeight, r.railWidth, r.reserved2, r.railDistToSide, r.railDist, r.beamHeight, r.beamThick});
  return SixFlags(i, r).Double(r.angle).Point(r.location).Text();
}

std::wstring StairPayload(const STPdmsRectCornerStairRecord& r) {
  Items i;
  i.Ints({r.stepHeight, r.stepWidth, r.stairWidth1, r.stairWidth2, r.stairWidth3, r.stairWidth4, r.slabSize1,
          r.slabSize2, r.slabSize3, r.slabLength1, r.slabLength2, r.slabLength3, r.stepNum1, r.stepNum2, r.stepNum3,
          r.stepNum4, r.startSide, r.stairNum, r.railHeight, r.railWidth, r.reserved2, r.railDist,
          r.railDistToSide, r.beamHeight, r.beamThick, r.slabThick});
  return SixFlags(i, r).Double(r.angle).Point(r.location).Text();
}

std::wstring StairPayload(const STPdmsMultiStairRecord& r) {
  Items i;
  // The count is held to 0..100 before it is used as the loop bound: -1 becomes 0 and 130 becomes
  // 100. The clamped n is also what gets written, so it always equals the number of pt items that
  // follow.
  int n = r.pointCount < 0 ? 0 : r.pointCount > 100 ? 100 : r.pointCount;
  i.Ints({r.stepHeight, r.stepWidth, r.param0, r.stepCount, r.sideFlag, n});
  for (int k = 0; k < n; ++k) i.Point(r.points[k]);
  // param7 goes last, after param9; keep this order. No angle or location follows, as the path
  // points already give the place.
  i.Ints({r.param4, r.param5, r.param6, r.param8, r.param9, r.param7});
  return i.Bools({r.flag20, r.flag21, r.flag13, r.flag15, r.flag15b, r.flag4}).Text();
}

// The overload is chosen by the static type, so a scissors record passed as its rectangular base
// would be tagged RECTSTAIR.
const wchar_t* StairKindName(const STPdmsLineStairRecord&) { return kPdmsLineStairKind; }
const wchar_t* StairKindName(const STPdmsArcStairRecord&) { return kPdmsArcStairKind; }
const wchar_t* StairKindName(const STPdmsRectStairRecord&) { return kPdmsRectStairKind; }
const wchar_t* StairKindName(const STPdmsParallelStairRecord&) { return kPdmsParallelStairKind; }
const wchar_t* StairKindName(const STPdmsCornerStairRecord&) { return kPdmsCornerStairKind; }
const wchar_t* StairKindName(const STPdmsDoubleMulStairRecord&) { return kPdmsDoubleMulStairKind; }
const wchar_t* StairKindName(const STPdmsScissorsStairRecord&) { return kPdmsScissorsStairKind; }
const wchar_t* StairKindName(const STPdmsCrossStairRecord&) { return kPdmsCrossStairKind; }
const wchar_t* StairKindName(const STPdmsTriangleStairRecord&) { return kPdmsTriangleStairKind; }
const wchar_t* StairKindName(const STPdmsRectCornerStairRecord&) { return kPdmsRectCornerStairKind; }
const wchar_t* StairKindName(const STPdmsMultiStairRecord&) { return kPdmsMultiStairKind; }

void SplitTextIntoChunks(const std::wstring& text, std::vector<std::wstring>& pieces, size_t length) {
  // A zero length would never advance the loop below.
  if (length == 0) return;
  // substr shortens the last piece by itself: 170 characters at length 80 give 80, 80 and 10.
  // Pieces already in the vector stay.
  for (size_t at = 0; at < text.size(); at += length) pieces.push_back(text.substr(at, length));
}

void WriteStairDescChunks(const AcDbObjectId& id, const wchar_t* kindName, const std::wstring& payload,
                          CStdioFile* file) {
  std::vector<std::wstring> pieces;
  // The limit covers the payload piece alone; the tag in front of it comes on top. A cut may fall
  // inside an item, so the pieces must be joined in index order before the text is parsed. An
  // empty payload writes nothing.
  SplitTextIntoChunks(payload, pieces, 80);
  int number = PdmsStairNumber(id);
  for (size_t i = 0; i < pieces.size(); ++i) {
    WritePdmsLine(file, L"NEW SUBSTRUCTURE\n");
    WritePdmsLine(file, L"BUIL false\n");
    WritePdmsLine(file, L"SHOP false\n");
    // The index counts from 0. Payloads built by StairPayload hold no apostrophe, so the quoted
    // text is not closed early.
    WritePdmsLine(file, L"DESC '" +
                            win::Format(L"_QZSTAIR_;%d;%d;%s;%s", number, static_cast<int>(i), kindName,
                                        pieces[i].c_str()) +
                            L"'\n");
    WritePdmsLine(file, L"\n");
    // Closes this sub-structure before the next NEW, so the pieces become siblings instead of
    // nesting.
    WritePdmsLine(file, L"END\n");
  }
}
