# An unlit shader of one texture, placed by its scale and offset.
shader "Unlit/Texture"
property _MainTex texture white 2
subshader
tag RenderType Opaque
lod 100
pass
program Unlit-Texture.glsl
