# Warnings and sanitizer flags live in one INTERFACE target that every project target links.
add_library(korvan_warnings INTERFACE)
target_compile_options(korvan_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Wimplicit-fallthrough)
if(KORVAN_WERROR)
    target_compile_options(korvan_warnings INTERFACE -Werror)
endif()

# Compiled into every project target and linked into every program and test that uses one (a static
# library passes its link-only requirements on to whatever links it).
add_library(korvan_sanitizers INTERFACE)
if(KORVAN_SANITIZE)
    target_compile_options(korvan_sanitizers INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=all)
    target_link_options(korvan_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
target_link_libraries(korvan_warnings INTERFACE korvan_sanitizers)
