#pragma once
// The payload text of a stair: its record's values as tagged items
// (int:, BOOL:, double:, pt:), carried to PDMS in the DESC of
// description-only sub-structures, 80 characters a piece.
#include <string>
#include <vector>

#include "pdms/pdms_records.h"
#include "win/file.h"

// Kind words as the PDMS side and the model database carry them.
extern const wchar_t* const kPdmsLineStairKind;        // "LINESTAIR"
extern const wchar_t* const kPdmsArcStairKind;         // "ARCSTAIR"
extern const wchar_t* const kPdmsRectStairKind;        // "RECTSTAIR"
extern const wchar_t* const kPdmsParallelStairKind;    // "PARALSTAIR"
extern const wchar_t* const kPdmsCornerStairKind;      // "CORNERSTAIR"
extern const wchar_t* const kPdmsDoubleMulStairKind;   // "DBLmULSTAIR", lower-case m
extern const wchar_t* const kPdmsScissorsStairKind;    // "SCISSORSTAIR"
extern const wchar_t* const kPdmsCrossStairKind;       // "CROSSSTAIR"
extern const wchar_t* const kPdmsTriangleStairKind;    // "TRIANGLESTAIR"
extern const wchar_t* const kPdmsRectCornerStairKind;  // "RCCORNERSTAIR"
extern const wchar_t* const kPdmsMultiStairKind;       // "MULTISTAIR"

std::wstring StairPayload(const STPdmsLineStairRecord& r);
std::wstring StairPayload(const STPdmsArcStairRecord& r);
std::wstring StairPayload(const STPdmsRectStairRecord& r);
std::wstring StairPayload(const STPdmsParallelStairRecord& r);
std::wstring StairPayload(const STPdmsCornerStairRecord& r);
std::wstring StairPayload(const STPdmsDoubleMulStairRecord& r);
std::wstring StairPayload(const STPdmsScissorsStairRecord& r);
std::wstring StairPayload(const STPdmsCrossStairRecord& r);
std::wstring StairPayload(const STPdmsTriangleStairRecord& r);
std::wstring StairPayload(const STPdmsRectCornerStairRecord& r);
std::wstring StairPayload(const STPdmsMultiStairRecord& r);

// The kind word of each record type.
const wchar_t* StairKindName(const STPdmsLineStairRecord&);
const wchar_t* StairKindName(const STPdmsArcStairRecord&);
const wchar_t* StairKindName(const STPdmsRectStairRecord&);
const wchar_t* StairKindName(const STPdmsParallelStairRecord&);
const wchar_t* StairKindName(const STPdmsCornerStairRecord&);
const wchar_t* StairKindName(const STPdmsDoubleMulStairRecord&);
const wchar_t* StairKindName(const STPdmsScissorsStairRecord&);
const wchar_t* StairKindName(const STPdmsCrossStairRecord&);
const wchar_t* StairKindName(const STPdmsTriangleStairRecord&);
const wchar_t* StairKindName(const STPdmsRectCornerStairRecord&);
const wchar_t* StairKindName(const STPdmsMultiStairRecord&);

// The stair's number in its structure's name and its pieces' tags: the low
// 32 bits of its object id, signed.
int PdmsStairNumber(const AcDbObjectId& id);

// Appends the consecutive pieces of at most `length` characters; an empty
// text gives none.
void SplitTextIntoChunks(const std::wstring& text, std::vector<std::wstring>& pieces, size_t length);
// One description sub-structure per 80-character piece, tagged
// "_QZSTAIR_;number;index;kind;piece".
void WriteStairDescChunks(const AcDbObjectId& id, const wchar_t* kindName, const std::wstring& payload,
                          CStdioFile* file);

template <class Record>
void SerializeStairRecord(const Record& record, CStdioFile* file) {
  WriteStairDescChunks(record.id, StairKindName(record), StairPayload(record), file);
}
