// Comma-separated values: a small reader and writer of RFC 4180 files.
//
// The reader walks the text once through four states (between fields, in a
// plain field, in a quoted field, just after its closing quote), a table
// giving what each byte does in each. A quote
// inside a field that does not begin with one is a quote like any other
// character (12" steel ruler), as spreadsheets and Python's csv module read
// it; text after a closing quote, which no spreadsheet writes, is reported,
// not guessed at.
#include "catalogue/csv.h"

namespace catalogue {

namespace {

bool NeedsQuotes(const std::string& field) {
  if (field.empty()) return false;
  return field.find_first_of(",\"\r\n") != std::string::npos || field.front() == ' ' ||
         field.back() == ' ';
}

enum class Place { FieldStart, Plain, Quoted, AfterQuote };
enum class Byte { Quote, Comma, LineEnd, Other };
enum class Action {
  None,
  Keep,         // the byte is part of the field
  KeepLineEnd,  // a line end inside quotes, kept as one LF
  OpenQuote,
  EndField,
  EndRecord,
  Stray,  // text after a closing quote
};
struct Step {
  Action action;
  Place next;
};

// What each byte does in each place: rows are places, columns bytes.
constexpr Step kSteps[4][4] = {
    // FieldStart
    {{Action::OpenQuote, Place::Quoted},
     {Action::EndField, Place::FieldStart},
     {Action::EndRecord, Place::FieldStart},
     {Action::Keep, Place::Plain}},
    // Plain: a quote here is a character like any other
    {{Action::Keep, Place::Plain},
     {Action::EndField, Place::FieldStart},
     {Action::EndRecord, Place::FieldStart},
     {Action::Keep, Place::Plain}},
    // Quoted
    {{Action::None, Place::AfterQuote},
     {Action::Keep, Place::Quoted},
     {Action::KeepLineEnd, Place::Quoted},
     {Action::Keep, Place::Quoted}},
    // AfterQuote: a second quote is a doubled one, standing for one
    {{Action::Keep, Place::Quoted},
     {Action::EndField, Place::FieldStart},
     {Action::EndRecord, Place::FieldStart},
     {Action::Stray, Place::AfterQuote}},
};

Byte Classify(char c) {
  if (c == '"') return Byte::Quote;
  if (c == ',') return Byte::Comma;
  if (c == '\n' || c == '\r') return Byte::LineEnd;
  return Byte::Other;
}

// The records read so far and the one being read.
struct CsvReader {
  explicit CsvReader(std::vector<CsvRecord>& into) : records(into) {}

  std::vector<CsvRecord>& records;
  CsvRecord record{1, {}};
  std::string field;
  long line = 1;
  long quoteLine = 0;
  bool quoted = false;  // the record has a quoted field: it is not a blank line

  void EndField() {
    record.fields.push_back(field);
    field.clear();
  }
  void EndRecord() {
    EndField();
    bool blank = record.fields.size() == 1 && record.fields[0].empty() && !quoted;
    if (!blank) records.push_back(record);
    record = CsvRecord{};
    record.line = line;
    quoted = false;
  }
};

}  // namespace

bool CsvSplit(const std::string& text, std::vector<CsvRecord>& records, CsvFault& fault) {
  records.clear();
  CsvReader reader{records};
  Place place = Place::FieldStart;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CR LF is one line end
    const Step step = kSteps[static_cast<size_t>(place)][static_cast<size_t>(Classify(c))];
    switch (step.action) {
      case Action::None:
        break;
      case Action::Keep:
        reader.field += c;
        break;
      case Action::KeepLineEnd:
        reader.field += '\n';
        ++reader.line;
        break;
      case Action::OpenQuote:
        reader.quoteLine = reader.line;
        reader.quoted = true;
        break;
      case Action::EndField:
        reader.EndField();
        break;
      case Action::EndRecord:
        ++reader.line;
        reader.EndRecord();
        break;
      case Action::Stray:
        fault = {reader.line, "text after the closing quote of a field"};
        return false;
    }
    place = step.next;
  }
  if (place == Place::Quoted) {
    fault = {reader.quoteLine, "a quoted field that is never closed"};
    return false;
  }
  if (place != Place::FieldStart || !reader.field.empty() || !reader.record.fields.empty())
    reader.EndRecord();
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
