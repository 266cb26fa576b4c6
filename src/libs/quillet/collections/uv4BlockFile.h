// Block files of the memory collections: a flat run of records of one size B
// chosen by the caller, each the first B bytes of one stored copy. No header,
// no count. On loading, a record's first 4 bytes (little-endian) are its key
// and a trailing part shorter than B is ignored.
#pragma once

#include <functional>
#include <string>

#include "types.h"

// Paths arrive as 8-bit (code page 936) or UTF-16 texts.
std::string v4PathFromAnsi(const char* FileName);
std::string v4PathFromWide(const char16_t* FileName);

// Writes one record per call of Next (which returns false when done, else
// the copy and its length). Copies shorter than BlockSize are padded with
// zeros. The file is replaced only when it was written completely.
bool v4SaveBlockFile(const std::string& Path, Integer BlockSize,
                     const std::function<bool(const void*& Data, Cardinal& Len)>& Next);

// Calls Add for every whole record. False when the file cannot be read or
// BlockSize is below 4 or above the largest block.
bool v4LoadBlockFile(const std::string& Path, Integer BlockSize,
                     const std::function<void(Cardinal Key, const Byte* Rec)>& Add);
