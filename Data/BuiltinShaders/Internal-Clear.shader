# Clears by drawing: the colour of its property, depth written always, no culling.
shader "Hidden/InternalClear"
property _Color color 0 0 0 0
subshader
pass
ztest 8
zwrite 1
cull 0
program Unlit-Color.glsl
