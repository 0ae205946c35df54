# A colour scaled by a float and cut off below another, with float properties declared around the colour
# (one the program never reads).
shader "Tests/ColorFloats"
property _Cutoff float 0.25
property _Color color 1 1 1 1
property _Glossiness float 0.5
property _Brightness float 1
subshader
tag RenderType Opaque
pass
cull 0
program Test-ColorFloats.glsl
