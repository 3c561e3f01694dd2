// The CSV reader and writer: quoted commas, quotes and line ends, the line
// each record starts on, files a spreadsheet would never write, and the
// writer's quoting read back by the reader.
#include "catalogue/csv.h"

#include <gtest/gtest.h>

namespace {

using catalogue::CsvFault;
using catalogue::CsvLine;
using catalogue::CsvRecord;
using catalogue::CsvSplit;
using Fields = std::vector<std::string>;

// Tables of CSV text go through CsvSplit, and the fields and start line of each record are
// compared with what the table gives. Text the reader refuses must make CsvSplit return false and
// fill in the fault's line and reason. CsvLine's output is compared byte for byte and then split
// again, so writer and reader are held to the same quoting rules.
TEST(CsvSplit, ReadsFieldsAndTheLineEachRecordStartsOn) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Fields> fields;
    std::vector<long> lines;
  };
  const Case cases[] = {
      {"plain, CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"LF and lone CR ends", "a\nb\rc", {{"a"}, {"b"}, {"c"}}, {1, 2, 3}},
      {"empty fields", ",x,\r\n", {{"", "x", ""}}, {1}},
      {"quoted comma and quotes", "\"a,b\",\"say \"\"hi\"\"\"\r\n", {{"a,b", "say \"hi\""}}, {1}},
      {"line ends inside quotes count as lines",
       "\"one\r\ntwo\nthree\",x\r\nnext\r\n",
       {{"one\ntwo\nthree", "x"}, {"next"}},
       {1, 4}},
      {"blank lines skipped", "a\r\n\r\n\r\nb\r\n", {{"a"}, {"b"}}, {1, 4}},
      {"an empty quoted field is a record", "\"\"\r\n", {{""}}, {1}},
      {"no line end at the end", "a,\"b\"", {{"a", "b"}}, {1}},
      {"blanks kept", " a , b ", {{" a ", " b "}}, {1}},
      {"bytes above 127 pass", "caf\xC3\xA9,\xE2\x94\x80", {{"caf\xC3\xA9", "\xE2\x94\x80"}}, {1}},
      // A quote inside a field that does not begin with one is a quote, as
      // spreadsheets and Python's csv module read it.
      {"bare quotes are characters",
       "12\" steel ruler,37\xC2\xB0"
       "36'37.8\"N,say \"hi\",a\"\"b\r\nnext\r\n",
       {{"12\" steel ruler",
         "37\xC2\xB0"
         "36'37.8\"N",
         "say \"hi\"", "a\"\"b"},
        {"next"}},
       {1, 2}},
      {"a blank before a quote makes it bare", " \"a,b\" ", {{" \"a", "b\" "}}, {1}},
  };
  for (const Case& c : cases) {
    std::vector<CsvRecord> records;
    CsvFault fault;
    ASSERT_TRUE(CsvSplit(c.text, records, fault)) << c.name << ": " << fault.reason;
    // The loop below indexes the table by record number, so a wrong count has to end the test
    // here. Only `fields` is measured: a new case needs as many `lines` as `fields`.
    ASSERT_EQ(records.size(), c.fields.size()) << c.name;
    for (size_t r = 0; r < records.size(); ++r) {
      EXPECT_EQ(records[r].fields, c.fields[r]) << c.name << " record " << r;
      EXPECT_EQ(records[r].line, c.lines[r]) << c.name << " record " << r;
    }
  }
}

TEST(CsvSplit, RefusesWhatNoSpreadsheetWritesNamingTheLine) {
  struct Case {
    std::string text;
    long line;
    const char* reason;
  };
  const Case cases[] = {
      {"a\r\n\"open,b\r\nc\r\n", 2, "a quoted field that is never closed"},
      {"a\r\nb\r\n\"x\"y,z\r\n", 3, "text after the closing quote of a field"},
      {"a\r\n\"two\r\nlines\" ,z\r\n", 3, "text after the closing quote of a field"},
  };
  for (const Case& c : cases) {
    std::vector<CsvRecord> records;
    CsvFault fault;
    EXPECT_FALSE(CsvSplit(c.text, records, fault)) << c.text;
    EXPECT_EQ(fault.line, c.line) << c.text;
    EXPECT_EQ(fault.reason, c.reason) << c.text;
  }
}

TEST(CsvLine, QuotesOnlyWhereNeededAndReadsBack) {
  EXPECT_EQ(CsvLine({"TEA01", "6.80", "plain text", ""}), "TEA01,6.80,plain text,\r\n");
  // A comma, a quote, a line end and a blank at either end each call for quotes, while the blank
  // inside "plain text" above does not. A lone LF is written as CR LF.
  EXPECT_EQ(CsvLine({"a,b", "say \"hi\"", "one\ntwo", " lead", "trail "}),
            "\"a,b\",\"say \"\"hi\"\"\",\"one\r\ntwo\",\" lead\",\"trail \"\r\n");
  const Fields awkward = {"", ",", "\"", "\n", "x\ny", "\"\"", " ", "caf\xC3\xA9", "12\" rule"};
  std::vector<CsvRecord> records;
  CsvFault fault;
  ASSERT_TRUE(CsvSplit(CsvLine(awkward) + CsvLine({"next"}), records, fault)) << fault.reason;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fields, awkward);
  EXPECT_EQ(records[1].line, 4) << "the line ends inside fields count";

  // A record of one empty field is no blank line.
  EXPECT_EQ(CsvLine({""}), "\"\"\r\n");
  // The vector still holds the two records from above, so the count of 3 also shows that CsvSplit
  // replaces what it is given.
  ASSERT_TRUE(CsvSplit(CsvLine({"a"}) + CsvLine({""}) + CsvLine({"b"}), records, fault));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].fields, Fields{""});
}

}  // namespace
