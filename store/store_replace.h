// Replacing a store's two files as one change.
//
// A writer builds both new files beside the store under hidden names and
// flushes them, then writes and flushes a small commit record (<store>.TXN)
// naming them, puts them in the old files' places and removes the record.
// Whoever opens the store next finishes a replace that a stopped writer
// left committed, or opens the files the record names; a writer starting
// discards the leftovers of one that never committed. So after a kill at
// any point the store is the old one or the new one, whole.
//
// The lock file <store>.LCK (never removed) carries two record locks:
//   byte 0  the writer's: held for as long as a program may change the
//           store (an import, the editor with the store open), so a second
//           writer is refused and told who holds it (the file's text);
//   byte 1  the replace's: held exclusive by a writer from the commit to
//           the record's removal, shared by a reader while it opens the pair.
// A reader that cannot open the lock file (none yet, or no rights) opens
// without it and checks what it opened against the names and the record,
// opening again when a replace came in between.
#pragma once
#include <string>

#include "store/store_files.h"

namespace store {

// The files beside a store, for the docs and the tests.
std::string StoreLockFileName(const std::string& name);      // NAME.LCK
std::string StoreCommitRecordName(const std::string& name);  // NAME.TXN
std::string StoreNewIndexName(const std::string& name);      // .NAME.IDX.NEW
std::string StoreNewDataName(const std::string& name);       // .NAME.DAT.NEW
std::string StoreNewRecordName(const std::string& name);     // .NAME.TXN.NEW

// A program's hold on a store as its writer.
struct StoreWriter {
  std::string name;
  std::string holder;  // "shopedit -import (pid 4242 on bbs1)"
  int lockFile = 0;    // pc handle of the lock file, 0 when not held
};
bool StoreWriterHeld(const StoreWriter& writer);

// Takes the store's writer lock for `program` ("shopedit -import"), then
// finishes a replace a stopped writer committed or removes the leftovers of
// one it did not. False, with the holder's text ("shopedit (pid 4242 on
// bbs1)") in `holder`, when another program is the store's writer. A lock
// file that cannot be made or locked throws DosError.
bool StoreWriterBegin(const std::string& name, const std::string& program, StoreWriter& writer,
                      std::string& holder);
void StoreWriterEnd(StoreWriter& writer);

// Puts `index` and `data` in the place of the store's two files as one
// change. Throws DosError when the old store stays as it was. Gives "" when
// the new store is in place, or the failure's text when the change was
// committed but a step after it failed: every open then sees the new store
// and the next one that can write finishes putting it in place.
std::string StoreReplace(const StoreWriter& writer, const std::string& index,
                         const std::string& data);

// Opens the store's two files as one whole pair, the old or the new one
// when a replace is under way (StoreOpen). With `finish`, a replace that a
// stopped writer committed is finished when this program can write the
// folder; without, nothing is written (the files the record names are
// opened).
void StoreOpenWhole(const std::string& name, bool finish, StoreFiles& store);

// What a stopped replace of store `name` left, as the sysop is told it (""
// when nothing): one committed, which the next open finishes, or one that
// never was, whose files the next writer removes. Changes nothing. A
// program that finishes or undoes one says so in the sysop's log.
std::string StoreReplaceLeft(const std::string& name);

// Both files' bytes as one whole pair, changing nothing.
void StoreReadWhole(const std::string& name, std::string& index, std::string& data);

}  // namespace store
