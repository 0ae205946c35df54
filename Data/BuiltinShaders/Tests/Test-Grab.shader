# Copies what was drawn so far (grab texture _GrabTexture) and draws it back with red and blue swapped.
shader "Tests/Grab"
subshader
grabpass
pass
cull 0
zwrite 0
ztest 8
program Test-Grab.glsl
