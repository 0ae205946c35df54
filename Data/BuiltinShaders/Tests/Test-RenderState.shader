# A colour whose blending, depth and stencil come from properties.
shader "Tests/RenderState"
property _Color color 1 1 1 1
property _SrcBlend float 1
property _DstBlend float 0
property _ZWrite float 1
property _ZTest float 4
property _StencilRef float 0
property _StencilComp float 8
property _StencilPass float 0
subshader
pass
program ../Unlit-Color.glsl
blend _SrcBlend _DstBlend
zwrite _ZWrite
ztest _ZTest
cull 0
stencil ref _StencilRef comp _StencilComp pass _StencilPass
