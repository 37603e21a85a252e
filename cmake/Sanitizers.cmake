if(MARVIX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Leak detection stays on; what the suppressions file names are allocations that system
  # libraries keep for the life of the process (font configuration caches), not leaks of ours.
  set(MARVIX_TEST_ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0")
  # The program under the window tests: thread-local storage is not scanned, since with a module
  # loaded at run time (the web engine's) the leak checker's tracer faults reading it at exit.
  # Blocks held only there would be reported, not hidden.
  set(MARVIX_UI_TEST_ENVIRONMENT "${MARVIX_TEST_ENVIRONMENT}:use_tls=0")
else()
  set(MARVIX_TEST_ENVIRONMENT "")
  set(MARVIX_UI_TEST_ENVIRONMENT "")
endif()
