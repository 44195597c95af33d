# Windows programs carry their version, manifest and icon as resources.
if(WIN32)
    enable_language(RC)
endif()
set(_fenwix_cmake_dir ${CMAKE_CURRENT_LIST_DIR})

# The program folder: both programs and everything they look for beside themselves.
set(FENWIX_PROGRAM_DIR ${PROJECT_BINARY_DIR}/bin)

# fenwix_add_library(<name> SOURCES ... [PUBLIC <libraries>] [PRIVATE <libraries>])
function(fenwix_add_library name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;PUBLIC;PRIVATE")
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# fenwix_add_program(<name> SOURCES ... LIBRARIES ... [ICON <file.ico>]): a deliverable, with its version, in the
# program folder. On Windows a GUI program, with the icon and a manifest that makes it DPI-aware.
function(fenwix_add_program name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "ICON" "SOURCES;LIBRARIES")
    add_executable(${name} WIN32 ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FENWIX_PROGRAM_DIR})
    fenwix_add_version(${name})
    if(WIN32)
        _fenwix_add_program_resources(${name} "${ARG_ICON}")
        # The shipped file carries no symbol table, which is most of a static Qt program's size.
        target_link_options(${name} PRIVATE $<$<CONFIG:Release>:-s>)
    endif()
    install(TARGETS ${name} RUNTIME DESTINATION .)
endfunction()

# The manifest (resource 1 of type 24) and the icon that Explorer shows for the program file.
function(_fenwix_add_program_resources target icon)
    set(FENWIX_MANIFEST_NAME "Fenwix.${target}")
    set(FENWIX_MANIFEST_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
    set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    configure_file(${_fenwix_cmake_dir}/windows/program.manifest ${manifest} @ONLY)
    set(lines "1 24 \"${manifest}\"")
    if(icon)
        get_filename_component(icon "${icon}" ABSOLUTE)
        # Qt gives its windows the icon of this name too.
        list(APPEND lines "IDI_ICON1 ICON \"${icon}\"")
    endif()
    list(JOIN lines "\n" content)
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_program.rc CONTENT "${content}\n" @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_program.rc)
    set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}_program.rc APPEND PROPERTY OBJECT_DEPENDS
        ${manifest} ${icon})
endfunction()

# fenwix_import_qt_plugins(<target> <plugin>...): links the named Qt plugins (Qt6::<plugin>) into the program where Qt
# is a static library (the Windows build), whose programs find no plugin at run time; elsewhere Qt loads them itself.
function(fenwix_import_qt_plugins target)
    get_target_property(type Qt6::Gui TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
        return()
    endif()
    list(TRANSFORM ARGN PREPEND Qt6:: OUTPUT_VARIABLE plugins)
    qt_import_plugins(${target} INCLUDE ${plugins})
endfunction()

# fenwix_add_version(<target>): compiles the version record into the program, from the one version of project().
# The record is the marker 7F "FENWIX-VERSION" 7F, the four numbers as 16-bit little-endian values and a check word
# (A5A5 with each number xor-ed in), which GetFileVersionParts looks for in the program file.
function(fenwix_add_version target)
    set(bytes 0x7F)
    foreach(char F E N W I X - V E R S I O N)
        list(APPEND bytes "'${char}'")
    endforeach()
    list(APPEND bytes 0x7F)
    set(check 42405) # 0xA5A5
    foreach(part MAJOR MINOR PATCH TWEAK)
        set(number "${PROJECT_VERSION_${part}}")
        if(number STREQUAL "")
            set(number 0)
        endif()
        if(number GREATER 65535)
            message(FATAL_ERROR "Version part ${part} (${number}) does not fit in 16 bits")
        endif()
        math(EXPR check "${check} ^ ${number}")
        math(EXPR low "${number} & 255" OUTPUT_FORMAT HEXADECIMAL)
        math(EXPR high "${number} >> 8" OUTPUT_FORMAT HEXADECIMAL)
        list(APPEND bytes ${low} ${high})
    endforeach()
    math(EXPR low "${check} & 255" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR high "${check} >> 8" OUTPUT_FORMAT HEXADECIMAL)
    list(APPEND bytes ${low} ${high})
    list(LENGTH bytes size)
    list(JOIN bytes ", " initializer)

    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_record.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT
"// Made by the build from the project's version (${PROJECT_VERSION}); never referenced, only looked for.
extern \"C\" {
extern const unsigned char fenwix_version_record[${size}];
#if defined(__GNUC__)
__attribute__((used))
#endif
const unsigned char fenwix_version_record[${size}] = {${initializer}};
}
" @ONLY)
    target_sources(${target} PRIVATE ${source})
    if(WIN32)
        _fenwix_add_version_resource(${target})
    endif()
endfunction()

# The version resource that Windows shows in the file's properties and that GetFileVersionInfo reads.
function(_fenwix_add_version_resource target)
    set(parts)
    foreach(part MAJOR MINOR PATCH TWEAK)
        set(number "${PROJECT_VERSION_${part}}")
        if(number STREQUAL "")
            set(number 0)
        endif()
        list(APPEND parts ${number})
    endforeach()
    list(JOIN parts "," comma_version)
    list(JOIN parts "." dotted_version)
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
        set(output_name ${target})
    endif()
    set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    file(CONFIGURE OUTPUT ${resource} CONTENT
"#include <winver.h>
VS_VERSION_INFO VERSIONINFO
FILEVERSION ${comma_version}
PRODUCTVERSION ${comma_version}
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE VFT2_UNKNOWN
BEGIN
    BLOCK \"StringFileInfo\"
    BEGIN
        BLOCK \"040904B0\"
        BEGIN
            VALUE \"CompanyName\", \"${PROJECT_NAME}\"
            VALUE \"FileDescription\", \"${output_name}\"
            VALUE \"FileVersion\", \"${dotted_version}\"
            VALUE \"InternalName\", \"${output_name}\"
            VALUE \"OriginalFilename\", \"${output_name}.exe\"
            VALUE \"ProductName\", \"${PROJECT_NAME}\"
            VALUE \"ProductVersion\", \"${dotted_version}\"
        END
    END
    BLOCK \"VarFileInfo\"
    BEGIN
        VALUE \"Translation\", 0x409, 1200
    END
END
" @ONLY)
    target_sources(${target} PRIVATE ${resource})
endfunction()

# fenwix_forbid_qt(<target>): fails the configuration when the target links Qt, directly or through another target.
# Checked once every folder has been read, so that later link additions count too.
function(fenwix_forbid_qt target)
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL _fenwix_check_no_qt ${target} ${target})")
endfunction()

function(_fenwix_check_no_qt root target)
    if(NOT TARGET ${target})
        return()
    endif()
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
        set(target ${aliased})
    endif()
    get_property(seen GLOBAL PROPERTY _fenwix_no_qt_seen_${root})
    if(target IN_LIST seen)
        return()
    endif()
    set_property(GLOBAL APPEND PROPERTY _fenwix_no_qt_seen_${root} ${target})
    if(target MATCHES "^Qt[0-9]*::")
        message(FATAL_ERROR "${root} must not link Qt, but reaches ${target}")
    endif()
    set(libraries)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(found ${target} ${property})
        if(found)
            list(APPEND libraries ${found})
        endif()
    endforeach()
    foreach(library IN LISTS libraries)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
        if(library MATCHES "^Qt[0-9]*::")
            message(FATAL_ERROR "${root} must not link Qt, but reaches ${library} through ${target}")
        endif()
        _fenwix_check_no_qt(${root} ${library})
    endforeach()
endfunction()
