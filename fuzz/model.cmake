# Fuzz target of the model library's module-file reader.
if(TARGET verifier_model)
  torv_fuzz(fuzz_model_reader ${CMAKE_CURRENT_LIST_DIR}/model_reader.cpp verifier_model)
endif()
