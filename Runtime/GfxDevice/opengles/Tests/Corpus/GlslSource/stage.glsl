#version 300 es
// comment
/* block */
#extension GL_EXT_foo : enable
uniform vec4 a[VELMO_RUNTIME_INSTANCING_ARRAY_SIZE];
vec4 b[VELMO_RUNTIME_INSTANCING_ARRAY_SIZE];
vec4 c[VELMO_RUNTIME_INSTANCING_ARRAY_SIZE];
void main() { HLSLcc_ClipDistances_3 = 1.0; }
