// File names of the lists and summaries: the suffix of a name is what
// follows its last "." (dots in folder names and earlier in the name are
// part of the base), and the files beside a file are found whatever the
// case of their names.
#pragma once

#include <string>
#include <string_view>

namespace korvalin {

// The last suffix with its dot (".PDD"); empty when the name has none.
std::string SuffixOf(const std::string& path);
// True when the last suffix is `suffix` in any case.
bool HasSuffix(const std::string& path, std::string_view suffix);
// The path without its last suffix.
std::string WithoutSuffix(const std::string& path);
// The existing file base + suffix, found whatever its case; base + suffix
// as given when none exists.
std::string FindBeside(const std::string& base, std::string_view suffix);
// The name without its folder.
std::string FileNameOf(const std::string& path);
// The folder of a path ("." for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace korvalin
