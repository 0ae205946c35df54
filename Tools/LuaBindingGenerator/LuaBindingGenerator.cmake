# velmo_generate_lua_bindings(MANIFEST <list.toml> OUT_SOURCES <var> SURFACE <var> DESCRIPTIONS <class.toml>...)
# Generates the binding functions, registrations and binder-list definition of one manifest into the
# build tree (generated/LuaBindings/<List>.gen.cpp) and its surface dump (<List>.surface.txt).
set(VELMO_LUA_BINDING_GENERATOR ${VELMO_ROOT}/Tools/LuaBindingGenerator/generate_lua_bindings.py)

function(velmo_generate_lua_bindings)
    cmake_parse_arguments(A "" "MANIFEST;OUT_SOURCES;SURFACE" "DESCRIPTIONS" ${ARGN})
    get_filename_component(list_name ${A_MANIFEST} NAME_WE)
    set(dir ${CMAKE_BINARY_DIR}/generated/LuaBindings)
    set(source ${dir}/${list_name}.gen.cpp)
    set(surface ${dir}/${list_name}.surface.txt)
    add_custom_command(
        OUTPUT ${source} ${surface}
        COMMAND ${Python3_EXECUTABLE} ${VELMO_LUA_BINDING_GENERATOR} --manifest ${A_MANIFEST} --source ${source}
                --surface ${surface} ${A_DESCRIPTIONS}
        DEPENDS ${VELMO_LUA_BINDING_GENERATOR} ${VELMO_ROOT}/Tools/ManagedClassGenerator/generate_managed_classes.py
                ${A_MANIFEST} ${A_DESCRIPTIONS}
        COMMENT "Generating the Lua bindings of ${list_name}")
    set(${A_OUT_SOURCES} ${${A_OUT_SOURCES}} ${source} PARENT_SCOPE)
    if(A_SURFACE)
        set(${A_SURFACE} ${surface} PARENT_SCOPE)
    endif()
endfunction()
