# Settings every target of our own gets: warnings as errors, and the
# sanitizers when the build asks for them. Third-party code never goes
# through this function.
function(quorvane_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Werror)
  if(QUORVANE_SIMULATED_DEVICE)
    target_compile_definitions(${target} PUBLIC QUORVANE_SIMULATED_DEVICE=1)
  endif()
  if(QUORVANE_TRUST_DEV_CERTIFICATE)
    target_compile_definitions(${target} PUBLIC QUORVANE_TRUST_DEV_CERTIFICATE=1)
  endif()
  if(QUORVANE_DEV_START_ADDRESS)
    target_compile_definitions(${target} PUBLIC QUORVANE_DEV_START_ADDRESS=1)
  endif()
  get_target_property(kind ${target} TYPE)
  # Sanitized programs read UBSan's suppressions from the repository.
  if(QUORVANE_SANITIZE AND kind STREQUAL "EXECUTABLE")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizers/sanitizer_options.cpp)
    target_compile_definitions(${target} PRIVATE
      QUORVANE_UBSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/cmake/sanitizers/ubsan.supp")
  endif()
endfunction()

if(QUORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QUORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUORVANE_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
