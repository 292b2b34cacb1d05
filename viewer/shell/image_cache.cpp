#include "viewer/shell/image_cache.h"

#include <cstring>

#include "platform/kernel.h"
#include "viewer/dib/large_block.h"
#include "viewer/shell/block_copy.h"
#include "viewer/shell/viewer_state.h"

namespace {

// Last-write stamp of a file; a file that cannot be opened gets a stamp no file has
// (a time with 31 "double seconds" and 63 minutes), so its entry counts as changed.
void FileStamp(LPCSTR name, WORD* date, WORD* time) {
  *date = 0xFFFF;
  *time = 0xFFFF;
  OFSTRUCT record;
  HFILE file = OpenFile(name, &record, OF_READ);
  if (file == HFILE_ERROR) return;
  if (DosGetFileDateTime(file, date, time) != 0) {
    *date = 0xFFFF;
    *time = 0xFFFF;
  }
  _lclose(file);
}

bool Discarded(HGLOBAL block) { return block == 0 || (GlobalFlags(block) & GMEM_DISCARDED) != 0; }

// The bytes of the newest entry's image copy, still to be copied from the current image: the
// copy's block is made with its entry, its bytes once the image is on the screen (copying a
// large picture would hold back its first frame) or before anything may change the image.
struct OwedCopy {
  HGLOBAL copy = 0;
  HGLOBAL source = 0;
};
OwedCopy Owed;

}  // namespace

void CompleteImageCache() {
  const OwedCopy owed = Owed;
  Owed = OwedCopy{};
  if (!owed.copy || Discarded(owed.copy)) return;
  // Only the image it was made for fills the copy; without it the entry is stale at once.
  const DWORD size = GlobalSize(owed.copy);
  void* to = GlobalLock(owed.copy);
  void* from = owed.source == ViewerState.MemoryDib && GlobalSize(owed.source) == size
                   ? GlobalLock(owed.source)
                   : nullptr;
  if (to && from) CopyLargeBlock(to, from, size);
  if (from) GlobalUnlock(owed.source);
  if (to) GlobalUnlock(owed.copy);
  if (!to || !from) GlobalDiscard(owed.copy);
}

bool ImageCacheOwesCopy() { return Owed.copy != 0; }

void InitImageCache() { ViewerState.ImageCache = GlobalAlloc(GHND, sizeof(CacheEntry)); }

void AddToImageCache(LPCSTR file_name, HGLOBAL header, HGLOBAL image) {
  CompleteImageCache();
  HGLOBAL last = ViewerState.ImageCache;
  if (!last) return;
  for (;;) {
    auto* node = static_cast<CacheEntry*>(GlobalLock(last));
    if (!node) return;
    HGLOBAL next = node->Next;
    GlobalUnlock(last);
    if (!next) break;
    last = next;
  }
  HGLOBAL fresh = GlobalAlloc(GHND, sizeof(CacheEntry));
  if (!fresh) return;
  auto* entry = static_cast<CacheEntry*>(GlobalLock(fresh));
  auto* tail = static_cast<CacheEntry*>(GlobalLock(last));
  if (!entry || !tail) {
    if (entry) GlobalUnlock(fresh);
    if (tail) GlobalUnlock(last);
    GlobalFree(fresh);
    return;
  }
  tail->Next = fresh;
  entry->Previous = last;
  entry->Next = 0;
  lstrcpy(entry->FileName, file_name);
  FileStamp(file_name, &entry->FileDate, &entry->FileTime);
  const UINT flags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DISCARDABLE;
  entry->HeaderCopy = header ? CopyBlockAs(header, flags) : 0;
  if (!image) {
    entry->ImageCopy = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 0);
  } else if (image != ViewerState.MemoryDib) {
    entry->ImageCopy = CopyBlockAs(image, flags);
  } else {
    entry->ImageCopy = GlobalAlloc(flags, GlobalSize(image));
    if (entry->ImageCopy) Owed = OwedCopy{entry->ImageCopy, image};
  }
  GlobalUnlock(last);
  GlobalUnlock(fresh);
}

int FindInImageCache(LPCSTR file_name, HGLOBAL* header, HGLOBAL* image) {
  CompleteImageCache();
  HGLOBAL here = ViewerState.ImageCache;
  if (!here) return 0;
  HGLOBAL match = 0;
  while (!match) {
    auto* node = static_cast<CacheEntry*>(GlobalLock(here));
    if (!node) return 0;
    HGLOBAL next = node->Next;
    GlobalUnlock(here);
    if (!next) break;
    here = next;
    auto* candidate = static_cast<CacheEntry*>(GlobalLock(here));
    if (!candidate) return 0;
    if (lstrcmp(candidate->FileName, file_name) == 0) match = here;
    GlobalUnlock(here);
  }
  if (!match) return 0;

  auto* entry = static_cast<CacheEntry*>(GlobalLock(match));
  WORD date, time;
  FileStamp(file_name, &date, &time);
  if (date != entry->FileDate || time != entry->FileTime || Discarded(entry->HeaderCopy) ||
      Discarded(entry->ImageCopy)) {
    if (entry->HeaderCopy) GlobalFree(entry->HeaderCopy);
    if (entry->ImageCopy) GlobalFree(entry->ImageCopy);
    HGLOBAL previous = entry->Previous;
    HGLOBAL next = entry->Next;
    GlobalUnlock(match);
    if (auto* p = static_cast<CacheEntry*>(GlobalLock(previous))) {
      p->Next = next;
      GlobalUnlock(previous);
    }
    if (next) {
      if (auto* n = static_cast<CacheEntry*>(GlobalLock(next))) {
        n->Previous = previous;
        GlobalUnlock(next);
      }
    }
    GlobalFree(match);
    return 0;
  }
  // Both copies must be had, or neither is handed out.
  HGLOBAL h = DuplicateGlobalBlock(entry->HeaderCopy);
  HGLOBAL i = h ? DuplicateGlobalBlock(entry->ImageCopy) : 0;
  GlobalUnlock(match);
  if (!h || !i) {
    if (h) GlobalFree(h);
    return 0;
  }
  *header = h;
  *image = i;
  return 1;
}

void FreeImageCache() {
  Owed = OwedCopy{};
  HGLOBAL here = ViewerState.ImageCache;
  while (here) {
    auto* node = static_cast<CacheEntry*>(GlobalLock(here));
    HGLOBAL next = 0;
    if (node) {
      next = node->Next;
      if (node->HeaderCopy) GlobalFree(node->HeaderCopy);
      if (node->ImageCopy) GlobalFree(node->ImageCopy);
      GlobalUnlock(here);
    }
    GlobalFree(here);
    here = next;
  }
  ViewerState.ImageCache = 0;
}
