// Windows-style paths on a case-sensitive file system.
//
// The programs build paths the way they did on Windows: the application
// folder plus a relative part with backslashes, in whatever letter case the
// code happens to use ("Config\set.xml" and "config\Messages.xml" name the
// same folder). ResolvePath turns such a path into the real one on disk:
// backslashes become slashes and each component is matched to an existing
// entry without regard to ASCII letter case. Components that do not exist
// are kept as written, so a new file is created inside the existing folder
// whatever case the caller used for it. Directory listings used for the
// matching are cached and re-read when a lookup misses or a cached name has
// gone.
#pragma once

#include <string>
#include <string_view>

#include "types.h"

namespace plat {

// The application folder with a trailing '/': the folder of the running
// executable, or the value of the environment variable DUNSO_APPDIR when it
// is set and not empty.
Utf8String AppPath();

// File name of the running executable (no folder), e.g. "dunso".
Utf8String ExecutableName();

// Folder, with a trailing '/', of the program or shared library file whose
// code or data holds address (a library finds its own folder by passing one
// of its functions); empty when the address belongs to no loaded file.
Utf8String ModuleFolder(const void* address);
// The full path of that file; empty as above.
Utf8String ModuleFile(const void* address);

// The real path of a Windows-style path. Both '\' and '/' separate
// components; a path that does not start with '/' is taken relative to
// AppPath(). The result uses '/' only. Paths are UTF-8 here.
Utf8String ResolvePath(std::string_view path);
// Same for the programs' UTF-16 paths.
Utf8String ResolvePath(std::u16string_view path);
// ResolvePath for a caller that has just looked for the path as written
// (under AppPath() when relative, slashes for backslashes) and found no
// file there, or knows it was missing a moment ago: that look is not made.
// Same result. found, when given: whether an entry was found for every
// component (in any letter case).
Utf8String ResolvePathNotAsWritten(std::string_view path, bool* found = nullptr);

// Forgets every cached directory listing.
void ClearPathCache();

// Replaces the contents of file (a real path) as one step: the data goes to
// a new file beside it, is flushed to the disk and renamed over the old one,
// so a reader or a crash leaves the old contents or the new, never a part.
// mode < 0 keeps the permissions of the file replaced (0644 for a new one);
// otherwise the file gets mode whatever the umask. Returns 0, or the errno
// of the step that failed; the temporary file never stays behind.
int ReplaceFile(const std::string& file, std::string_view data, int mode = -1);

}  // namespace plat
