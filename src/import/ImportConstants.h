/*
 * Gives each text of the importer a fixed number, so that code names a message and importText
 * fetches its wording from strings.json. A number and its entry in that file have to change
 * together, since nothing here ties the two at compile time. The numbers run upwards with gaps
 * between them, so a new id needs a number that is free both here and in the JSON.
 */
#pragma once

// Ids of the import texts (src/resources/import/strings.json), fetched with importText.
namespace calvenor::importer::ids {

// Two constants with the same number would still compile and would fetch the same text, so keep
// every value distinct.
constexpr int DataSetNotDefined = 24000;
constexpr int DBGridNotDefined = 24001;
constexpr int ListViewNotDefined = 24002;
constexpr int StringGridNotDefined = 24003;
constexpr int FileNameNotSpecified = 24005;
constexpr int FileDoesNotExist = 24006;
constexpr int MapIsEmpty = 24007;
constexpr int MissingMapDefinition = 24009;
constexpr int MapColumnNotFound = 24010;
constexpr int AllowedImportsEmpty = 24013;
constexpr int KeyColumnsNotDefined = 24014;
constexpr int KeyColumnNotFound = 24015;
constexpr int BooleanTrueText = 24028;
constexpr int BooleanFalseText = 24029;
constexpr int NullText = 24030;
constexpr int LogStarted = 24084;
constexpr int LogFinished = 24085;
constexpr int LogErrorsFound = 24086;
constexpr int LogNoErrorFound = 24087;

// Texts of this importer's own checks and reports.
constexpr int LineNotUtf8 = 24500;
constexpr int LineFieldCount = 24501;
constexpr int QuotedFieldNotClosed = 24502;
constexpr int ValueNotConvertible = 24503;
constexpr int ImportStopped = 24504;
constexpr int ImportResult = 24505;
constexpr int DataSetNotWritable = 24506;
constexpr int DataSetNotOpen = 24507;
constexpr int FileReadError = 24508;
constexpr int ErrorLogOpenError = 24509;
constexpr int LineError = 24510;
constexpr int RecordError = 24511;
constexpr int ImportStoppedRowsKept = 24512;
constexpr int ValueNotReadable = 24513;
constexpr int KindDate = 24514;
constexpr int KindTime = 24515;
constexpr int KindDateTime = 24516;
constexpr int KindNumber = 24517;
constexpr int DbfDateUnreadable = 24540;
constexpr int TypedValueOfOtherKind = 24541;
constexpr int KindBoolean = 24542;
constexpr int AccessDateUnreadable = 24543;

} // namespace calvenor::importer::ids
