# Lambert lighting of a flat colour from the main directional light plus the ambient colour, both faces.
shader "Tests/Lambert"
property _Color color 1 1 1 1
subshader
tag RenderType Opaque
pass
name FORWARD
tag LIGHTMODE ForwardBase
cull 0
program Test-Lambert.glsl
