#pragma once
// Whole-file reading and writing. Writing goes to a temporary file in the same folder that is
// renamed over the target, so a failed save never destroys the file it would replace.
#include <string>

namespace dz {

struct FileResult {
    bool ok = false;
    std::string error; // strerror text when !ok
};

FileResult ReadWholeFile(const std::string& path, std::string& out);
FileResult WriteFileAtomically(const std::string& path, const std::string& bytes);

} // namespace dz
