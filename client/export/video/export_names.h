// The safe forms of outside texts that become parts of export paths: device names in the export's file
// names, a person's reference as a sub-folder, and a user scheme's export folder.
//
//   exportSafeName("Gate <East>/../x")    // "Gate East..x"
//   exportSafePath("/home/op/../Exports/") // "/home/op/Exports/"
#pragma once

#include <string>

// The text without the characters a file name cannot hold on the operators' systems (< > : " / \ « » ?
// * |), without control characters, and without leading dots (so never "." or "..").
std::string exportSafeName(const std::string& text);

// A folder path from outside: "\" read as "/", control characters dropped, and the parts "." and ".."
// dropped, so the path cannot climb out of the folder it names. A leading and a trailing "/" stay.
std::string exportSafePath(const std::string& path);
