# Warnings and sanitizer flags live in one INTERFACE target that every project target links.
add_library(korvan_warnings INTERFACE)
target_compile_options(korvan_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Wimplicit-fallthrough)
if(KORVAN_WERROR)
    target_compile_options(korvan_warnings INTERFACE -Werror)
endif()

if(KORVAN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()
