// Comma-separated values: a small reader and writer of RFC 4180 files.
//
// The reader walks the text once with four states (between fields, in a
// plain field, in a quoted field, just after its closing quote). A quote
// inside a field that does not begin with one is a quote like any other
// character (12" steel ruler), as spreadsheets and Python's csv module read
// it; text after a closing quote, which no spreadsheet writes, is reported,
// not guessed at.
#include "catalogue/csv.h"

namespace catalogue {

namespace {

enum class Place { FieldStart, Plain, Quoted, AfterQuote };

bool NeedsQuotes(const std::string& field) {
  if (field.empty()) return false;
  return field.find_first_of(",\"\r\n") != std::string::npos || field.front() == ' ' ||
         field.back() == ' ';
}

}  // namespace

bool CsvSplit(const std::string& text, std::vector<CsvRecord>& records, CsvFault& fault) {
  records.clear();
  long line = 1;
  CsvRecord record;
  record.line = 1;
  std::string field;
  Place place = Place::FieldStart;
  long quoteLine = 0;
  bool quoted = false;  // the record has a quoted field: it is not a blank line

  auto endField = [&] {
    record.fields.push_back(field);
    field.clear();
    place = Place::FieldStart;
  };
  auto endRecord = [&] {
    endField();
    bool blank = record.fields.size() == 1 && record.fields[0].empty() && !quoted;
    if (!blank) records.push_back(record);
    record = CsvRecord{};
    record.line = line;
    quoted = false;
  };

  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool lineEnd = c == '\n' || c == '\r';
    if (lineEnd && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    switch (place) {
      case Place::Quoted:
        if (c == '"') {
          place = Place::AfterQuote;
        } else if (lineEnd) {
          field += '\n';
          ++line;
        } else {
          field += c;
        }
        continue;
      case Place::AfterQuote:
        if (c == '"') {  // a doubled quote stands for one
          field += '"';
          place = Place::Quoted;
          continue;
        }
        if (c != ',' && !lineEnd) {
          fault = {line, "text after the closing quote of a field"};
          return false;
        }
        break;
      case Place::FieldStart:
        if (c == '"') {
          place = Place::Quoted;
          quoteLine = line;
          quoted = true;
          continue;
        }
        break;
      case Place::Plain:
        break;
    }
    if (c == ',') {
      endField();
    } else if (lineEnd) {
      ++line;
      endRecord();
    } else {
      field += c;
      place = Place::Plain;
    }
  }
  if (place == Place::Quoted) {
    fault = {quoteLine, "a quoted field that is never closed"};
    return false;
  }
  if (place != Place::FieldStart || !field.empty() || !record.fields.empty()) endRecord();
  return true;
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t f = 0; f < fields.size(); ++f) {
    if (f > 0) line += ',';
    const std::string& field = fields[f];
    // A lone empty field quoted, or the line would read as a blank one.
    if (fields.size() == 1 && field.empty()) {
      line += "\"\"";
      continue;
    }
    if (!NeedsQuotes(field)) {
      line += field;
      continue;
    }
    line += '"';
    for (char c : field) {
      if (c == '"')
        line += "\"\"";
      else if (c == '\n')
        line += "\r\n";
      else
        line += c;
    }
    line += '"';
  }
  return line + "\r\n";
}

}  // namespace catalogue
