# Lambert lighting from one directional light, with a shadow-caster pass.
shader "Legacy Shaders/Diffuse"
property _Color color 1 1 1 1
property _MainTex texture white 2
subshader
tag RenderType Opaque
lod 200
pass
name FORWARD
tag LIGHTMODE ForwardBase
program Diffuse.glsl
pass
name SHADOWCASTER
tag LIGHTMODE ShadowCaster
offset 1 1
program ShadowCaster.glsl
