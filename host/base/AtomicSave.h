// Saving a file so that it holds either all of its old bytes or all of the new ones, whatever
// fails on the way: the text viewer, the designer and string lists save through here.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace kel {

// Takes the next bytes of the file being written; raises EInOutError when they cannot be written.
using TWriteBytes = std::function<void(std::string_view)>;

// Writes what `produce` hands to its writer to a temporary file in the target's folder, flushes
// it to disk, gives it the target's permissions (and owner, where allowed) and renames it over
// the target. A symbolic link stays a link: the file it points to is written, and created when it
// does not exist yet. A pipe or a device named as the target takes the bytes as they come. On any
// failure (an exception from `produce` included) the target is left as it was, the temporary
// file is removed and the exception goes on; the library's own are EInOutError naming `path`.
// A file this user may not write is refused even though its folder would let it be replaced.
void SaveFileAtomically(const std::string& path, const std::function<void(const TWriteBytes&)>& produce);
void SaveFileAtomically(const std::string& path, std::string_view bytes);

// Where saving `path` writes: the end of its chain of symbolic links (relative links resolved
// from the folder holding each), or `path` itself when it is no link. EInOutError for a loop.
std::string SaveTarget(const std::string& path);

}  // namespace kel
