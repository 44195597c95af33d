find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
if(WIN32)
    set(OPENSSL_USE_STATIC_LIBS TRUE)
endif()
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

if(WIN32)
    # On Windows every library is a static one (scripts/build-windows), and what each needs in turn is named here.
    set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 user32 advapi32)
    set_property(TARGET FreeTDS::DbLib APPEND PROPERTY INTERFACE_LINK_LIBRARIES OpenSSL::SSL OpenSSL::Crypto ws2_32
        crypt32 secur32)
    set_property(TARGET Pcre::Pcre2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)
endif()

add_compile_definitions(QT_NO_KEYWORDS QT_NO_CAST_TO_ASCII)
