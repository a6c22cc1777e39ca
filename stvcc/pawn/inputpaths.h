// Path identity of source files: the normalised form that tells whether two
// names reach the same file, and the lookup of a file already opened.
#pragma once

#include <string>

// Fills `key` with the path's components joined by "/" (empty and "." components
// dropped, ".." resolved), led by "/" for an absolute path. False when a ".."
// climbs above the start or there are more than 64 components: such a path
// cannot be told apart from others.
bool path_key(const char* path, std::string& key);

// The first input file of this pass, in opening order, that names the same file
// as `path`; null when there is none or the path cannot be normalised.
const char* find_inputfile_samepath(const char* path);
