#pragma once
// Counts the walls a Universal VTT file holds while reading its text, before any of it is kept: each line
// segment of "line_of_sight" and "objects_line_of_sight" and each entry of "portals". A file with far
// more walls than a scene takes is so refused in a fraction of the time and memory its full parse needs.
//
//   if (countUvttWalls(text, 100000) > 100000) ...   // stopped reading at the 100,001st
#include <cstddef>
#include <string_view>

namespace tabletop {

// The walls of the file's top-level lists, stopping at `stopAbove` + 1. Every entry counts, well formed or
// not, so the count is never below what the full parse keeps. A text that is not JSON counts what was read
// before the fault.
std::size_t countUvttWalls(std::string_view text, std::size_t stopAbove);

}  // namespace tabletop
