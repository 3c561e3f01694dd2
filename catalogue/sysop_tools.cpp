// The sysop's command-line forms of shopedit, run without its screen:
//   shopedit -export STORE [FILE]
//   shopedit -import [-keep-going] [-append] STORE FILE
//   shopedit -check STORE
#include "catalogue/sysop_tools.h"

#include "catalogue/store_export.h"
#include "catalogue/store_import.h"
#include "pc/dos.h"
#include "pc/dos_files.h"
#include "store/product_rules.h"
#include "store/store_check.h"
#include "text/upper_case.h"

namespace catalogue {

using namespace store;
using namespace text;

namespace {

// Turns a command line into one export, import or check of a store and the outcome into messages
// and an exit code. RunSysopTool sorts the arguments into options and plain names, then hands the
// names to Export, Import or Check, which test their number and the store name before any file is
// read. Findings and results go to one stream and complaints to the other. No state is kept
// between calls.
constexpr const char* kUsage =
    "usage: shopedit -export STORE [FILE]\n"
    "       shopedit -import [-keep-going] [-append] STORE FILE\n"
    "       shopedit -check STORE\n";

constexpr const char* kBadStoreName = "a STORE name is 1 to 8 letters and digits";

// Changes ASCII letters alone, whatever the locale. It serves to match forms and options, so
// -Import and -APPEND are taken; names are kept as typed.
std::string LowerCase(const std::string& text) {
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// Gives 2 itself, so that a caller can report and leave in one return statement.
int Usage(std::ostream& err, const std::string& why) {
  err << "shopedit: " << why << "\n" << kUsage;
  return 2;
}

// The store named on the command line, upper-cased; false when it is no
// store name (a path, too long), which could reach files the door never opens.
bool StoreNameArgument(const std::string& argument, std::string& store) {
  // Raised before the test, so "lanterns" on the command line means the store LANTERNS.
  store = UpperCase(argument);
  return IsStoreName(store);
}

int Export(const std::vector<std::string>& names, std::ostream& out, std::ostream& err) {
  if (names.empty() || names.size() > 2) return Usage(err, "-export takes STORE [FILE]");
  std::string store;
  if (!StoreNameArgument(names[0], store)) return Usage(err, kBadStoreName);
  // No FILE, or "-": standard output.
  const bool toOutput = names.size() == 1 || names[1] == "-";
  try {
    for (const char* extension : {".IDX", ".DAT"}) {
      // With the store LANTERNS, FILE is held against LANTERNS.IDX and LANTERNS.DAT before
      // anything is read, since writing the CSV there would destroy the store being exported.
      if (toOutput || !pc::SameFile(names[1], store + extension)) continue;
      err << "shopedit: " << names[1] << " is " << store << extension << ", a file of the store "
          << "itself; nothing written\n";
      return 1;
    }
    std::vector<std::string> problems;
    // The whole CSV is in memory before any output begins, so a refused export leaves an existing
    // FILE as it was.
    std::string csv = ExportStore(store, problems);
    for (const std::string& problem : problems)
      err << "shopedit: " << store << " " << problem << "\n";
    if (toOutput) {
      out << csv;
      // Flushed before the test, as a full disk or closed pipe may show only when the buffer is
      // written out.
      out.flush();
      if (!out) {
        err << "shopedit: the export could not be written to standard output\n";
        return 1;
      }
    } else {
      pc::FileWriteWhole(names[1], csv);
    }
    // The CSV is complete and written by now; the 1 tells a script that some rows would not import
    // again.
    if (!problems.empty()) return 1;
  } catch (const StoreExportRefused& refused) {
    err << "shopedit: " << refused.reason << "\n";
    return 1;
  } catch (const pc::DosError& error) {
    err << "shopedit: " << pc::DosErrorMessage(error) << "\n";
    return 1;
  }
  return 0;
}

int Import(const std::vector<std::string>& names, const ImportOptions& options, std::ostream& out,
           std::ostream& err) {
  if (names.size() != 2) return Usage(err, "-import takes STORE and FILE");
  std::string store;
  if (!StoreNameArgument(names[0], store)) return Usage(err, kBadStoreName);
  const std::string& file = names[1];
  ImportReport report = ImportStoreFile(store, file, options);
  // Printed whether or not the store was written: with -keep-going, bad rows and a replaced store
  // go together.
  for (const RowProblem& problem : report.problems)
    err << file << " line " << problem.line << ": " << problem.reason << "\n";
  if (!report.written) {
    err << "shopedit: " << store << " not changed: " << report.failure << "\n";
    return 1;
  }
  // Builds one line from its parts, such as "TEAS: 1 product imported after the 8 already there, 2
  // bad rows left out".
  out << store << ": " << report.imported << " product" << (report.imported == 1 ? "" : "s")
      << " imported";
  if (options.append) out << " after the " << report.kept << " already there";
  if (!report.problems.empty())
    out << ", " << report.problems.size() << " bad row" << (report.problems.size() == 1 ? "" : "s")
        << " left out";
  out << "\n";
  // The exit code is not changed by this, because the new store already counts as written.
  if (!report.unfinished.empty())
    err << "shopedit: " << store << ": " << report.unfinished
        << "; the next open of the store finishes putting it in place\n";
  return report.problems.empty() ? 0 : 1;
}

int Check(const std::vector<std::string>& names, std::ostream& out, std::ostream& err) {
  if (names.size() != 1) return Usage(err, "-check takes STORE");
  std::string store;
  if (!StoreNameArgument(names[0], store)) return Usage(err, kBadStoreName);
  try {
    StoreCheckReport report = CheckStore(store);
    for (const std::string& finding : report.findings) out << finding << "\n";
    return report.sound ? 0 : 1;
  } catch (const pc::DosError& error) {
    err << "shopedit: " << pc::DosErrorMessage(error) << "\n";
    return 1;
  }
}

}  // namespace

bool IsSysopToolCommand(const std::string& argument) {
  const std::string form = LowerCase(argument);
  return form == "-export" || form == "-import" || form == "-check";
}

int RunSysopTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  // Tested here too, so that the last return below can take whatever is neither -export nor
  // -import to be -check.
  if (arguments.empty() || !IsSysopToolCommand(arguments[0])) return Usage(err, "no form given");
  const std::string form = LowerCase(arguments[0]);
  ImportOptions options;
  std::vector<std::string> names;
  // Options may stand before, between or after the names. A lone "-" is a name, which Export reads
  // as standard output; -append with -export is an unknown option.
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string option = LowerCase(arguments[i]);
    if (form == "-import" && option == "-keep-going")
      options.keepGoing = true;
    else if (form == "-import" && option == "-append")
      options.append = true;
    else if (option.size() > 1 && option[0] == '-')
      return Usage(err, "unknown option " + arguments[i]);
    else
      names.push_back(arguments[i]);
  }
  if (form == "-export") return Export(names, out, err);
  if (form == "-import") return Import(names, options, out, err);
  return Check(names, out, err);
}

}  // namespace catalogue
