# The UI's default: a texture tinted by vertex colours, blended, without depth writes, with the stencil that
# masks take from properties.
shader "UI/Default"
property _MainTex texture white 2
property _Color color 1 1 1 1
property _StencilComp float 8
property _Stencil float 0
property _StencilOp float 0
property _StencilWriteMask float 255
property _StencilReadMask float 255
property _ColorMask float 15
subshader
tag Queue Transparent
tag IgnoreProjector True
tag RenderType Transparent
pass
name Default
cull 0
zwrite 0
ztest 4
blend 5 10
colmask _ColorMask
stencil ref _Stencil comp _StencilComp pass _StencilOp readmask _StencilReadMask writemask _StencilWriteMask
program UI-Default.glsl
