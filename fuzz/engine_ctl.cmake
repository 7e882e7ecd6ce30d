# The formula language: scanner, parser, binding to a small net, canonical form.
torv_fuzz(fuzz_ctl ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_ctl.cpp engine)
