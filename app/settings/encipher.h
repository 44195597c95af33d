#pragma once

// The build tool that enciphers values for the deployment file with that file's SystemPassword. Values come from
// standard input, one per line in UTF-8, so that no secret shows in a command line; each enciphered value is
// written on a line of its own, in the same order.

#include <iosfwd>
#include <string>
#include <vector>

// arguments without the program name; returns the exit code.
int RunEncipher(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err);
