# The program folder: both programs and everything they look for beside themselves.
set(FENWIX_PROGRAM_DIR ${PROJECT_BINARY_DIR}/bin)

# fenwix_add_library(<name> SOURCES ... [PUBLIC <libraries>] [PRIVATE <libraries>])
function(fenwix_add_library name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;PUBLIC;PRIVATE")
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# fenwix_add_program(<name> SOURCES ... LIBRARIES ...): a deliverable, with its version, in the program folder.
function(fenwix_add_program name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBRARIES")
    add_executable(${name} WIN32 ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FENWIX_PROGRAM_DIR})
    fenwix_add_version(${name})
    install(TARGETS ${name} RUNTIME DESTINATION .)
endfunction()
