// A full disk for the files under one directory, in this process (see write_shim.cpp).
#pragma once

// From now on, files under dir (with its final "/") take freeBytes more bytes
// in all; writes beyond fail with ENOSPC, the first of them short.
extern "C" void vkrShimFull(const char *dir, long freeBytes);
// Disks are no longer full.
extern "C" void vkrShimOff();
