# Writes Version.cpp from its template with the current commit. configure_file leaves the file alone
# when its text is the same, so only a new commit recompiles it (and relinks the programs).
set(TORV_COMMIT "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" describe --always --dirty --abbrev=10 --match "NoTagsWanted"
                  OUTPUT_VARIABLE TORV_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
configure_file("${SOURCE_DIR}/version/Version.cpp.in" "${OUTPUT}" @ONLY)
