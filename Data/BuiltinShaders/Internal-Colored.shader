# Vertex colours times a colour, blended and depth-tested by properties (lines and immediate-mode drawing).
shader "Hidden/Internal-Colored"
property _Color color 1 1 1 1
property _SrcBlend float 5
property _DstBlend float 10
property _ZWrite float 1
property _ZTest float 4
property _Cull float 2
subshader
tag Queue Transparent
tag IgnoreProjector True
tag RenderType Transparent
pass
blend _SrcBlend _DstBlend
zwrite _ZWrite
ztest _ZTest
cull _Cull
program Internal-Colored.glsl
