#pragma once
// Windows-1252 is the character set of everything the instrument sends and of every file the
// program writes; the core keeps those bytes as they are and converts only for display.
#include <string>
#include <string_view>

namespace dz {

std::string Cp1252ToUtf8(std::string_view bytes);
// Characters without a Windows-1252 form become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

} // namespace dz
