# Drawn in place of passes that cannot run on the device: magenta.
shader "Hidden/InternalErrorShader"
subshader
pass
program Internal-ErrorShader.glsl
