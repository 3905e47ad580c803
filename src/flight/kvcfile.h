#pragma once
// The .kvc file form of a flight text, and loading any file as lines of text.
#include <string>
#include <string_view>

namespace dz {

// Splits at CR, LF or CR LF and writes each piece followed by CR LF; the text ends at the first
// zero byte. An empty buffer gives an empty file.
std::string ToKvcText(std::string_view buf);

// What loading a file "as lines of text" puts into the TransferBuffer: the same splitting, each
// line followed by CR LF.
std::string LinesToTransferText(std::string_view fileBytes);

// The upper-case last three characters of a full file name; empty when the name has 4 or fewer
// characters (the loaded type is then left as it was).
std::string FileTypeOf(std::string_view fullName);

} // namespace dz
