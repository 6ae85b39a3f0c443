// Field-by-field comparison of two notes, naming the first difference.
#pragma once

#include <string>

#include "note/model.h"

namespace testsupport {

// Empty when the notes are equal, else the name of the first field that differs.
std::string firstDifference(const dulk::Document& a, const dulk::Document& b);

}  // namespace testsupport
