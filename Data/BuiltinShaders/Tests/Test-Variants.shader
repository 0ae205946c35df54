# Three variants of one pass that draw three colours.
shader "Tests/Variants"
subshader
pass
program Test-Variants.glsl
variant
variant VARIANT_GREEN
variant VARIANT_GREEN VARIANT_BRIGHT
