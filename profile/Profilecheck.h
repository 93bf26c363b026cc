#pragma once
// What the profile reader silently makes of a file, for a front end that
// tells its operator. The reader itself stays as it is: a value that does not
// parse reads as 0, a file it cannot take as text reads as what its bytes say.

#include <string>
#include <vector>

// One sentence per problem, naming the file or the key and its text; empty
// when the file reads as it looks. A file that cannot be read has no problems
// here (the caller says so itself).
std::vector<std::string> ProfileFileProblems(const std::string& fileName);
