// MediaContainer: whether a file's content is a medium that a player may be given: a container
// that holds everything it plays, told by its first bytes. The player reads what it is given by
// its content, so a playlist, a manifest, a list of files to join or a movie whose data lies
// elsewhere would make it open other files, outside the backup too, or wait on a named pipe:
// none of those is given to it. Pure function of an open file; any thread.
#pragma once

class RawFile;

namespace MediaContainer {
// Rules (MediaContainer.cpp) applied to the open file's bytes.
bool SelfContained(const RawFile& file);
}  // namespace MediaContainer
