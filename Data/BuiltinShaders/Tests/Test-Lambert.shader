# Lambert lighting of a flat colour, both faces: the main directional light plus the ambient colour, and one
# additive pass for each further per-pixel light (directional, or point without falloff).
shader "Tests/Lambert"
property _Color color 1 1 1 1
subshader
tag RenderType Opaque
pass
name FORWARD
tag LIGHTMODE ForwardBase
cull 0
program Test-Lambert.glsl
pass
name FORWARD_DELTA
tag LIGHTMODE ForwardAdd
cull 0
zwrite 0
ztest 4
blend 1 1
program Test-LambertAdd.glsl
