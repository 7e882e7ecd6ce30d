# Fuzz targets of the readers of analyzer output (arcs files, witness paths of session reports).
if(TARGET verifier_bridge)
  torv_fuzz(fuzz_readback_arcs ${CMAKE_CURRENT_LIST_DIR}/readback_arcs.cpp verifier_bridge)
  torv_fuzz(fuzz_readback_paths ${CMAKE_CURRENT_LIST_DIR}/readback_paths.cpp verifier_bridge)
endif()
