#pragma once
// "Did you mean": the known name a mistyped word most likely stands for.
//
// Principles of operation:
// - A name is a near miss when the word, its leading dashes aside, is one
//   typing slip from it (a letter missed, added, changed or two swapped;
//   two slips for names of six letters or more), or when the word is the
//   start of that name and of no other.
// - Only a name that is nearer than every other is offered: a guess among
//   equals would mislead more than it helps.
//
// Calls:
//   nearMiss(word, names)    the name meant, or empty
//   didYouMean(word, names)  ": did you mean NAME?", or empty, for a message
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::string nearMiss(std::string_view word, const std::vector<std::string_view>& names);
std::string didYouMean(std::string_view word, const std::vector<std::string_view>& names);

}  // namespace platform
