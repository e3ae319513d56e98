#pragma once
// A new file under a name nobody uses yet, for a conversion's output that is written under a
// temporary name beside its final one and renamed only once it is complete, so that no cut-off
// file ever carries a final name.

#include <cstdio>
#include <string>

// Creates a new file, open for writing ("w"), whose name is prefix (a path) followed by six
// characters chosen so that no existing file is replaced; its name goes to *path. Null when none
// can be created (errno tells why).
std::FILE* CreateUniqueFile(const std::string& prefix, std::string* path);
