#include <iostream>
#include <string>
#include <vector>

#include "app/settings/encipher.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return RunEncipher(arguments, std::cin, std::cout, std::cerr);
}
