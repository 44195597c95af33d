// Writes each argument that it got on a line of its own, after "cwd=" and its working folder, and exits with the
// number of arguments; "--wait" makes it wait a minute first.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <thread>

int main(int argc, char** argv) {
    std::cout << "cwd=" << std::filesystem::current_path().filename().string() << '\n';
    for (int i = 1; i < argc; ++i) {
        std::cout << '[' << argv[i] << "]\n";
        if (std::string_view(argv[i]) == "--wait") {
            std::cout.flush();
            std::this_thread::sleep_for(std::chrono::minutes(1));
        }
    }
    return argc - 1;
}
