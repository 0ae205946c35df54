# Copies what was drawn so far (grab texture _BehindTex) and draws it back with red and blue swapped.
shader "Tests/GrabNamed"
subshader
grabpass _BehindTex
pass
cull 0
zwrite 0
ztest 8
program Test-GrabNamed.glsl
