# velmo_generate_managed_classes(SET <name> ASSEMBLY <file.dll> [ALIASES <file.dll>...] INCLUDE_PREFIX <dir>
#                                DESCRIPTIONS <file.toml>... OUT_SOURCES <var>)
# Runs the managed class generator over one set of class descriptions at build time. The header
# (<dir>/<name>.gen.h), the bindings header (<dir>/<name>Bindings.gen.h) and the source land in the build
# tree under generated/<dir>; the source is appended to <var>.
set(VELMO_MANAGED_CLASS_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/generate_managed_classes.py)
function(velmo_generate_managed_classes)
    cmake_parse_arguments(A "" "SET;ASSEMBLY;INCLUDE_PREFIX;OUT_SOURCES" "ALIASES;DESCRIPTIONS" ${ARGN})
    set(dir ${CMAKE_BINARY_DIR}/generated/${A_INCLUDE_PREFIX})
    set(header ${dir}/${A_SET}.gen.h)
    set(bindings ${dir}/${A_SET}Bindings.gen.h)
    set(source ${dir}/${A_SET}.gen.cpp)
    set(alias_args "")
    foreach(alias ${A_ALIASES})
        list(APPEND alias_args --alias ${alias})
    endforeach()
    add_custom_command(
        OUTPUT ${header} ${bindings} ${source}
        COMMAND ${Python3_EXECUTABLE} ${VELMO_MANAGED_CLASS_GENERATOR} --set ${A_SET} --assembly ${A_ASSEMBLY}
                ${alias_args} --include-prefix ${A_INCLUDE_PREFIX} --header ${header} --bindings ${bindings}
                --source ${source} ${A_DESCRIPTIONS}
        DEPENDS ${VELMO_MANAGED_CLASS_GENERATOR} ${A_DESCRIPTIONS}
        COMMENT "Generating the managed classes of ${A_SET}")
    set(${A_OUT_SOURCES} ${${A_OUT_SOURCES}} ${header} ${bindings} ${source} PARENT_SCOPE)
endfunction()
