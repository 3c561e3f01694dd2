// Comma-separated values as spreadsheets exchange them (RFC 4180): fields
// split by commas, records by line ends, a field in double quotes may hold
// commas, line ends and doubled quotes; a quote elsewhere is a character.
#pragma once
#include <string>
#include <vector>

namespace catalogue {

// One record and the line of the file it starts on (from 1).
struct CsvRecord {
  long line = 0;
  std::vector<std::string> fields;
};

// Where and why a file is not CSV.
struct CsvFault {
  long line = 0;
  std::string reason;
};

// Splits `text` into records. CR LF, a lone LF or a lone CR ends a record;
// inside quotes each of them is kept as one LF. A quote inside a field
// that does not begin with one is kept as it stands. Records that are
// wholly empty (blank lines) are skipped. False, with the first fault,
// when a quote is left open or stray text follows a closing quote.
bool CsvSplit(const std::string& text, std::vector<CsvRecord>& records, CsvFault& fault);

// One record as a line of the file: fields quoted when they hold a comma,
// a quote, a line end or a blank at either end, ended by CR LF. An LF
// inside a field is written as CR LF. A record of one empty field is
// written "" (a bare line end reads as a blank line).
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace catalogue
