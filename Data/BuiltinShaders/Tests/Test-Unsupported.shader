# A shader whose only subshader has no variant this device can run: its program type is another API's.
shader "Tests/Unsupported"
property _Color color 1 1 1 1
subshader
pass
program ../Unlit-Color.glsl
programtype 23
