// The cache of images loaded from files: a doubly linked list of movable blocks, keyed by
// the exact file name, holding discardable copies that the memory manager may drop.
#pragma once

#include "platform/types.h"

#pragma pack(push, 1)
struct CacheEntry {
  HGLOBAL Previous;
  HGLOBAL Next;
  char FileName[128];
  WORD FileDate;
  WORD FileTime;
  HGLOBAL HeaderCopy;
  HGLOBAL ImageCopy;
};
#pragma pack(pop)
static_assert(sizeof(CacheEntry) == 140);

// Makes the head node (never matched) into ViewerState.ImageCache; none when it cannot be had.
void InitImageCache();
// Appends an entry with discardable copies of both blocks (image none: a discarded copy).
// The copy of the current image (MemoryDib) gets its block at once and its bytes from
// CompleteImageCache, so that a large picture is shown before it is copied.
void AddToImageCache(LPCSTR file_name, HGLOBAL header, HGLOBAL image);
// Fills the copy the last entry still owes from the current image. Runs once the image is
// on the screen, and before anything may change or free the image (every command, freeing
// the image, every lookup); a copy whose image is gone is discarded, which makes the entry
// stale. Does nothing when nothing is owed.
void CompleteImageCache();
// Whether CompleteImageCache has a copy to fill.
bool ImageCacheOwesCopy();
// 1 and fresh copies of both blocks for an entry whose file and copies are unchanged; 0
// otherwise, after removing a stale entry; the places are then left untouched.
int FindInImageCache(LPCSTR file_name, HGLOBAL* header, HGLOBAL* image);
// Frees every node, the head included, and every copy.
void FreeImageCache();
