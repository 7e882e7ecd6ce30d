# Fuzz target of the explorer's path and list files and its predicate compiler.
if(TARGET verifier_explorer)
  torv_fuzz(fuzz_explorer_files ${CMAKE_CURRENT_LIST_DIR}/explorer_files.cpp verifier_explorer)
endif()
