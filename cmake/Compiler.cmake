set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Designated initializers leave members out on purpose, hence the one exception.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers -Werror)

# GCC 12 reports an impossible overlap inside std::string when optimising (GCC bug 105329).
add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

set(FENWIX_SANITIZE "" CACHE STRING "Value for -fsanitize=, or empty")
if(FENWIX_SANITIZE)
    add_compile_options(-fsanitize=${FENWIX_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${FENWIX_SANITIZE})
endif()

# Instruments every library for coverage-guided fuzzing; only the harness links the fuzzer's main.
option(FENWIX_FUZZ "Build the libFuzzer harness over the readers of outside bytes (clang only)" OFF)
if(FENWIX_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()
