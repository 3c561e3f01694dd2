// Stores the door could not show, in the sysop's log.
#include "shop/store_log.h"

#include "door/dos_services.h"
#include "pc/sysop_log.h"

namespace shop {

namespace {

// Empty when the length is whole records. A length of 0 passes too, so an empty file is not named
// here.
std::string LengthFault(const std::string& file, long length, int recordLength) {
  if (length % recordLength == 0) return "";
  return file + " is " + std::to_string(length) + " bytes, not whole " +
         std::to_string(recordLength) + "-byte records";
}

}  // namespace

void LogMissingStore(const std::string& name) {
  // Expects at least one file to be missing: with both there, the last branch would still name the
  // .IDX.
  const bool data = door::FileExists(name + ".DAT"), index = door::FileExists(name + ".IDX");
  std::string missing = !data && !index ? name + ".DAT and " + name + ".IDX are"
                        : !data         ? name + ".DAT is"
                                        : name + ".IDX is";
  pc::LogEvent("Store " + name + " asked for: " + missing + " not there");
}

void LogRefusedStore(const std::string& name, const store::StoreFiles& files) {
  std::string why =
      LengthFault(name + ".IDX", store::StoreIndexLength(files), store::kIndexRecordLength);
  const std::string data =
      LengthFault(name + ".DAT", store::StoreDataLength(files), store::kDataRecordLength);
  // The separator goes in only when both files are at fault.
  if (!data.empty()) why += (why.empty() ? "" : "; ") + data;
  // Both lengths are whole, so what made OpenStoreFiles refuse the store is an index without
  // records.
  if (why.empty()) why = name + ".IDX holds no product";
  pc::LogEvent("Store " + name + " refused, damaged or empty: " + why);
}

}  // namespace shop
