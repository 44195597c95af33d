find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Widgets)

# For the libraries that ship no CMake package.
function(fenwix_find_library target header library)
    find_path(${library}_INCLUDE_DIR ${header} REQUIRED)
    find_library(${library}_LIBRARY ${library} REQUIRED)
    add_library(${target} UNKNOWN IMPORTED)
    set_target_properties(${target} PROPERTIES
        IMPORTED_LOCATION ${${library}_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${${library}_INCLUDE_DIR})
endfunction()

fenwix_find_library(FreeTDS::DbLib sybdb.h sybdb)
fenwix_find_library(Pcre::Pcre2 pcre2.h pcre2-8)
fenwix_find_library(TomCrypt::TomCrypt tomcrypt.h tomcrypt)

add_compile_definitions(QT_NO_KEYWORDS QT_NO_CAST_TO_ASCII)
