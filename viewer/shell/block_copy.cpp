/*
 * Duplicates a global block by locking source and copy together; the source is never freed, and
 * the copy comes back unlocked.
 */
#include "viewer/shell/block_copy.h"

#include "platform/kernel.h"
#include "viewer/dib/large_block.h"

HGLOBAL CopyBlockAs(HGLOBAL block, UINT flags) {
  // GlobalSize can exceed the size first requested, so any rounding bytes are copied too.
  DWORD size = GlobalSize(block);
  if (size == 0) return 0;
  HGLOBAL copy = GlobalAlloc(flags, size);
  if (!copy) return 0;
  void* from = GlobalLock(block);
  void* to = GlobalLock(copy);
  if (!from || !to) {
    if (from) GlobalUnlock(block);
    if (to) GlobalUnlock(copy);
    GlobalFree(copy);
    return 0;
  }
  CopyLargeBlock(to, from, size);
  GlobalUnlock(block);
  GlobalUnlock(copy);
  return copy;
}

HGLOBAL DuplicateGlobalBlock(HGLOBAL block) { return CopyBlockAs(block, GHND); }
