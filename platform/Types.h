#pragma once
// The handful of fixed-width names that window messages, threads and message boxes share.

#include <cstdint>

using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using BOOL = int;
using DWORD = std::uint32_t;
