// Basic types shared by every program and library of the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Text kinds. Every signature says which one it takes; convert only at
// boundaries (see text.h).
using UnicodeString = std::u16string;  // UTF-16, the programs' own text
using AnsiString = std::string;        // code page 936 bytes (libraries, Pelu)
using Utf8String = std::string;        // UTF-8

using Byte = std::uint8_t;
using Word = std::uint16_t;
using WideChar = char16_t;             // one UTF-16 unit, as key events carry it
using Cardinal = std::uint32_t;
using Integer = std::int32_t;
using Int64 = std::int64_t;

// The standard Windows calling convention of the factories and callbacks is
// the platform's default here; the macro keeps call sites self-describing.
#define STDCALL
