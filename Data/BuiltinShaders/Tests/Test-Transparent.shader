# One colour on both faces, blended by its alpha over what is there, without depth writes.
shader "Tests/Transparent"
property _Color color 1 1 1 1
subshader
tag RenderType Transparent
pass
cull 0
zwrite 0
blend 5 10
program ../Unlit-Color.glsl
