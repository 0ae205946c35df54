# One colour on both faces, opaque.
shader "Tests/Unlit"
property _Color color 1 1 1 1
subshader
tag RenderType Opaque
pass
cull 0
program ../Unlit-Color.glsl
