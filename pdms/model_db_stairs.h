#pragma once
// Stairs of the model database: each Stair row's kind word and payload
// text (the items our PDMS export writes) back into the kind's record and
// a kernel stair in the current drawing.
#include <string>
#include <vector>

#include "pdms/model_db_import.h"
#include "pdms/pdms_records.h"

// Appends the texts between the ":" and ";" separators of a payload, in
// order; a text after the last separator is dropped.
void SplitPayloadTokens(const CString& text, std::vector<CString>& tokens);

// Fills a kind's record from the tokens of its payload; false, the record
// zero-filled, when a value is missing or no number.
bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsLineStairRecord& r);
bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsArcStairRecord& r);
bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsRectStairRecord& r);
bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsParallelStairRecord& r);
bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsCornerStairRecord& r);
bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsDoubleMulStairRecord& r);
bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsCrossStairRecord& r);
bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsTriangleStairRecord& r);
bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsRectCornerStairRecord& r);
bool ReadStairRecord(const std::vector<CString>& tokens, STPdmsMultiStairRecord& r);

// Creates at most one stair from a Stair row (its "type" and "Pref");
// a row that builds nothing is tallied.
void CreateDbStair(const DbRow& row, DbSkipTally& skips);
