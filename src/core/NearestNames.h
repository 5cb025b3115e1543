#pragma once
#include <string>
#include <vector>

// The accepted names closest to a name that was not found, for an author's
// fault message: at most `limit` of them, nearest first (edit distance,
// letters compared without case), only those close enough to be a likely
// slip. Empty when none is.
std::vector<std::string> FindNearestNames(const std::string& name, const std::vector<std::string>& accepted,
                                          size_t limit = 3);

// "no variable $cuont (nearest: $count, $counter)": `what` followed by the
// nearest names when there are some.
std::string DescribeUnknownName(const std::string& what, const std::string& name,
                                const std::vector<std::string>& accepted);
