# An unlit shader of one colour.
shader "Unlit/Color"
property _Color color 1 1 1 1
subshader
tag RenderType Opaque
lod 100
pass
program Unlit-Color.glsl
